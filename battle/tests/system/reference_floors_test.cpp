// Reference floors: offsets within one dungeon, the item floor bands, the
// serial selector and the cache.
#include "battle/system/reference_floors.h"

#include <gtest/gtest.h>

#include "battle/tests/floor_contents_support.h"

namespace {

namespace battle = vessik::battle;
using battle_test::kWideRoom;

// Checks how an offset from the current floor is resolved to a floor record, and how items and
// traps pick their offset. SetUp writes a floor table with gaps, so that a target can be a record,
// a hole or part of another dungeon. Each test opens a battle on a chosen serial and reads back
// the id of the floor found. Where cases are looped over, the battle is released after each one,
// because a battle keeps the floors it has resolved.
class ReferenceFloorsTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        // Dungeon 1: floors 1001 to 1004 (1003 missing); dungeon 2 starts
        // at 2000. Floor 1006 is of maze rank 2.
        WriteRecords(
            "table btFloor\n"
            "record\nid 1001\n"
            "record\nid 1002\n"
            "record\nid 1004\n"
            "record\nid 1006\nserial 0x25100009\n"
            "record\nid 2000\n"
            "record\nid 2001\n");
    }
    std::int32_t At(std::int32_t serial, std::int32_t offset) {
        battle::system_t& system = FloorAt(kWideRoom, serial, 1);
        const info::floorinf_t found = battle::floor_at_offset(system, offset);
        battle::_BTL_Release();
        return found ? found.id() : 0;
    }
};

TEST_F(ReferenceFloorsTest, AnOffsetStaysInsideTheDungeon) {
    // 1004 + 997 is 2001, which has a record, yet 1006 is expected; 2001 - 2 is 1999 and gives
    // 2000. A hole gives the nearest record below: 1002 + 1 is the missing 1003, so 1002.
    const struct {
        const char* name;
        std::int32_t serial, offset, found;
    } cases[] = {
        {"two down", 1002, 2, 1004},
        {"three down past the last floor", 1002, 3, 1004},
        {"the missing floor falls back", 1002, 1, 1002},
        {"up", 1004, -2, 1002},
        {"never into the next thousand", 1004, 997, 1006},
        {"nor the one before", 2001, -2, 2000},
        {"zero", 1002, 0, 1002},
        {"no current record, offset 0", 1003, 0, 0},
        {"no current record, a found floor", 1003, 1, 1004},
    };
    for (const auto& c : cases) EXPECT_EQ(At(c.serial, c.offset), c.found) << c.name;
}

TEST_F(ReferenceFloorsTest, TheItemFloorComesFromTheFirstBandHoldingTheFloorNumber) {
    // Bands: up to floor 2 offset +2 (selector 0) / +0 (selector 2); up to
    // floor 5 offset -1; then the end.
    WriteRecords(
        "table btDifficulty\nrecord\nid 0\n"
        "band_limit[0] 2\nband_offset0[0] 2\nband_offset2[0] 0\n"
        "band_limit[1] 5\nband_offset0[1] -1\n"
        "floor_offset[0] 0x0000FF02\n");
    // The number selects the band, while the offset is added to the serial. Number 3 passes limit
    // 2 and meets limit 5, so 1002 - 1 gives 1001.
    const struct {
        const char* name;
        std::int32_t serial;
        std::uint32_t number;
        std::int32_t item, trap;
    } cases[] = {
        {"first band", 1002, 2, 1004, 1004},
        {"second band", 1002, 3, 1001, 1004},
        {"above every band", 1002, 9, 1002, 1004},
        {"selector 2", 1006, 1, 1006, 1006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        battle::system_t& system = FloorAt(kWideRoom, c.serial, 1, c.number);
        EXPECT_EQ(battle::item_floor(system).id(), c.item);
        EXPECT_EQ(battle::trap_floor(system).id(), c.trap);
        battle::_BTL_Release();
    }
}

TEST_F(ReferenceFloorsTest, AResolvedFloorIsKept) {
    WriteRecords("table btDifficulty\nrecord\nid 0\nfloor_offset[1] 1\n");
    battle::system_t& system = FloorAt(kWideRoom, 1001, 1);
    EXPECT_EQ(battle::reference_floor_3(system).id(), 1002);
    // Worked out afresh, 1004 + 1 would hit the missing 1005 and give 1004, so 1002 shows the kept
    // answer.
    system.floor_desc.serial = 1004;  // asked again: the first answer stands
    EXPECT_EQ(battle::reference_floor_3(system).id(), 1002);
    EXPECT_EQ(battle::reference_floor_4(system).id(), 1001) << "offset 0: the current record";
}

}  // namespace
