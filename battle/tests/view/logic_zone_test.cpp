// The zone test of a cell rectangle and its memory in a target record.
#include "battle/view/logic_zone.h"

#include <gtest/gtest.h>

#include "battle/resolver/logic_target_record.h"
#include "battle/system/system.h"
#include "battle/tests/party_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;

// The tests ask in_zone about a bare rectangle, and ask a target record about the unit it holds.
// Both depend on a trap standing in the system's lowers whose unit record has the zone subtype;
// the fixture writes those records, and AddTrap puts the traps on this walled room of five by
// three cells. The record also keeps its last answer, so the tests change the traps and the unit's
// place between calls to see when it is worked out again.
const std::vector<std::string> kRoom = {"#######", "#11111#", "#11111#", "#11111#", "#######"};
constexpr std::int32_t kZone = 2000;       // subtype 5
constexpr std::int32_t kOtherTrap = 2001;  // subtype 2
constexpr std::int32_t kPlain = 401;
constexpr std::int32_t kLarge = 402;  // two by two

class LogicZoneTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        // The ids here must match the constants above, because AddTrap looks its record up by id.
        WriteRecords(
            "table btUnit\n"
            "record\nid 401\nkind 1\nsize 1\n"
            "record\nid 402\nkind 1\nsize 2\n"
            "record\nid 2000\nkind 5\nsubtype 5\n"
            "record\nid 2001\nkind 5\nsubtype 2\n");
    }
    // The id is drawn from the system's own serial counter. The trap is returned so that a test
    // can take it off the floor by that id later.
    static std::shared_ptr<unit::ltrap_t> AddTrap(battle::system_t& system, std::int32_t record,
                                                  int x, int y) {
        unit::object_args_t args{&system,
                                 unit::next_object_id(system.serial_counter),
                                 info::find_unitinf(record),
                                 nullptr,
                                 {x, y}};
        auto trap = std::make_shared<unit::ltrap_t>(args, 0, false, 1);
        system.lowers.add(trap);
        return trap;
    }
};

TEST_F(LogicZoneTest, OnlyASingleCellOnAZoneTrapIsInAZone) {
    battle::system_t& system = Floor(kRoom);
    AddTrap(system, kZone, 2, 2);
    AddTrap(system, kOtherTrap, 4, 2);
    const struct {
        // The right and lower edges are exclusive: {2, 2, 3, 3} is the single cell (2, 2), and {1,
        // 1, 3, 3} covers four cells, the zone's among them.
        vessik::stratum::rect_t area;
        bool in_zone;
    } cases[] = {
        {{2, 2, 3, 3}, true},   // the zone's cell
        {{4, 2, 5, 3}, false},  // a trap of another subtype
        {{1, 1, 2, 2}, false},  // an empty cell
        {{1, 1, 3, 3}, false},  // two by two over the zone
        {{2, 2, 4, 3}, false},  // two wide
        {{-1, -1, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(battle::logic::in_zone(system, c.area), c.in_zone)
            << c.area.x0 << "," << c.area.y0 << "," << c.area.x1 << "," << c.area.y1;
}

TEST_F(LogicZoneTest, ATargetRecordRemembersTheAnswerForItsCell) {
    battle::system_t& system = Floor(kRoom);
    const auto trap = AddTrap(system, kZone, 2, 2);
    const auto standing = AddUnit(system, kPlain, 2, 2);
    battle::logic::target_record_t record(standing);
    EXPECT_TRUE(record.in_zone());
    // The trap goes but the unit stays put, so a true answer after this can come only from the
    // record's memory.
    system.lowers.remove(trap->id());
    EXPECT_TRUE(record.in_zone()) << "the same cell answers from memory";
    // The new cell (3, 2) has no trap. The false answer shows that the memory is tied to the cell
    // and not to the unit.
    standing->place({3, 2, 4, 3}, standing->direction());
    EXPECT_FALSE(record.in_zone()) << "another cell is tested again";
}

TEST_F(LogicZoneTest, ALargeUnitOverAZoneIsNeverInIt) {
    battle::system_t& system = Floor(kRoom);
    AddTrap(system, kZone, 2, 2);
    const auto large = AddUnit(system, kLarge, 2, 2);
    // The unit's upper left corner lies exactly on the zone's cell, so the answer turns on its
    // size and not on where it stands.
    large->place({2, 2, 4, 4}, large->direction());
    battle::logic::target_record_t record(large);
    EXPECT_FALSE(record.in_zone());
}

}  // namespace
