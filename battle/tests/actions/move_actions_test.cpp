// The walk, dash and swap actions: the walk's plan and the cells it
// borrows, the dash's direction and stops, the swap's cells, its end of a
// hug and its evaluator.
#include "battle/actions/move_actions.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/acts/act_action.h"
#include "battle/system/system.h"
#include "battle/tests/attack_test_support.h"
#include "battle/units/path_log.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
using vessik::stratum::point_t;

// Places units in a room, builds walk, dash and swap actions from rows of integer parameters, and
// reads back cells, directions and act state. Walker comes first in each test, because it prepares
// the act that Build hands to the action. A walk is judged by the plan it leaves on the
// participant while the unit stays put; a dash and a swap are judged by units that have already
// moved. The room, its unit table and the act are shared by all steps of one test.
constexpr std::int32_t kEast = 2;
constexpr std::int32_t kLarge = 323;  // two by two cells
constexpr std::int32_t kHug = 0x24000007;

class MoveActionsTest : public battle_test::AttackTest {
protected:
    void SetUp() override {
        AttackTest::SetUp();
        // Id 323 is the one record of size 2, and the swap test relies on that to get a target
        // covering two columns.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n"
            "record\nid 310\nkind 1\nsize 1\nbase_stat[0] 100\nflags70 32\n"
            "record\nid 323\nkind 1\nsize 2\nbase_stat[0] 100\n");
        Passives({{kHug, 1}});
        // The tables are filled before the room is asked for. This is a plain pointer without
        // ownership, set anew for each test.
        system_ = &Room();
    }

    // The player's unit on (x, y) facing east, with the act of its use.
    logic::participant_t& Walker(int x, int y) {
        auto player = Player(*system_, x, y);
        // Placing the unit again on its own area changes only the facing, so that positive
        // distances lead towards larger x.
        player->place(player->area(), kEast);
        logic::participant_t& user = Target(player);
        Act(user);
        return user;
    }
    // A companion on (x, y) in the party's registry.
    std::shared_ptr<battle::unit::unit_t> Ally(int x, int y) {
        auto ally = Foe(*system_, x, y, kCompanionSide, kTough);
        // The key is fixed, so a second Ally call in the same test would replace the first
        // companion in this registry.
        system_->listeners.entries[{1, false}] = ally;
        return ally;
    }
    // A row of `kind` with integer parameters 1 and 2.
    info::skillinf_t Params(std::int32_t first, std::int32_t second = 0) {
        return IntParamsRow({first, second});
    }
    template <typename Action>
    Action Build(logic::participant_t& user, const info::skillinf_t& row) {
        // The action keeps company with raw pointers to the act, the user and the use, so it must
        // not be used after they are gone. The trailing row is left empty.
        return Action(act_.get(), &user, &identified_, use_.get(), row, info::skillinf_t{});
    }
    static point_t Cell(const battle::unit::unit_t& unit) {
        return {unit.area().x0, unit.area().y0};
    }

    battle::system_t* system_ = nullptr;
    logic::target_list_t none_;
};

TEST_F(MoveActionsTest, WalkPlansUpToTheFirstTakenCell) {
    logic::participant_t& user = Walker(1, 2);
    Foe(*system_, 4, 2);
    // Three steps from x 1 would end on x 4, where the foe stands. Cells 2 and 3 are free, so the
    // plan is cut to 2 steps and still counts as a success.
    logic::walk_t walk = Build<logic::walk_t>(user, Params(3));
    EXPECT_TRUE(walk.global_before_compute(none_));
    ASSERT_TRUE(user.plan);
    EXPECT_EQ(user.plan->steps, 2);
    EXPECT_EQ(user.plan->flag, 1);
    EXPECT_EQ(user.plan->start, (point_t{1, 2}));
    EXPECT_TRUE(user.plan->displaced.empty());
    // The walker itself has not moved: the plan is carried out later.
    EXPECT_EQ(Cell(*user.unit), (point_t{1, 2}));
}

TEST_F(MoveActionsTest, WalkIntoATakenCellLeavesNoPlan) {
    logic::participant_t& user = Walker(1, 2);
    Foe(*system_, 2, 2);
    logic::walk_t walk = Build<logic::walk_t>(user, Params(3));
    // The very first step is blocked, so no steps remain: the call reports false and the
    // participant's plan stays unset, rather than holding a plan of length 0.
    EXPECT_FALSE(walk.global_before_compute(none_));
    EXPECT_FALSE(user.plan);
}

TEST_F(MoveActionsTest, WalkThroughAnAllyBorrowsItsCellAndPutsItBack) {
    logic::participant_t& user = Walker(1, 2);
    // The plan stops short of the ally standing on its end cell; walking
    // through it goes one cell further.
    const auto ally = Ally(4, 2);
    logic::walk_t walk = Build<logic::walk_t>(user, Params(3));
    EXPECT_TRUE(walk.global_before_compute(none_));
    ASSERT_TRUE(user.plan);
    // Three steps from x 1 reach x 4, the ally's own cell. The plan notes (3, 2) for the ally by
    // its id, yet after planning the ally still stands on (4, 2), so any shifting done on the way
    // has been undone.
    EXPECT_EQ(user.plan->steps, 3);
    ASSERT_EQ(user.plan->displaced.size(), 1u);
    EXPECT_EQ(user.plan->displaced.at(ally->id()), (point_t{3, 2}));
    EXPECT_EQ(Cell(*ally), (point_t{4, 2}));
    EXPECT_EQ(Cell(*user.unit), (point_t{1, 2}));
}

TEST_F(MoveActionsTest, ALaterWalkReplacesThePlan) {
    logic::participant_t& user = Walker(1, 2);
    logic::walk_t walk = Build<logic::walk_t>(user, Params(2));
    ASSERT_TRUE(walk.global_before_compute(none_));
    EXPECT_EQ(user.plan->steps, 2);
    logic::walk_t longer = Build<logic::walk_t>(user, Params(4));
    ASSERT_TRUE(longer.global_before_compute(none_));
    // The second plan has its own 4 steps, neither added to the earlier 2 nor refused because a
    // plan exists.
    EXPECT_EQ(user.plan->steps, 4);
}

TEST_F(MoveActionsTest, DashRunsAndStops) {
    const struct {
        const char* name;
        int from_x;
        std::int32_t distance;
        int to_x;
    } cases[] = {
        {"ahead to the wall", 2, 9, 8},
        {"backwards, facing kept", 5, -2, 3},
    };
    for (const auto& c : cases) {
        logic::participant_t& user = Walker(c.from_x, 2);
        // From x 2 a distance of 9 would reach 11, but the run ends at 8. From x 5 a distance of
        // -2 gives 3, and the sign alone reverses the movement, since the facing is checked to
        // stay east.
        logic::dash_t dash = Build<logic::dash_t>(user, Params(c.distance, 1));
        dash.global_before_compute(none_);
        EXPECT_EQ(Cell(*user.unit), (point_t{c.to_x, 2})) << c.name;
        EXPECT_EQ(user.unit->direction(), kEast) << c.name;
        // The act keeps its own home area for the user, which has to follow the dash or it would
        // still name the starting cell.
        EXPECT_EQ(act_->user.home.x0, c.to_x) << c.name;
        // Both cases run in the same room, so the finished walker leaves the unit table before the
        // next one is placed.
        system_->units.erase(user.unit->id());
    }
}

TEST_F(MoveActionsTest, DashEndsBeforeTheStopRectangleAndLogsItsCells) {
    logic::participant_t& user = Walker(2, 2);
    // The rectangle's upper bounds are exclusive, so it covers column 6 alone. The dash from x 2
    // may enter 3, 4 and 5 and ends there, although 9 cells were asked for.
    act_->stop_rect = {6, 0, 7, 9};
    const auto path = std::make_shared<battle::path_log_t>();
    system_->path_log = path;
    logic::dash_t dash = Build<logic::dash_t>(user, Params(9));
    dash.global_before_compute(none_);
    EXPECT_EQ(Cell(*user.unit), (point_t{5, 2}));
    // One entry is logged for each cell entered, in running order; the starting cell (2, 2) is not
    // among them.
    const battle::path_log_t expected = {{{3, 2, 4, 3}, 0}, {{4, 2, 5, 3}, 0}, {{5, 2, 6, 3}, 0}};
    EXPECT_EQ(*path, expected);
    EXPECT_FALSE(act_->user_moved) << "a dash moves the user without the swap's flag";
}

TEST_F(MoveActionsTest, SwapWithALargeTargetFromItsLeft) {
    logic::participant_t& user = Walker(1, 2);
    // The target covers columns 2 and 3 beside the user on 1. After the swap it covers 1 and 2 and
    // the user stands on 3, so the pair fills the same three columns as before.
    logic::participant_t& target = Target(Foe(*system_, 2, 2, kEnemySide, kLarge));
    battle::act::subject_t& subject = act_->subjects.emplace_back(*target.unit);
    logic::swap_t swap = Build<logic::swap_t>(user, Params(0));
    EXPECT_EQ(logic::swap_evaluate(*user.unit, *target.unit, info::skillinf_t{}, 0), 0);
    EXPECT_TRUE(swap.apply(subject, target));
    // The user takes the target's right column, the target shifts left.
    EXPECT_EQ(Cell(*user.unit), (point_t{3, 2}));
    EXPECT_EQ(Cell(*target.unit), (point_t{1, 2}));
    EXPECT_EQ(user.unit->direction(), kEast);
    EXPECT_EQ(target.unit->direction(), 6);
    // The result equals the target's new direction, 6, which is four away from the user's 2.
    EXPECT_EQ(subject.result, 6);
    EXPECT_EQ(subject.home.x0, 1);
    EXPECT_TRUE(act_->user_moved);
    EXPECT_EQ(act_->user.user_dir, kEast);
}

TEST_F(MoveActionsTest, SwapRefusals) {
    logic::participant_t& user = Walker(1, 2);
    logic::participant_t& far = Target(Foe(*system_, 4, 2));
    logic::participant_t& shielded = Target(Foe(*system_, 2, 1));
    shielded.shielded = true;
    logic::swap_t swap = Build<logic::swap_t>(user, Params(0));
    // The evaluator answers 2 for this target at x 4, two free cells away, against 0 for the
    // adjacent one in the previous test.
    EXPECT_EQ(logic::swap_evaluate(*user.unit, *far.unit, info::skillinf_t{}, 0), 2);
    EXPECT_FALSE(swap.apply(act_->subjects.emplace_back(*far.unit), far));
    EXPECT_FALSE(swap.apply(act_->subjects.emplace_back(*shielded.unit), shielded));
    EXPECT_EQ(Cell(*user.unit), (point_t{1, 2}));
    EXPECT_FALSE(act_->user_moved);
}

TEST_F(MoveActionsTest, SwappingAHeldTargetEndsTheHug) {
    logic::participant_t& user = Walker(1, 2);
    const auto holder = Foe(*system_, 3, 3);
    logic::participant_t& held = Target(Foe(*system_, 2, 2));
    // The hold links the two units and the passive sits on the holder, so the swap has two things
    // to undo: the passive on the holder and the held unit's link back to it.
    battle::unit::unit_t::hold(*holder, *held.unit);
    Give(*holder, kHug);
    battle::act::subject_t& subject = act_->subjects.emplace_back(*held.unit);
    logic::swap_t swap = Build<logic::swap_t>(user, Params(0));
    EXPECT_TRUE(swap.apply(subject, held));
    EXPECT_EQ(Cell(*held.unit), (point_t{1, 2}));
    EXPECT_FALSE(holder->has_passive_id(kHug));
    EXPECT_EQ(held.unit->hugged_by(), nullptr);
}

}  // namespace
