// An enemy's step: the boss held on its reserved cell, bounded reach,
// withdrawal of a timid enemy, the quadrant patrol of a room, following the
// leader out, the back step's touching test, and the dispatch by kind.
#include "battle/logic/npc_turn.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/system/system.h"
#include "battle/tests/two_room_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/save/data_store.h"
#include "data/save/floor_reserve.h"
#include "data/save/save_record.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
namespace stratum = vessik::stratum;
using battle::act::move_t;
using stratum::point_t;

constexpr std::uint32_t kEnemySide = 0x100, kPlayerSide = 0x01;
constexpr std::int32_t kBounded = 0x24000300;   // passive kind 29
constexpr std::int32_t kTimid = 0x24000301;     // passive kind 52, first parameter 0
constexpr std::int32_t kBackStep = 0x24000302;  // passive kind 158

using battle_test::kTwoRoomFloor;
using battle_test::TwoRoomCell;

// Cells are numbered row by row on a floor 22 wide, as the quadrant helper below decodes them:
// (13, 2) is 2 * 22 + 13 = 57. Both exits belong to room 1.
const stratum::grid_no kEastExit = TwoRoomCell(13, 2);
const stratum::grid_no kSouthExit = TwoRoomCell(4, 9);

class NpcTurnTest : public battle_test::TwoRoomTest {
protected:
    void SetUp() override {
        TwoRoomTest::SetUp();
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000300\nrecord\nid 0x24000301\nrecord\nid 0x24000302\n");
        WriteRecords(
            "table btPassive\n"
            "record\nid 0x24000300\nkind 29\n"
            "record\nid 0x24000301\nkind 52\nparam[0] 0\n"
            "record\nid 0x24000302\nkind 158\n");
    }
    // Reservations live in the shared dungeon data and not in the fixture. One left behind could
    // hold a unit of a later test that happens to have the same id.
    void TearDown() override {
        vessik::data::dung2_instance().reservations.clear();
        TwoRoomTest::TearDown();
    }

    // A passive of 0 means that the enemy gets none. The seed is open to the caller so that a test
    // can show that a step does not hang on the random draws.
    std::shared_ptr<battle_test::act_unit_double_t> Enemy(battle::system_t& system, int x, int y,
                                                          std::int32_t passive = 0,
                                                          std::uint32_t flags = kEnemySide,
                                                          std::uint64_t seed = 1) {
        return Mover(system, flags, x, y, passive, seed);
    }
    // The leader, far away in room 2 unless placed otherwise.
    std::shared_ptr<battle_test::act_unit_double_t> Leader(battle::system_t& system, int x = 18,
                                                           int y = 4) {
        auto made = Npc(system, kPlayerKind, kPlayerSide, x, y);
        // The controller is what makes this unit a leader for the step: it carries the exit cell
        // that the following test sets.
        made->controllers().pc = std::make_shared<logic::pc_t>();
        return made;
    }
    // Calls the enemy's own step directly, past the dispatch by kind. Step 2 is the default
    // because it is the one that may move. Orders pile up over several calls, so a test that
    // counts them clears the list first.
    std::int32_t Step(const std::shared_ptr<battle_test::act_unit_double_t>& enemy,
                      const std::shared_ptr<battle_test::act_unit_double_t>& leader,
                      std::int32_t step = 2) {
        logic::npc_step_args_t args;
        args.leader = leader;
        args.step = step;
        return logic::enemy_turn(acts_, slot_, enemy, args);
    }
    // The upper left corner of the area, which for a unit of one cell is the cell it stands on.
    static point_t At(const unit::unit_t& u) { return {u.area().x0, u.area().y0}; }
    // The reservation is filed under type 3 and names its unit by id; the fourth and fifth values
    // are the reserved cell.
    static void Reserve(const unit::unit_t& u, int x, int y) {
        auto hold = std::make_unique<vessik::data::reserve_t<3>>();
        hold->first = static_cast<std::int32_t>(u.id());
        hold->fourth = x;
        hold->fifth = y;
        vessik::data::dung2_instance().reservations.emplace(3, std::move(hold));
    }

    battle::act::act_list_t acts_;
    logic::action_slot_t slot_;
};

TEST_F(NpcTurnTest, ABossOnAReservationNeverMovesAndEndsOnItsOwnCell) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto leader = Leader(system);
    // Bounded reach makes a free enemy step in its facing direction.
    const auto free_boss = Enemy(system, 3, 3, kBounded, kEnemySide | unit::kBossFlag);
    EXPECT_EQ(Step(free_boss, leader), logic::kStepMoved);
    EXPECT_NE(At(*free_boss), (point_t{3, 3}));

    const auto held = Enemy(system, 3, 6, kBounded, kEnemySide | unit::kBossFlag);
    // The reserved cell (10, 7) is deliberately not where the boss stands. It must stay at (3, 6),
    // neither walking to the reserved cell nor being put there.
    Reserve(*held, 10, 7);
    // The free boss has left its orders in the list, which would spoil the search for moves at the
    // end.
    acts_.clear();
    for (const std::int32_t step : {1, 2}) {
        EXPECT_EQ(Step(held, leader, step), logic::kStepNothing) << "step " << step;
        EXPECT_EQ(At(*held), (point_t{3, 6})) << "step " << step;
    }
    EXPECT_TRUE(battle_test::OrdersOf<move_t>(acts_).empty());
}

TEST_F(NpcTurnTest, BoundedReachStepsInItsFacingFirstAndOnlyThatWayInACorridor) {
    // Eight seeds give the same result each time, so the direction comes from the facing and not
    // from chance.
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        {
            // The inner block ends the units' pointers before the floor is released below it.
            battle::system_t& system = Floor(kTwoRoomFloor);
            const auto leader = Leader(system);
            const auto enemy = Enemy(system, 5, 5, kBounded, kEnemySide, seed);
            // Direction 2 is east, so the step must lead from (5, 5) to (6, 5), although the room
            // is open on the other sides too.
            enemy->place(enemy->area(), 2);  // east
            EXPECT_EQ(Step(enemy, leader), logic::kStepMoved);
            EXPECT_EQ(At(*enemy), (point_t{6, 5})) << "seed " << seed;

            // In the corridor facing a wall: the bounded step tries no other
            // direction, and the corridor's trail walk then leaves the cell
            // it came from (east) behind.
            const auto walker = Enemy(system, 14, 2, kBounded, kEnemySide, seed);
            walker->place(walker->area(), 0);  // north
            // The trail names the cell to the east as the one it came from. With north walled off,
            // only west remains, and the walker ends at (13, 2).
            battle::unit_ai_get(*walker).trail = {TwoRoomCell(15, 2)};
            acts_.clear();
            EXPECT_EQ(Step(walker, leader), logic::kStepMoved);
            EXPECT_EQ(At(*walker), (point_t{13, 2})) << "seed " << seed;
        }
        vessik::battle::_BTL_Release();
    }
}

TEST_F(NpcTurnTest, StepOneNeverMoves) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto leader = Leader(system);
    // The passive that forces a move in step 2 is given here as well, so standing still is the
    // work of step 1 and not of an enemy with nowhere to go.
    const auto enemy = Enemy(system, 5, 5, kBounded);
    EXPECT_EQ(Step(enemy, leader, 1), logic::kStepNothing);
    EXPECT_EQ(At(*enemy), (point_t{5, 5}));
    EXPECT_TRUE(acts_.empty());
}

TEST_F(NpcTurnTest, ATimidEnemyWithdrawsThroughTheExitAwayFromTheLeader) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    // From (2, 6) the leader is close to the south exit at (4, 9), which leaves the east exit at
    // (13, 2) as the way out. The enemy starts nearer to that one.
    const auto leader = Leader(system, 2, 6);  // in the room, beside the south exit
    const auto enemy = Enemy(system, 10, 3, kTimid);
    logic::ai_t& ai = battle::unit_ai_get(*enemy);
    // The count says how many steps the withdrawal still lasts. One step uses one, 3 to 2, and
    // goes diagonally from (10, 3) to (11, 2).
    ai.withdraw_count = 3;
    EXPECT_EQ(Step(enemy, leader), logic::kStepMoved);
    EXPECT_EQ(ai.waypoint, kEastExit);
    EXPECT_EQ(At(*enemy), (point_t{11, 2}));
    EXPECT_EQ(ai.withdraw_count, 2);

    // Bold once its timid effect is gone: the withdrawal is dropped.
    const auto bold = Enemy(system, 10, 6);
    // The same count without the passive is set to 0 at once instead of being counted down to 2.
    battle::unit_ai_get(*bold).withdraw_count = 3;
    Step(bold, leader);
    EXPECT_EQ(battle::unit_ai_get(*bold).withdraw_count, 0);
}

// The quadrant of a room-1 cell: 0 top left, 1 top right, 2 bottom right,
// 3 bottom left (clockwise with y down).
int Quadrant(stratum::grid_no cell) {
    // The dividing lines are x = 7 and y = 5, and both belong to the right and bottom parts: (3,
    // 3) is in quadrant 0, (7, 3) in 1, (7, 5) in 2 and (3, 5) in 3.
    const point_t p{cell % 22, cell / 22};
    const bool right = p.x >= 7, bottom = p.y >= 5;
    return bottom ? (right ? 2 : 3) : (right ? 1 : 0);
}

TEST_F(NpcTurnTest, AQuadrantPatrolWalksTheQuarterPointsAndThenForgetsItsExits) {
    // The sign gives the sense of the walk and the size its length: 12 goes clockwise, -12 the
    // other way, both for twelve steps.
    for (const std::int32_t wander : {12, -12}) {
        {
            battle::system_t& system = Floor(kTwoRoomFloor);
            const auto leader = Leader(system);
            const auto enemy = Enemy(system, 3, 3);
            logic::ai_t& ai = battle::unit_ai_get(*enemy);
            ai.wander_count = wander;
            ai.trail = {TwoRoomCell(3, 3)};  // one cell: no new patrol starts
            ai.visited_exits = {kEastExit};
            // The list begins with the quadrant the enemy stands in, so the first waypoint in
            // another one already counts as a turn.
            std::vector<int> quarters{Quadrant(TwoRoomCell(3, 3))};
            for (int i = 0; i < 11; ++i) {
                ASSERT_EQ(Step(enemy, leader), logic::kStepMoved) << wander << " step " << i;
                // A waypoint of -1 means none, and the quadrant of such a cell would have no
                // meaning, so the test stops there.
                ASSERT_NE(ai.waypoint, -1);
                // A waypoint lasts over several steps. Only a change of quadrant is noted, which
                // leaves the order in which the corners are visited.
                if (Quadrant(ai.waypoint) != quarters.back())
                    quarters.push_back(Quadrant(ai.waypoint));
            }
            ASSERT_GE(quarters.size(), 3u) << wander;
            // Going back by one quadrant is written as adding 3 modulo 4, which avoids a negative
            // remainder: from 0 the walk goes to 3, then 2.
            const int turn = wander > 0 ? 1 : 3;
            for (std::size_t i = 1; i < quarters.size(); ++i)
                EXPECT_EQ(quarters[i], (quarters[i - 1] + turn) % 4) << wander << " at " << i;
            EXPECT_EQ(ai.visited_exits.size(), 1u) << "kept while the patrol lasts";

            // The twelfth step still moves, but it uses up the count, and with it the waypoint and
            // the remembered exits are cleared.
            EXPECT_EQ(Step(enemy, leader), logic::kStepMoved);
            EXPECT_EQ(ai.wander_count, 0);
            EXPECT_EQ(ai.waypoint, -1);
            EXPECT_TRUE(ai.visited_exits.empty());
        }
        vessik::battle::_BTL_Release();
    }
}

TEST_F(NpcTurnTest, AfterEngagementTheLeadersExitBecomesTheWaypoint) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto leader = Leader(system);
    leader->controllers().pc->exit_cell = kSouthExit;
    const auto enemy = Enemy(system, 6, 5);
    logic::ai_t& ai = battle::unit_ai_get(*enemy);
    ai.trail = {TwoRoomCell(6, 5)};
    // A count above 0 means that the enemy was engaged a short while ago. Only then does it take
    // over the exit its leader used, even against a waypoint it already has.
    ai.engaged_count = 2;
    ai.waypoint = kEastExit;
    EXPECT_EQ(Step(enemy, leader), logic::kStepMoved);
    EXPECT_EQ(ai.waypoint, kSouthExit);
    // Only y is checked: the exit lies below and to the left, so the step may be straight or
    // diagonal.
    EXPECT_EQ(At(*enemy).y, 6) << "a step toward the south exit";
    EXPECT_EQ(ai.engaged_count, 1);

    // Not engaged before: the waypoint stays; an exit of another room is
    // never taken.
    const auto other = Enemy(system, 9, 5);
    logic::ai_t& other_ai = battle::unit_ai_get(*other);
    other_ai.trail = {TwoRoomCell(9, 5)};
    // The leader's exit is still the south one here, so the missing engagement is the only thing
    // that keeps the east exit as the waypoint.
    other_ai.waypoint = kEastExit;
    EXPECT_EQ(Step(other, leader), logic::kStepMoved);
    EXPECT_EQ(other_ai.waypoint, kEastExit);
    // Now the engagement is there but the cell (15, 2) lies outside the enemy's room. Both
    // conditions must hold for the waypoint to change.
    leader->controllers().pc->exit_cell = TwoRoomCell(15, 2);
    other_ai.engaged_count = 2;
    EXPECT_EQ(Step(other, leader), logic::kStepMoved);
    EXPECT_EQ(other_ai.waypoint, kEastExit);
}

TEST_F(NpcTurnTest, TheBackStepNeedsATouchingAttackerAndBoundedReachNeverReacts) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto leader = Leader(system);
    // At (7, 5) the attacker stands two cells from the enemy at (5, 5), just too far to touch it.
    const auto attacker = Npc(system, kPlayerKind, kPlayerSide, 7, 5);
    struct case_t {
        const char* name;
        bool bounded;
        bool pending_kept;
    } const cases[] = {
        {"two cells away: taken and forgotten", false, false},
        {"bounded reach: the strategy is not asked", true, true},
    };
    for (const case_t& c : cases) {
        const auto enemy = Enemy(system, 5, 5, c.bounded ? kBounded : 0);
        enemy->add_passive(info::conditioninf_by_id(kBackStep), 99);
        logic::ai_t& ai = battle::unit_ai_get(*enemy);
        // The refresh builds the back step's data from the passive added just before. Without it
        // there would be nothing to hold the pending attacker.
        ai.back_step.refresh(*enemy);
        ASSERT_NE(ai.back_step.data(), nullptr) << c.name;
        ai.back_step.data()->pending = attacker;
        acts_.clear();
        // Step 1 allows no ordinary move, so a turn or an order could only come from the back
        // step.
        Step(enemy, leader, 1);
        // Whether the attacker is still noted shows if the strategy was asked: asking uses up the
        // note even when no back step follows, while bounded reach leaves it untouched.
        EXPECT_EQ(ai.back_step.data()->pending.lock() != nullptr, c.pending_kept) << c.name;
        EXPECT_EQ(enemy->direction(), 4) << c.name << ": no turn toward the attacker";
        EXPECT_TRUE(acts_.empty()) << c.name;
        // Puts this enemy in the corner, so that the next case can place its own at (5, 5).
        enemy->place({1, 1, 2, 2}, 4);
    }
}

TEST_F(NpcTurnTest, AUnitOfAnotherKindDoesNothing) {
    battle::system_t& system = Floor(kTwoRoomFloor);
    const auto leader = Leader(system);
    const auto other = Enemy(system, 5, 5, kBounded);
    logic::npc_step_args_t args;
    args.leader = leader;
    args.step = 2;
    // Goes through the dispatch and not straight to the enemy's step. This unit would move in step
    // 2 if enemy_turn were reached, so standing still shows that the dispatch did not take it for
    // an enemy.
    EXPECT_EQ(logic::npc_turn(acts_, slot_, other, args), logic::kStepNothing);
    EXPECT_EQ(At(*other), (point_t{5, 5}));
    EXPECT_TRUE(acts_.empty());
}

}  // namespace
