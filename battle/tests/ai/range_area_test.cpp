// Range shapes placed on a drawn floor: the options that trim them by
// passable cells, spreading from the user, walls beside the user, the
// user's room and connection to the user.
#include "battle/ai/range_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/tests/party_test_support.h"
#include "battle/tests/range_test_support.h"

namespace {

namespace logic = vessik::battle::logic;
using logic::cell_list_t;

// Row 1: a room (x 1 to 3), a corridor (x 4 to 7), a wall (x 8), a
// corridor again (x 9 and 10). Rows 4 to 6 a second room with a pillar at
// (3, 5).
const std::vector<std::string> kCorridor = {
    "############",  //
    "#111++++#++#",  //
    "#111########",  //
    "############",  //
    "#22222######",  //
    "#22#22######",  //
    "#22222######",  //
    "############",  //
};

class RefineArea : public battle_test::PartyTest {
protected:
    cell_list_t Refine(std::uint32_t option, const cell_list_t& offsets,
                       const vessik::stratum::rect_t& area, bool holding = false) {
        logic::rangeinf_t entry;
        entry.option = option;
        return logic::refine_area(offsets, &entry, system_, nullptr, area, holding, false);
    }
    vessik::battle::system_t* system_ = nullptr;
};

TEST_F(RefineArea, OptionsTrimTheShapeOnTheFloor) {
    system_ = &Floor(kCorridor);
    // The user stands in the corridor at (4, 1); the shape runs east.
    const vessik::stratum::rect_t user{4, 1, 5, 2};
    const cell_list_t east = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    struct case_t {
        const char* name;
        std::uint32_t option;
        cell_list_t offsets;
        cell_list_t expected;
    } const cases[] = {
        {"without bit 9 or 11 the cells stay as placed",
         0x8500,
         east,
         {{5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
        {"bit 9 drops the wall only", 0x200, east, {{5, 1}, {6, 1}, {7, 1}, {9, 1}, {10, 1}}},
        {"bit 11 stops at the first wall", 0x800, east, {{5, 1}, {6, 1}, {7, 1}}},
        {"bit 11 spreads nearest first", 0x800, {{3, 0}, {1, 0}, {2, 0}}, {{5, 1}, {6, 1}, {7, 1}}},
        {"bit 11 with 8 needs straight runs back", 0x900, east, {{5, 1}, {6, 1}, {7, 1}}},
        // The wall ends the spread; it comes back as a wall beside the user.
        {"bit 15 adds the walls beside the user",
         0x8800,
         {{1, 0}, {1, -1}, {2, 0}},
         {{5, 1}, {5, 0}}},
        {"bit 15 keeps farther walls out", 0x8200, {{2, -1}, {1, 0}}, {{5, 1}}},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(Refine(c.option, c.offsets, user), c.expected) << c.name;
}

TEST_F(RefineArea, RoomAndConnectionPasses) {
    system_ = &Floor(kCorridor);
    const vessik::stratum::rect_t in_room{1, 4, 2, 5};
    // From the user: a room cell, a room cell cut off by a cell the shape
    // lacks, the pillar, two walls and a corridor cell far away.
    const cell_list_t shape = {{1, 0}, {3, 0}, {2, 1}, {1, -1}, {5, 0}, {3, -3}};
    struct case_t {
        const char* name;
        std::uint32_t option;
        vessik::stratum::rect_t area;
        cell_list_t expected;
    } const cases[] = {
        {"bit 10 keeps the user's room", 0x600, in_room, {{2, 4}, {4, 4}}},
        {"bit 8 keeps what joins the user", 0x300, in_room, {{2, 4}}},
        // Outside every room, bit 10 keeps the cells joined to the user.
        {"bit 10 in a corridor", 0x600, {4, 1, 5, 2}, {{5, 1}}},
    };
    for (const case_t& c : cases) EXPECT_EQ(Refine(c.option, shape, c.area), c.expected) << c.name;
}

TEST_F(RefineArea, NoEntryOrNoFloorLeavesOrBlocks) {
    const cell_list_t offsets = {{0, -1}, {1, 0}};
    EXPECT_EQ(logic::refine_area(offsets, nullptr, nullptr, nullptr, {3, 3, 4, 4}, false, false),
              (cell_list_t{{3, 2}, {4, 3}}));
    // Without a floor every cell reads as a wall.
    logic::rangeinf_t entry;
    entry.option = 0x200;
    EXPECT_TRUE(
        logic::refine_area(offsets, &entry, nullptr, nullptr, {3, 3, 4, 4}, false, false).empty());
}

TEST_F(RefineArea, SkillReachTakesTheFarthestCellOfTheUsableSkills) {
    WriteRecords(
        "table btUnit\n"
        "record\nid 10\nkind 1\nsize 1\n"
        "record\nid 12\nkind 1\nsize 1\nflags72 0x08\n");
    WriteRecords(
        "table btSkill\n"
        "record\nid 0x10000100\narea_range_id 0x22000010\n"
        "record\nid 0x10000101\narea_range_id 0x22000011\nflag_bytes[8] 0x20\n"
        "record\nid 0x10000102\narea_range_id 0x220000F5\n"
        "record\nid 0x10000103\narea_range_id 0x22FFFFFF\n");
    logic::set_range_table_for_testing(battle_test::RangeTableOf(R"({
      "570425360": {"1": [0, [0, -5]]},
      "570425361": {"1": [0, [1, 1]]}
    })"));
    vessik::battle::system_t& system = Floor(kCorridor);
    const auto player = AddUnit(system, 10, 2, 1, 0x0001);
    const auto enemy = AddUnit(system, 10, 1, 1, 0x0100);
    const auto far = AddUnit(system, 12, 3, 1, 0x0001);
    struct case_t {
        const char* name;
        const vessik::battle::unit::unit_t* unit;
        std::vector<std::uint32_t> skills;
        std::int32_t expected;
    } const cases[] = {
        {"no skill: the configured base", player.get(), {}, 3},
        {"a near range keeps the base", player.get(), {0x10000101}, 3},
        {"the farthest cell", player.get(), {0x10000101, 0x10000100}, 5},
        {"enemies skip skills without bit 5", enemy.get(), {0x10000100, 0x10000101}, 3},
        {"no range and unknown skills", player.get(), {0x10000103, 0x99}, 3},
        {"a special range answers at once", player.get(), {0x10000100, 0x10000102}, 10},
        {"byte 72 bit 3 adds", far.get(), {0x10000100}, 7},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(logic::skill_reach(c.skills, *c.unit), c.expected) << c.name;
    logic::release_range_table();
}

}  // namespace
