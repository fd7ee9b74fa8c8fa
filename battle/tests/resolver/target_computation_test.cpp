// The area and target entries of a use: the special area ranges, the
// preview of random target ranges, the random cell's draw, the projectile
// and dash impacts, held units hit with their holder, a companion's lines
// cut at walls, and the passives that swap a skill's ranges.
#include "battle/resolver/target_computation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/ai/range_table.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/range_test_support.h"
#include "battle/units/unit_ai.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using logic::cell_list_t;
using vessik::stratum::point_t;
using vessik::stratum::rect_t;

constexpr std::int32_t kPlain = 10;
constexpr std::uint32_t kPlayerSide = 0x01, kCompanionSide = 0x02, kEnemySide = 0x100,
                        kBossSide = 0x200;
// Skills by their area range; relation 2 (opposed sides) unless named.
constexpr std::int32_t kWholeFloor = 0x10000400;    // area F0, target F6
// The two floor-wide skills swap roles: the first has the plain floor as its area and F6 for its
// targets, this one has F5 as its area and the plain floor for its targets.
constexpr std::int32_t kFloorButUser = 0x10000401;  // area F5, target F0
constexpr std::int32_t kArrow = 0x10000402;         // a projectile east
constexpr std::int32_t kRush = 0x10000403;          // a dash east
constexpr std::int32_t kAnyNeighbour = 0x10000404;  // the eight neighbours, relation 3
constexpr std::int32_t kLineShot = 0x10000405;      // the line variant east
constexpr std::int32_t kObjectCentre = 0x10000406;  // area FD: the centre of the beacons
constexpr std::int32_t kBeacon = 0x3F1;             // the floor object it gathers
constexpr std::int32_t kGathers = 0x24000412;       // kind 164: kObjectCentre gathers beacons
constexpr std::int32_t kSwapped = 0x24000410;       // kind 104 for kWholeFloor
constexpr std::int32_t kSwappedOther = 0x24000411;  // kind 104 for another skill

// A room of 9 x 5 cells with a wall at (6, 3) in its middle row.
const std::vector<std::string> kRoom = {
    "###########", "#111111111#", "#111111111#", "#11111#111#",
    "#111111111#", "#111111111#", "###########",
};
// Points are (x, y) and rows are counted from the top, so this is character 6 of string 3 in
// kRoom. The border takes index 0, so passable cells start at (1, 1) and the room has 9 x 5 - 1 =
// 44 of them.
constexpr point_t kWall{6, 3};

class TargetComputationTest : public battle_test::LogicTest {
protected:
    // Skills, conditions, passives and ranges are tied together by id alone. A skill's
    // area_range_id must match a key of the range table below, which is written in decimal:
    // 0x22000402 is 570426370. The cell lists there are flat pairs of x and y offsets from the
    // user. The ids 0x220000F0 to 0x220000FD have no entry in that table, as they name the special
    // ranges.
    void SetUp() override {
        LogicTest::SetUp();
        WriteRecords("table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 0x3F1\nkind 2\n");
        // The upper half of flag_bytes[8] carries the relation: 0x20 gives 2 and 0x30 gives 3. The
        // 0x08 in flag_bytes[4] is what sets the line shot apart from a plain range of cells.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000400\narea_range_id 0x220000F0\ntarget_range_id 0x220000F6\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000401\narea_range_id 0x220000F5\ntarget_range_id 0x220000F0\n"
            "flag_bytes[8] 0x20\n"
            "record\nid 0x10000402\narea_range_id 0x22000402\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000403\narea_range_id 0x22000403\nflag_bytes[8] 0x20\n"
            "record\nid 0x10000404\narea_range_id 0x22000404\nflag_bytes[8] 0x30\n"
            "record\nid 0x10000405\narea_range_id 0x22000405\nflag_bytes[8] 0x20\n"
            "flag_bytes[4] 0x08\n"
            "record\nid 0x10000406\narea_range_id 0x220000FD\nflag_bytes[8] 0x20\n");
        // A passive needs a row here and a row in btPassive under the same id, because the tests
        // look it up as a condition before adding it to a unit.
        WriteRecords(
            "table btCondition\nrecord\nid 0x24000410\nrecord\nid 0x24000411\nrecord\nid "
            "0x24000412\n");
        // For kind 104, param[0] is the skill whose range is swapped and param[1] the range put in
        // its place. The second row names 0x10000999, a skill no test uses, so it must have no
        // effect. For kind 164, param[1] is the kind of floor object to gather.
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000410\nkind 104\nparam[0] 0x10000400\nparam[1] 0x220000F0\n"
            "param[2] 1\n"
            "record\nid 0x24000411\nkind 104\nparam[0] 0x10000999\nparam[1] 0x220000F0\n"
            "param[2] 1\n"
            "record\nid 0x24000412\nkind 164\nparam[0] 0x10000406\nparam[1] 0x3F1\n"
            "param[2] 1\n");
        // 0x22000402: projectile (0x100) over the cells east and west;
        // 0x22000403: dash (0x4000) east; 0x22000404: the eight neighbours;
        // 0x22000405: four cells east.
        logic::set_range_table_for_testing(battle_test::RangeTableOf(R"({
          "570426370": {"1": [256, [-2, 0, -1, 0, 1, 0, 2, 0, 3, 0]]},
          "570426371": {"1": [16384, [1, 0, 2, 0, 3, 0, 4, 0, 5, 0]]},
          "570426372": {"1": [0, [-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1]]},
          "570426373": {"1": [0, [1, 0, 2, 0, 3, 0, 4, 0]]}
        })"));
    }
    // The range table was installed outside the fixture object, so it has to be released by hand.
    // Otherwise the next test would still find these ranges.
    void TearDown() override {
        logic::release_range_table();
        LogicTest::TearDown();
    }

    static info::skillinf_t Skill(std::int32_t id) { return info::skillinf_by_id(id); }
    static std::shared_ptr<battle_test::act_unit_double_t> Unit(battle::system_t& system,
                                                                std::uint32_t flags, int x, int y) {
        return Npc(system, kPlain, flags, x, y);
    }
};

bool Has(const cell_list_t& cells, point_t c) {
    return std::find(cells.begin(), cells.end(), c) != cells.end();
}

TEST_F(TargetComputationTest, TheFloorButTheUserLeavesOutOnlyTheUsersCell) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Unit(system, kPlayerSide, 2, 2);
    // The whole-floor request runs for both skills with the same user and arguments, so any
    // difference between the two results comes from the skills' area ranges.
    const auto all = logic::compute_targets(Skill(kWholeFloor), {}, false, *user, 2, true, false,
                                            false, logic::kRangeAllFloor, {});
    const auto but = logic::compute_targets(Skill(kFloorButUser), {}, false, *user, 2, true, false,
                                            false, logic::kRangeAllFloor, {});
    EXPECT_EQ(all.cells.size(), 9u * 5u - 1u) << "every passable cell, the wall not";
    EXPECT_TRUE(Has(all.cells, {2, 2}));
    EXPECT_FALSE(Has(all.cells, kWall));
    EXPECT_FALSE(Has(but.cells, {2, 2}));
    EXPECT_EQ(but.cells.size(), all.cells.size() - 1);
    // Leaving out the user's cell must keep the row-major order of the rest: row 2 goes from (1,
    // 2) straight on to (3, 2).
    EXPECT_TRUE(std::is_sorted(but.cells.begin(), but.cells.end(), logic::row_major_less));
    EXPECT_TRUE(all.fixed_shape);
}

TEST_F(TargetComputationTest, ThePreviewShowsARandomCellRangeAsTheWholeArea) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Unit(system, kPlayerSide, 2, 2);
    // This call is given no generator, so there is no cell to draw. The one entry then holds all
    // 44 cells of the area, where a real use would hold one of them.
    const auto shown = logic::compute_targets_for(Skill(kWholeFloor), *user, 2);
    ASSERT_EQ(shown.entries.size(), 1u);
    EXPECT_EQ(shown.entries[0].cells, shown.cells);
    EXPECT_EQ(shown.cells.size(), 44u);
}

TEST_F(TargetComputationTest, TheRandomCellFollowsTheGeneratorStateOnly) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Unit(system, kPlayerSide, 2, 2);
    // Each draw is one full target computation and must give one entry of one cell. The checks are
    // EXPECT because the lambda returns a value, and gtest's ASSERT macros work only in functions
    // that return nothing.
    const auto draw = [&](const logic::range_generator_t& generator) {
        const auto found =
            logic::compute_targets_with(Skill(kWholeFloor), generator, *user, 2, true, false);
        EXPECT_EQ(found.entries.size(), 1u);
        EXPECT_EQ(found.entries[0].cells.size(), 1u);
        return found.entries[0].cells.front();
    };
    const auto fixed = logic::range_generator_t::make_optional(logic::kRangeRandomCell);
    const point_t first = draw(fixed);
    // The first draw must leave the caller's generator untouched. If the computation advanced it,
    // this second draw would start from another state and could land on another cell.
    EXPECT_EQ(draw(fixed), first) << "the default state draws the same cell every time";
    EXPECT_EQ(fixed.generator.value(), 0x0139408DCBBF7A44u) << "the caller's state is kept";
    // A state of 0 is stuck at 0 and always draws the first cell.
    EXPECT_EQ(draw({logic::kRangeRandomCell, logic::engine_of(0)}), point_t(1, 1));
    battle::engine64_t other = logic::engine_of(12345);
    // The cells are stored as pairs of numbers, since a set needs an ordering and std::pair brings
    // one.
    std::set<std::pair<int, int>> drawn;
    for (int k = 0; k < 8; ++k) {
        const point_t c = draw({logic::kRangeRandomCell, other});
        drawn.insert({c.x, c.y});
        // The engine is stepped here by the test, because a draw works on a copy. Without this
        // step all eight rounds would draw the same cell.
        other.next();
    }
    EXPECT_GT(drawn.size(), 1u) << "other states draw other cells";
}

// With the user at (3, 1) the range covers x from 1 to 6 in row 1, the user's own cell included.
// With nothing to hit, the impact must fall beside the user and not on that cell: (2, 1) and (4,
// 1) are both one step away, and the test accepts either.
TEST_F(TargetComputationTest, AProjectileThatMissesHitsTheCellNearestTheUser) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Unit(system, kPlayerSide, 3, 1);
    Unit(system, kPlayerSide, 5, 1);  // on the user's side: no target
    const auto found =
        logic::compute_targets(Skill(kArrow), {}, false, *user, 2, true, false, false, 0, {});
    EXPECT_TRUE(found.projectile);
    ASSERT_EQ(found.entries.size(), 1u);
    EXPECT_TRUE(found.entries[0].units.empty());
    const rect_t r = found.entries[0].rect;
    // The impact is a single cell, with the right edge one past the left.
    EXPECT_EQ(r.x1 - r.x0, 1);
    EXPECT_TRUE((point_t{r.x0, r.y0} == point_t{2, 1} || point_t{r.x0, r.y0} == point_t{4, 1}))
        << r.x0 << "," << r.y0;
}

TEST_F(TargetComputationTest, AProjectileBetweenTwoEqualTargetsHitsTheFirstOfTheUnitMap) {
    battle::system_t& system = Floor(kRoom);
    // The two enemies stand two cells from the user, at x 6 and x 2, so distance cannot decide
    // between them. The order of creation does, and swapping these two lines would change the
    // expected result.
    const auto east = Unit(system, kEnemySide, 6, 2);  // first in the map
    const auto west = Unit(system, kEnemySide, 2, 2);
    const auto user = Unit(system, kPlayerSide, 4, 2);
    const auto found = logic::compute_targets(Skill(kArrow), {}, false, *user, 6, true, false,
                                              false, logic::kRangeNearestImpact, {});
    ASSERT_EQ(found.entries.size(), 1u);
    ASSERT_EQ(found.entries[0].units.size(), 1u);
    EXPECT_EQ(found.entries[0].units[0], east) << "west is as near but later in the map";
}

TEST_F(TargetComputationTest, ADashStopsOnTheLastCellBeforeAWall) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Unit(system, kPlayerSide, 3, 3);  // the wall is three cells east
    const auto found =
        logic::compute_targets(Skill(kRush), {}, false, *user, 2, true, false, false, 0, {});
    EXPECT_TRUE(found.dash);
    // The dash covers x 4 to 8 by its range, but the wall at x 6 ends the run, so the cell before
    // it, x 5, is left. The result holds the landing cell alone, not the path to it.
    EXPECT_EQ(found.cells, (cell_list_t{{5, 3}}));
    ASSERT_EQ(found.entries.size(), 1u);
    EXPECT_EQ(found.entries[0].rect, (rect_t{5, 3, 6, 4}));
}

TEST_F(TargetComputationTest, AHeldUnitAndItsHolderFormOneEntryHeldFirst) {
    battle::system_t& system = Floor(kRoom);
    const auto user = Unit(system, kPlayerSide, 4, 2);
    // Holder and held unit share the cell (5, 2), and the holder is created first. The held unit
    // leading the entry is therefore a rule of the computation and not a result of creation order.
    const auto holder = Unit(system, kEnemySide, 5, 2);
    const auto held = Unit(system, kEnemySide, 5, 2);
    const auto alone = Unit(system, kEnemySide, 3, 1);
    unit::unit_t::hold(*holder, *held);
    // If the hold had not taken effect, the two units would not be a pair and the checks below
    // would mean nothing, so the test stops here.
    ASSERT_EQ(held->hugged_by(), holder);
    const auto found = logic::compute_targets(Skill(kAnyNeighbour), {}, false, *user, 2, true,
                                              false, false, 0, {});
    ASSERT_EQ(found.entries.size(), 2u);
    EXPECT_EQ(found.entries[0].units, (logic::unit_list_t{held, holder}));
    EXPECT_EQ(found.entries[0].rect, (rect_t{5, 2, 6, 3}));
    // The lone unit comes second although its cell (3, 1) is the first in the range's list: the
    // entries do not follow the order of the cells.
    EXPECT_EQ(found.entries[1].units, (logic::unit_list_t{alone}));
}

TEST_F(TargetComputationTest, ACompanionsLinesStopAtWallsWhileNoBossLives) {
    battle::system_t& system = Floor(kRoom);
    const auto companion = Unit(system, kCompanionSide, 4, 3);  // the wall is two cells east
    // The area is computed anew at each call, so the same skill, user and direction can be
    // compared before and after the boss appears.
    const auto compute = [&] {
        return logic::compute_targets(Skill(kLineShot), {}, false, *companion, 2, true, false,
                                      false, 0, {})
            .cells;
    };
    EXPECT_EQ(compute(), (cell_list_t{{5, 3}})) << "the wall and the cells behind it go";
    // The boss stands at (1, 5), well off the line in row 3, so the longer line comes from its
    // presence in system.bosses and not from being a target. With it there, the cut is dropped
    // completely and even the wall cell (6, 3) is listed.
    const auto boss = Unit(system, kEnemySide | kBossSide, 1, 5);
    system.bosses.push_back(boss);
    EXPECT_EQ(compute(), (cell_list_t{{5, 3}, {6, 3}, {7, 3}, {8, 3}}));
}

TEST_F(TargetComputationTest, ATargetRangeSwapCountsOnlyForItsOwnSkill) {
    battle::system_t& system = Floor(kRoom);
    struct case_t {
        const char* name;
        std::int32_t passive;
        std::size_t cells;
    } const cases[] = {
        {"no swap: one random cell", 0, 1},
        {"a swap for another skill changes nothing", kSwappedOther, 1},
        {"a swap to the whole floor", kSwapped, 44},
    };
    for (const case_t& c : cases) {
        // A new user per case keeps a passive of one case from reaching the next, and the erase at
        // the end of the round leaves (2, 2) free for the following user.
        const auto user = Unit(system, kPlayerSide, 2, 2);
        if (c.passive != 0) user->add_passive(info::conditioninf_by_id(c.passive), 9);
        const auto found = logic::compute_targets_with(
            Skill(kWholeFloor), logic::range_generator_t::make_optional(logic::kRangeRandomCell),
            *user, 2, true, false);
        ASSERT_EQ(found.entries.size(), 1u) << c.name;
        // The entry's size tells the two ranges apart: a random cell gives 1, the swapped-in plain
        // floor gives the 44 passable cells, although the generator still asks for a random cell.
        EXPECT_EQ(found.entries[0].cells.size(), c.cells) << c.name;
        system.units.erase(user->id());
    }
}

TEST_F(TargetComputationTest, AnObjectGroupAreaIsTheCellUnderTheMeanOfTheObjects) {
    struct case_t {
        const char* name;
        std::vector<point_t> beacons;
        cell_list_t area;
    } const cases[] = {
        // Centres (2.5, 2.5), (4.5, 2.5), (4.5, 4.5): the mean (3.83, 3.17).
        {"three beacons", {{2, 2}, {4, 2}, {4, 4}}, {{3, 3}}},
        {"one beacon", {{7, 1}}, {{7, 1}}},
        {"no beacon: no area", {}, {}},
    };
    for (const case_t& c : cases) {
        // The floor is built again for each case and released at its end, so beacons of an earlier
        // case cannot pull the mean of a later one.
        battle::system_t& system = Floor(kRoom);
        const auto user = Unit(system, kPlayerSide, 1, 1);
        // The passive ties the skill to the kind of object to gather; the skill's own record holds
        // just the FD range and does not name the beacon.
        user->add_passive(info::conditioninf_by_id(kGathers), 9);
        for (const point_t& cell : c.beacons)
            system.lowers.add(std::make_shared<unit::lower_t>(
                unit::object_args_t{&system,
                                    unit::next_object_id(system.serial_counter),
                                    info::find_unitinf(kBeacon),
                                    nullptr,
                                    {cell.x, cell.y}}));
        const auto found = logic::compute_targets(Skill(kObjectCentre), {}, false, *user, 2, true,
                                                  false, false, 0, logic::engine_of(0));
        EXPECT_EQ(found.cells, c.area) << c.name;
        // Without a beacon there is no mean to take, so the cell list is empty and the fixed_shape
        // mark stays off with it.
        EXPECT_EQ(found.fixed_shape, !c.area.empty()) << c.name;
        vessik::battle::_BTL_Release();
    }
}

}  // namespace
