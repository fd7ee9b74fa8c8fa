// The blocking stops, the object-like units' cells and the zone result.
#include "battle/units/blocking_cells.h"

#include <gtest/gtest.h>

#include "battle/tests/party_test_support.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
namespace stratum = vessik::stratum;

// Seven columns by five rows inside a border of '#'; x runs 1 to 5 and y 1 to 3 over the open
// cells, and everything these tests place stands there.
const std::vector<std::string> kRoom = {"#######", "#11111#", "#11111#", "#11111#", "#######"};

class BlockingCellsTest : public battle_test::PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        // Records come in groups that differ in one respect, so each test isolates what decides.
        // The three stops share kind 2 and differ by id alone, 2000 and 2001 differ by subtype,
        // and 400 differs from 401 by flags70.
        WriteRecords(
            "table btUnit\n"
            "record\nid 1011\nkind 2\n"
            "record\nid 1015\nkind 2\n"
            "record\nid 1016\nkind 2\n"
            "record\nid 2000\nkind 5\nsubtype 2\n"
            "record\nid 2001\nkind 5\nsubtype 1\n"
            "record\nid 400\nkind 1\nsize 1\nflags70 2\n"
            "record\nid 401\nkind 1\nsize 1\n");
    }
    static unit::object_args_t Args(battle::system_t& system, std::int32_t record, int x, int y) {
        return {&system,
                unit::next_object_id(system.serial_counter),
                info::find_unitinf(record),
                nullptr,
                {x, y}};
    }
    static void AddStop(battle::system_t& system, std::int32_t record, int x, int y) {
        system.lowers.add(std::make_shared<unit::lower_t>(Args(system, record, x, y)));
    }
    // The zones all lie on cell (1, 1) and are told apart by code and order of adding. The
    // constructor takes a signed code, so 0x80000002 goes in as a negative number.
    static void AddZone(battle::system_t& system, std::int32_t record, std::uint32_t code) {
        auto zone = std::make_shared<unit::ltrap_t>(Args(system, record, 1, 1),
                                                    static_cast<std::int32_t>(code), false, 1);
        system.lowers.add(zone);
    }
};

TEST_F(BlockingCellsTest, OnlyTheTwoBlockingStopTypesBlock) {
    battle::system_t& system = Floor(kRoom);
    AddStop(system, 1015, 1, 1);
    AddStop(system, 1016, 3, 1);
    AddStop(system, 1011, 5, 1);
    // The far edges are exclusive: {1, 1, 2, 2} covers cell (1, 1) alone, and {2, 1, 3, 2} misses
    // the stop at x 3. Inverted and off-grid rectangles must answer false.
    const struct {
        stratum::rect_t rect;
        bool blocked;
    } cases[] = {
        {{1, 1, 2, 2}, true},    {{3, 1, 4, 2}, true},  {{5, 1, 6, 2}, false},
        {{2, 1, 3, 2}, false},   {{2, 0, 4, 2}, true},   // a 2 x 2 over the 1016
        {{4, 2, 3, 3}, false},   {{1, 2, 2, 1}, false},  // inverted
        {{-1, -1, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(battle::rect_has_stop(system, c.rect), c.blocked)
            << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << "," << c.rect.y1;
}

TEST_F(BlockingCellsTest, TheObjectUnitCacheKeepsAUnitThatLeftAtItsCell) {
    battle::system_t& system = Floor(kRoom);
    auto object = AddUnit(system, 400, 2, 2);
    AddUnit(system, 401, 3, 3);
    EXPECT_EQ(battle::object_unit_cells(system),
              (std::vector<stratum::grid_no>{stratum::grid_index({2, 2})}));
    system.units.erase(object->id());
    EXPECT_EQ(battle::object_unit_cells(system),
              (std::vector<stratum::grid_no>{stratum::grid_index({2, 2})}))
        << "until another object-like unit is made";
}

TEST_F(BlockingCellsTest, TheStrongerZoneDecidesTheResult) {
    // The higher code wins whatever the order of adding; in the third case it sits in the middle,
    // so neither the first nor the last zone can win by position. Codes 4 and 6 give no result,
    // which source 9, an index no list reaches, stands for.
    const struct {
        std::vector<std::uint32_t> codes;
        std::int32_t value;
        std::size_t source;  // index among the codes
    } cases[] = {
        {{0x80000001, 0x80000002}, static_cast<std::int32_t>(0x80000002), 1},
        {{0x80000002, 0x80000001}, static_cast<std::int32_t>(0x80000002), 0},
        {{0x80000002, 0x80000005, 0x80000003}, static_cast<std::int32_t>(0x80000005), 1},
        {{0x80000004, 0x80000006}, 0, 9},
    };
    for (const auto& c : cases) {
        battle::system_t& system = Floor(kRoom);
        // Its code is higher than those of the zones that can win, so it would take the result if
        // the subtype were not checked.
        AddZone(system, 2001, 0x80000007);  // not a zone: another trigger type
        for (const std::uint32_t code : c.codes) AddZone(system, 2000, code);
        const battle::result_record_t start{-1, 0, 5, 1};
        const battle::zone_result_t result = battle::zone_result(system, start);
        if (c.source == 9) {
            EXPECT_EQ(result.source, nullptr);
            EXPECT_EQ(result.record, start) << "unchanged";
        } else {
            // Only the first two fields change: -1 becomes 4 and 0 becomes the winning code, while
            // 5 and 1 pass through from the start record.
            EXPECT_EQ(result.record, (battle::result_record_t{4, c.value, 5, 1}));
            // The other trigger was added first and holds entry 0, so code index 1 is entry 2.
            EXPECT_EQ(result.source, system.lowers.entries()[c.source + 1].second);
        }
        battle::_BTL_Release();
    }
}

}  // namespace
