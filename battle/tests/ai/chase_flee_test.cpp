// The chase toward a target, the flight from points and the walk off the
// trail: which neighbouring cell each takes and when it keeps its place.
#include "battle/ai/chase_flee.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/ai/range_table.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/tests/range_test_support.h"
#include "battle/tests/two_room_test_support.h"
#include "battle/units/unit_ai.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace stratum = vessik::stratum;
using stratum::point_t;

constexpr std::uint32_t kEnemySide = 0x100, kCompanionSide = 0x02;
// A basic attack (passive kind 94) over the four cells ahead of the user.
constexpr std::int32_t kAttack = 0x24000394;

using battle_test::kTwoRoomFloor;
using battle_test::TwoRoomCell;

stratum::rect_t CellRect(std::int32_t x, std::int32_t y) {
    return {x, y, x + 1, y + 1};
}

class ChaseFleeTest : public battle_test::TwoRoomTest {
protected:
    void SetUp() override {
        TwoRoomTest::SetUp();
        WriteRecords("table btCondition\nrecord\nid 0x24000394\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000394\nkind 94\nparam[0] 0x10000300\n");
        // Relation 2 (opposed sides) over the cells straight ahead.
        WriteRecords(
            "table btSkill\n"
            "record\nid 0x10000300\narea_range_id 0x22000300\nflag_bytes[8] 0x20\n");
        logic::set_range_table_for_testing(battle_test::RangeTableOf(R"({
          "570426112": {"1": [0, [0, 1, 0, 2, 0, 3, 0, 4]]}
        })"));
    }
    void TearDown() override {
        logic::release_range_table();
        TwoRoomTest::TearDown();
    }

    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }

    battle::act::act_list_t acts_;
};

TEST_F(ChaseFleeTest, NextToTheTargetStayingRanksFirstAndNothingMoves) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto u = Mover(system, kEnemySide, 4, 4);
    const auto target = Mover(system, kCompanionSide, 5, 4);
    EXPECT_EQ(logic::chase(acts_, *u, 0, 0, 0, true, 0, logic::area_rect(*target), nullptr), -1);
    EXPECT_EQ(At(*u), (point_t{4, 4}));
    EXPECT_TRUE(acts_.empty());
}

TEST_F(ChaseFleeTest, AHittableUnitInTheCorridorReportsBlockedAndKeepsOnlyClosingSteps) {
    // The mover walks the south corridor toward (4, 12); a unit stands in
    // front of it at (4, 11). Only an opposed one (which the basic attack,
    // facing it, can hit) blocks: the step back north is then dropped.
    struct case_t {
        const char* name;
        std::uint32_t other_side;
        std::int32_t result;
        bool blocked;
        point_t at;
    } const cases[] = {
        {"opposed unit in the way", kCompanionSide, 0, true, {4, 10}},
        {"same-side unit in the way", kEnemySide, 1, false, {4, 9}},
    };
    for (const case_t& c : cases) {
        battle::system_t& system = Floor(kTwoRoomFloor);
        const auto u = Mover(system, kEnemySide, 4, 10, kAttack);
        Mover(system, c.other_side, 4, 11);
        bool blocked = !c.blocked;
        acts_.clear();
        EXPECT_EQ(logic::chase(acts_, *u, 0, 1, 1, true, -1, CellRect(4, 12), &blocked), c.result)
            << c.name;
        EXPECT_EQ(blocked, c.blocked) << c.name;
        EXPECT_EQ(At(*u), c.at) << c.name;
        battle::_BTL_Release();
    }
}

TEST_F(ChaseFleeTest, ACompanionAvoidsExposureWhereAnEnemyTakesTheNearerCell) {
    // Toward (4, 6) from (4, 3): (3, 4), (4, 4) and (5, 4) are all two
    // cells away, (4, 4) the nearest by Manhattan distance, but the guard
    // at (4, 1) facing south reaches (4, 2) to (4, 5).
    struct case_t {
        const char* name;
        std::uint32_t side, guard_side;
        bool middle;
    } const cases[] = {
        {"companion", kCompanionSide, kEnemySide, false},
        {"enemy", kEnemySide, kCompanionSide, true},
    };
    for (const case_t& c : cases)
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            battle::system_t& system = Floor(kTwoRoomFloor);
            const auto u = Mover(system, c.side, 4, 3, 0, seed);
            Mover(system, c.guard_side, 4, 1, kAttack);
            EXPECT_EQ(logic::chase(acts_, *u, 0, 0, 0, true, 0, CellRect(4, 6), nullptr), 1);
            EXPECT_EQ(At(*u).y, 4) << c.name << " seed " << seed;
            EXPECT_EQ(At(*u).x == 4, c.middle) << c.name << " seed " << seed;
            battle::_BTL_Release();
        }
}

TEST_F(ChaseFleeTest, ATargetInAnotherRoomIsReachedByTheRoutesCorridor) {
    // Straight at (18, 3) the best step would be (11, 3); the route leaves
    // through the east exit (13, 2).
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto u = Mover(system, kEnemySide, 10, 2);
    battle::unit_ai_get(*u).waypoint = TwoRoomCell(3, 3);
    EXPECT_EQ(logic::chase(acts_, *u, 0, 0, 0, false, 0, CellRect(18, 3), nullptr), 1);
    EXPECT_EQ(At(*u), (point_t{11, 2}));
    EXPECT_EQ(battle::unit_ai_get(*u).waypoint, -1);

    // With the local phase on and nothing in the way, the local ranking
    // steps first.
    const auto v = Mover(system, kEnemySide, 10, 6);
    EXPECT_EQ(logic::chase(acts_, *v, 0, 1, 0, true, 0, CellRect(18, 3), nullptr), 1);
    EXPECT_EQ(At(*v).x, 11);
}

TEST_F(ChaseFleeTest, FleeingStepsToTheNeighbourWhoseLargestDistanceIsGreatest) {
    struct case_t {
        const char* name;
        std::vector<stratum::float_point_t> points;
        bool (*expected)(point_t);
    } const cases[] = {
        {"one point west", {{2, 4}}, [](point_t p) { return p.x == 5; }},
        // South scores 4 against (4, 1); east only 3 against either point.
        {"west and north", {{2, 4}, {4, 1}}, [](point_t p) { return p.y == 5; }},
    };
    for (const case_t& c : cases)
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            battle::system_t& system = Floor(kTwoRoomFloor);
            const auto u = Mover(system, kEnemySide, 4, 4, 0, seed);
            EXPECT_TRUE(logic::flee_points(acts_, *u, 0, c.points));
            EXPECT_TRUE(c.expected(At(*u))) << c.name << " seed " << seed;
            battle::_BTL_Release();
        }
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto u = Mover(system, kEnemySide, 4, 4);
    EXPECT_FALSE(logic::flee_points(acts_, *u, 0, {})) << "no points, no step";
    EXPECT_EQ(At(*u), (point_t{4, 4}));
}

TEST_F(ChaseFleeTest, FleeingFromAThreatStepsAwayFromIt) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto u = Mover(system, kEnemySide, 3, 4);
    const auto threat = Mover(system, kCompanionSide, 2, 4);
    EXPECT_TRUE(logic::flee_from(acts_, *u, 0, *threat));
    EXPECT_EQ(At(*u).x, 4);
}

TEST_F(ChaseFleeTest, TheTrailWalkPrefersCellsNotStoodOnThenTheOldest) {
    // Seven neighbours of (4, 4) and a far cell make the eight-cell trail;
    // (5, 5) is the neighbour left out, (3, 3) the oldest neighbour in it.
    const std::deque<std::int32_t> trail = {TwoRoomCell(4, 3), TwoRoomCell(5, 3), TwoRoomCell(5, 4),
                                            TwoRoomCell(4, 5), TwoRoomCell(3, 5), TwoRoomCell(3, 4),
                                            TwoRoomCell(3, 3), TwoRoomCell(9, 9)};
    struct case_t {
        const char* name;
        bool block_free_cell;
        point_t to;
    } const cases[] = {
        {"the cell not in the trail", false, {5, 5}},
        {"blocked: the oldest neighbour", true, {3, 3}},
    };
    for (const case_t& c : cases)
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            battle::system_t& system = Floor(kTwoRoomFloor);
            const auto u = Mover(system, kEnemySide, 4, 4, 0, seed);
            battle::unit_ai_get(*u).trail = trail;
            if (c.block_free_cell) Mover(system, kEnemySide, 5, 5);
            EXPECT_EQ(logic::wander_off_trail(acts_, *u, 0), 1);
            EXPECT_EQ(At(*u), c.to) << c.name << " seed " << seed;
            battle::_BTL_Release();
        }

    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto u = Mover(system, kEnemySide, 4, 4);
    EXPECT_EQ(logic::wander_off_trail(acts_, *u, 0), 0) << "an empty trail";
    // Walled in on the corridor's dead end, every neighbour blocked.
    const auto stuck = Mover(system, kEnemySide, 4, 12);
    Mover(system, kEnemySide, 4, 11);
    battle::unit_ai_get(*stuck).trail = {TwoRoomCell(4, 11)};
    EXPECT_EQ(logic::wander_off_trail(acts_, *stuck, 0), -1);
    EXPECT_EQ(At(*stuck), (point_t{4, 12}));
}

}  // namespace
