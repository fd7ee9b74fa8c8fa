// The actor movements over frames of a test clock: where each one leaves its
// actor, when it ends, what it asks of the scene core, and what happens when
// the actor is missing or goes away.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "dungeon/grid.h"
#include "figure/figure.h"
#include "interface/actors/actor_motion.h"
#include "interface/actors/unit_actor_init.h"
#include "interface/commands/interface.h"
#include "interface/tests/actors/actor_table_fixture.h"
#include "interface/tests/commands/scene_passes.h"

namespace {

namespace Interface = vessik::Interface;
using Interface::command_kind_t;
using Interface::role_t;
using interface_test::scene_passes_t;
using vessik::stratum::grid_cell_to_world;

constexpr std::uint32_t kUnit = 5;
// One frame of a 60 Hz clock, used where a test only needs small even steps and not a particular
// fraction of an action.
constexpr double kFrame = 1.0 / 60;

// Fixture with one scene list, one scene core and one interface that works on both. Each test
// makes its actor with Actor(), pushes actions with Start() and moves time itself through
// scene_.pass() or RunOut(), so nothing advances between two statements unless the test passes a
// frame.
class MovementActionsTest : public interface_testing::ActorTableTest {
protected:
    void SetUp() override {
        ActorTableTest::SetUp();
        // Actor() refers to this record by its id 1, so the two have to be changed together.
        WriteActors("record\nid 1\nkind_letter 83\nnumber 7\nscale 1\n");
    }
    // The interface was built with raw pointers to the scene list and the core, so it goes first,
    // then the core, and only then is the shared scene core state reset for the next test.
    void TearDown() override {
        ui_.reset();
        core_.reset();
        vessik::core::reset_scene_core_for_testing();
        ActorTableTest::TearDown();
    }
    // The unit's actor standing on `cell`, made by the add command, its
    // figure advancing in the scene's list as the 3-D host has it.
    std::shared_ptr<Interface::actor_t> Actor(vessik::stratum::point_t cell) {
        auto init = std::make_shared<Interface::unit_actor_init_t>();
        init->unit = kUnit;
        init->record_id = 1;
        init->cell = cell;
        Interface::command_t add = Interface::actor_command(command_kind_t::add_actor, kUnit);
        add.data = init;
        // The actor exists as soon as the push returns: the lookup on the next line runs without a
        // pass in between.
        ui_->push(role_t::setup, std::move(add));
        auto actor = ui_->implement().actors().find_actor(kUnit);
        // Actions that run on the figure get their time through this entry. Without it
        // scene_.pass() would leave a fly standing still, which
        // AnActionOnTheFigureRunsOnTheFiguresTime uses on purpose by clearing the list.
        if (actor && actor->figure() != nullptr)
            vessik::ptr_container::push_weak(scene_.advancers, actor->figure()->implement);
        return actor;
    }
    // Starts `action` now in the command container.
    std::shared_ptr<vessik::driver::node_t> Start(std::shared_ptr<vessik::driver::node_t> action) {
        // The push also starts the action, so effects of its start, such as ending for lack of an
        // actor, show before any pass. The returned node lets a test poll finished().
        return ui_->driver_a().push(std::move(action));
    }
    // Passes of `dt` until `action` finished (at most `limit`); the time
    // they took.
    double RunOut(const std::shared_ptr<vessik::driver::node_t>& action, double dt,
                  int limit = 10000) {
        // Time is counted in whole passes, so the result is a multiple of dt and can exceed the
        // action's real length by up to one dt. An action already finished gives 0, and one that
        // does not end gives about limit x dt instead of hanging the test.
        double elapsed = 0.0;
        for (int k = 0; k < limit && !action->finished(); ++k) {
            scene_.pass(dt);
            elapsed += dt;
        }
        return elapsed;
    }
    // The scene core's live advance booster's time left; NaN when none.
    double BoostLeft() {
        // NaN marks "no booster", because 0 could be a genuine time left. Callers therefore have
        // to test with std::isnan and not by comparison.
        double left = std::nan("");
        core_->advancers().walk([&](vessik::advancer::node_t& node) {
            // The list mixes node types, so the cast picks out the boosters. With several alive,
            // the last one walked would win.
            if (auto* booster = dynamic_cast<vessik::core::core_t::advance_booster_t*>(&node))
                left = booster->remaining;
        });
        return left;
    }

    scene_passes_t scene_;
    std::shared_ptr<vessik::core::core_t> core_ = vessik::pre_shared::make<vessik::core::core_t>();
    // Declared after scene_ and core_ because its initializer takes their addresses; members are
    // built in this order and destroyed in the reverse one.
    std::unique_ptr<Interface::interface_t> ui_ = std::make_unique<Interface::interface_t>(
        Interface::services_t{.advancers = &scene_.advancers, .core = core_.get()});
};

TEST_F(MovementActionsTest, AFlyOfNoTimeEndsInItsFirstFrameAndKeepsAnUnmovedAxisBitForBit) {
    const auto actor = Actor({2, 3});
    ASSERT_NE(actor, nullptr);
    // The fly goes from row 3 to row 7 in the same column, so x has nothing to travel. Keeping the
    // starting value allows a comparison of bits, which catches even a last-digit rounding error
    // or a change of the sign of zero that a tolerance would hide.
    const float start_x = actor->base_position().x;
    const auto fly = Start(ui_->fly(kUnit, {2, 7}, 0.0));
    EXPECT_FALSE(fly->finished()) << "it moves in its advance, not at its start";
    scene_.pass(kFrame);
    EXPECT_TRUE(fly->finished());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actor->base_position().x),
              std::bit_cast<std::uint32_t>(start_x));
    // An exact comparison: the end of the fly puts the actor on the cell's own world position, not
    // on a nearly equal interpolated one.
    EXPECT_EQ(actor->base_position().z, grid_cell_to_world({2, 7}).z);

    // Half-way through a timed fly the unmoved axis is still bit-identical.
    const auto slow = Start(ui_->fly(kUnit, {2, 3}, 0.3));
    // 0.1 s of a 0.3 s fly, so the action is still interpolating when x is compared and the token
    // is checked.
    scene_.pass(0.1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actor->base_position().x),
              std::bit_cast<std::uint32_t>(start_x));
    EXPECT_TRUE(actor->moving()) << "a glide holds a movement token";
    // Finishing has to give the movement token back, or the actor would go on reporting that it
    // moves.
    RunOut(slow, 0.1);
    EXPECT_FALSE(actor->moving());
}

TEST_F(MovementActionsTest, ARunLastsItsCellsAndAsksTheBoosterOnceNearItsEnd) {
    const auto actor = Actor({2, 3});
    const auto run = Start(ui_->run(kUnit, {5, 3}, 0.2));  // 3 cells
    double elapsed = 0.0;
    // A negative asked_at means "not asked yet", so only the first sighting of the booster is
    // recorded and later frames don't overwrite it.
    double asked_at = -1.0, asked_for = 0.0;
    while (!run->finished() && elapsed < 2.0) {
        // Frames of 0.03 s don't divide 0.5 s: 16 frames reach 0.48 and the 17th reaches 0.51,
        // which is where the request has to show up. The run itself ends on frame 20, at 0.6.
        scene_.pass(0.03);
        elapsed += 0.03;
        if (asked_at < 0.0 && !std::isnan(BoostLeft())) {
            asked_at = elapsed;
            asked_for = BoostLeft();
        }
    }
    EXPECT_NEAR(elapsed, 0.6, 1e-9) << "3 cells x 0.2 s";
    EXPECT_NEAR(asked_at, 0.51, 1e-9) << "the first frame at or after 0.5 s";
    // The time left is 0.29 s: the 0.09 s the run still needs plus 0.2 s beyond its end.
    EXPECT_NEAR(asked_for, 0.8 - 0.51, 1e-9);
    EXPECT_EQ(actor->base_position().x, grid_cell_to_world({5, 3}).x);
    EXPECT_EQ(actor->target_cell, (vessik::stratum::point_t{5, 3}));
}

TEST_F(MovementActionsTest, ChainedRunsCarryTheOvershootButAtMostAThirtiethOfASecond) {
    const auto actor = Actor({2, 3});
    // A long last frame leaves 0.1 s of overshoot.
    const auto first = Start(ui_->run(kUnit, {3, 3}, 0.2));
    // The run lasts 0.2 s. After 0.1 s, a frame of 0.2 s brings the total to 0.3, so 0.1 s is left
    // over and stored on the actor as carry_time.
    scene_.pass(0.1);
    scene_.pass(0.2);
    ASSERT_TRUE(first->finished());
    EXPECT_NEAR(actor->carry_time, 0.1, 1e-12);
    // Cleared here so that a true value further down can only come from the second run.
    core_->redo = false;
    const float from = actor->base_position().x;
    // No pass follows this start, so any change of position measured below was made by the start
    // itself out of the carried time.
    Start(ui_->run(kUnit, {4, 3}, 0.3));
    EXPECT_EQ(actor->carry_time, 0.0) << "the next glide took the carried time";
    EXPECT_TRUE(core_->redo) << "and asked for one more pass";
    // The cap shows in the distance: 1/30 s of a 0.3 s cell is 1/9 of a cell, while the full 0.1 s
    // carried would have given 1/3. All of the carried time is used up either way, since
    // carry_time is already 0.
    const float step = actor->base_position().x - from;
    EXPECT_NEAR(step, vessik::Interface::kCellWorld / 0.3 / 30.0, 1e-4) << "1/30 s of it";
}

TEST_F(MovementActionsTest, LaunchesSubsidesAndDropsOverFrames) {
    struct launch_case_t {
        double speed;
        double duration;
    };
    // Doubling the speed halves the time (0.1549 to 0.0775) but leaves the final height at 60.
    for (const auto& c : {launch_case_t{1.0, 0.1549}, launch_case_t{2.0, 0.0775}}) {
        const auto actor = Actor({2, 3});
        // Passes of 1 ms keep the rounding up to whole passes below the 0.0015 tolerance of the
        // next check.
        const double took = RunOut(Start(ui_->launch(kUnit, c.speed)), 0.001);
        EXPECT_NEAR(took, c.duration, 0.0015) << c.speed;
        EXPECT_EQ(actor->base_position().y, 60.0f) << c.speed;
    }

    // A subside from 20: the first 1/120 s step falls by g/120, the last
    // lands exactly on the floor.
    auto actor = Actor({2, 3});
    // The height is set by the start alone; the assertion that follows reads it without a pass.
    Start(ui_->set_actor_height(kUnit, 20.0f));
    ASSERT_EQ(actor->base_position().y, 20.0f);
    const auto subside = Start(ui_->subside(kUnit, 1.0));
    // One step of 1/120 s lowers the actor by 9.80665 / 120, about 0.0817, from 20 to about
    // 19.9183.
    scene_.pass(1.0 / 120);
    EXPECT_NEAR(actor->base_position().y, 20.0f - 9.80665f / 120, 1e-5);
    // The rest runs in 1/60 s passes that need not meet the floor exactly, yet the height checked
    // next is exactly 0, so the last step has to be cut off at the floor.
    RunOut(subside, kFrame);
    EXPECT_EQ(actor->base_position().y, 0.0f);

    // A drop from the floor asks the figure for level 0 in its first frame
    // and falls on to -52.5.
    actor = Actor({2, 3});
    ASSERT_NE(actor->figure(), nullptr);
    const auto drop = Start(ui_->drop(kUnit, 1.0));
    // A reference to the figure's own pointer, not a copy of it. It may be null now and set by the
    // first frame of the drop; a copy would still be null in the assertions after the pass.
    const auto& levels = actor->figure()->raw->levels;
    EXPECT_TRUE(levels == nullptr || levels->empty());
    scene_.pass(kFrame);
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->size(), 1u);
    // The entry has to be locked before it can be read, so the level must still have an owner at
    // this point.
    EXPECT_EQ(*levels->front().lock(), 0.0f);
    // The level is requested through the list alone; the figure's single level_cut stays NaN,
    // meaning unset.
    EXPECT_TRUE(std::isnan(actor->figure()->raw->level_cut));
    RunOut(drop, kFrame);
    EXPECT_EQ(actor->base_position().y, -52.5f);
}

TEST_F(MovementActionsTest, ATossEndsAtItsFractionOfTheArc) {
    struct toss_case_t {
        double fraction;
        float end_height;
    };
    // Both tosses have a peak of 8 and a time of 0.4. Half the arc stops at the top, at 8, and the
    // whole arc comes back to the floor, at 0.
    for (const auto& c : {toss_case_t{0.5, 8.0f}, toss_case_t{1.0, 0.0f}}) {
        const auto actor = Actor({2, 3});
        const auto toss = Start(ui_->toss(kUnit, 8.0f, 0.4, c.fraction));
        scene_.pass(0.1);
        EXPECT_GT(actor->base_position().y, 0.0f) << c.fraction;
        RunOut(toss, 0.1);
        EXPECT_NEAR(actor->base_position().y, c.end_height, 1e-5) << c.fraction;
    }
}

TEST_F(MovementActionsTest, AStepBackFacesAwayThenTurnsToItsDirection) {
    const auto actor = Actor({4, 3});
    // Two cells towards -X with a hop of 3 in 0.2 s, to end in direction 2. The passes of 0.1 s
    // look at the actor exactly half-way and then at the end.
    const auto back = Start(ui_->stepback(kUnit, {2, 3}, 2, 3.0f, 0.2));
    scene_.pass(0.1);
    // Moving towards -X, it faces +X (direction 2).
    EXPECT_NEAR(actor->yaw(), std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(actor->base_position().y, 3.0f, 1e-5) << "the top of the hop half-way";
    RunOut(back, 0.1);
    EXPECT_EQ(actor->base_position().x, grid_cell_to_world({2, 3}).x);
    EXPECT_EQ(actor->base_position().y, 0.0f);
    // Facing away from -X and the final direction 2 are the same yaw, so the angle must be
    // unchanged after landing.
    EXPECT_NEAR(actor->yaw(), std::numbers::pi / 2, 1e-6);

    // Here the two facings differ: the final direction is 4, so a yaw of 0 half-way can only come
    // from facing away from the movement.
    Start(ui_->stepback(kUnit, {2, 5}, 4, 0.0f, 0.1));
    scene_.pass(0.05);
    EXPECT_NEAR(actor->yaw(), 0.0, 1e-6) << "moving to +y (-Z) it faces direction 0";
}

TEST_F(MovementActionsTest, AStepWhoseHoldEndsBeforeItsWayOutJumpsToTheTargetAndReturns) {
    const auto actor = Actor({4, 3});
    // A way out of 1 s, a way back of 0.2 s and a hold of only 0.1 s. The hold is over when a
    // tenth of the way out has passed, so the actor is still close to its centre when the return
    // begins.
    Interface::step_args_t args;
    args.centre = {4.0f, 3.0f};
    args.has_target = true;
    args.target = {6.0f, 3.0f};
    args.times[0] = 1.0;
    args.times[1] = 0.2;
    args.hold = 0.1;
    const auto step = Start(ui_->step(kUnit, args));
    const float target_x = grid_cell_to_world({6, 3}).x;
    scene_.pass(0.05);
    const float out_x = actor->base_position().x;
    EXPECT_GT(out_x, grid_cell_to_world({4, 3}).x);
    EXPECT_LT(out_x, target_x);
    // The hold runs out: the way back starts from the target point.
    scene_.pass(0.05);
    // Smoothstep 3t² - 2t³ at t = 0.05 / 0.2 = 1/4 gives 0.15625. The frame in which the hold runs
    // out already counts in full for the way back, so the actor is 0.3125 of a cell from the
    // target on its two-cell return.
    const float e = 3 * 0.25f * 0.25f - 2 * 0.25f * 0.25f * 0.25f;  // eased 1/4 of the way
    EXPECT_NEAR(actor->base_position().x, target_x + (grid_cell_to_world({4, 3}).x - target_x) * e,
                1e-4);
    // Another 0.05 s makes t = 1/2, where the smoothstep is 0.5 as well.
    scene_.pass(0.05);
    EXPECT_NEAR(actor->base_position().x,
                target_x + (grid_cell_to_world({4, 3}).x - target_x) * 0.5f, 1e-4)
        << "half-way back";
    RunOut(step, 0.05);
    EXPECT_EQ(actor->base_position().x, grid_cell_to_world({4, 3}).x);
}

TEST_F(MovementActionsTest, AMove2HopsToItsCellAndTurnsToItsDirection) {
    const auto actor = Actor({2, 3});
    const auto move = Start(ui_->move2(kUnit, {4, 3}, 6, 0.4, /*smoke=*/false, /*hop=*/2.0f));
    // Half of the 0.4 s: the point midway between columns 2 and 4 is column 3, and the hop of 2 is
    // at its top.
    scene_.pass(0.2);
    EXPECT_NEAR(actor->base_position().x, grid_cell_to_world({3, 3}).x, 1e-4) << "half-way";
    EXPECT_NEAR(actor->base_position().y, 2.0f, 1e-5) << "at the top of the hop";
    RunOut(move, 0.1);
    EXPECT_EQ(actor->base_position().x, grid_cell_to_world({4, 3}).x);
    EXPECT_EQ(actor->base_position().y, 0.0f);
    EXPECT_NEAR(actor->yaw(), 3 * std::numbers::pi / 2, 1e-6) << "direction 6 faces -X";

    // Direction -1 keeps the facing.
    RunOut(Start(ui_->move2(kUnit, {4, 5}, -1, 0.1, false, 0.0f)), 0.05);
    // The actor has just moved along z from row 3 to row 5, so an unchanged yaw shows that the
    // direction of travel doesn't turn it either.
    EXPECT_NEAR(actor->yaw(), 3 * std::numbers::pi / 2, 1e-6);
    EXPECT_EQ(actor->base_position().z, grid_cell_to_world({4, 5}).z);
}

TEST_F(MovementActionsTest, ACommandWithoutAnActorEndsAtOnceAndOneThatLosesItStopsWhereItIs) {
    // No actor has been added yet in this test, so the lookup for the unit fails when the action
    // starts.
    const auto none = Start(ui_->fly(kUnit, {2, 7}, 1.0));
    EXPECT_TRUE(none->finished()) << "no actor: done in the frame it starts";

    // A fall from 20 whose actor is erased on the way.
    Actor({2, 3});
    Start(ui_->set_actor_height(kUnit, 20.0f));
    const auto fall = Start(ui_->subside(kUnit, 1.0));
    scene_.pass(0.05);
    // A plain pointer, so that the test doesn't keep the actor alive past the erase command. It
    // must not be read after that command, which is why the height is copied first.
    const Interface::actor_t* seen = ui_->implement().actors().find_actor(kUnit).get();
    const float midway = seen->base_position().y;
    EXPECT_GT(midway, 0.0f);
    ui_->push(role_t::command, Interface::actor_command(command_kind_t::erase_actor, kUnit));
    // Erasing doesn't end the action by itself; the fall only notices in its next advance that its
    // actor is gone.
    EXPECT_FALSE(fall->finished());
    scene_.pass(0.05);
    EXPECT_TRUE(fall->finished()) << "the next frame finds no actor";
}

TEST_F(MovementActionsTest, AnActionOnTheFigureRunsOnTheFiguresTime) {
    const auto actor = Actor({2, 3});
    ASSERT_NE(actor->figure(), nullptr);
    ASSERT_NE(actor->figure()->raw->holder, nullptr);
    const float start_z = actor->base_position().z;
    // Out of the scene's list, the figure alone steps it.
    scene_.advancers.clear();
    const auto fly = Start(ui_->fly(kUnit, {2, 7}, 1.0));
    // The fly is driven through the figure, which is no longer in the list, so half a second of
    // scene time has no effect on it.
    scene_.pass(0.5);
    EXPECT_EQ(actor->base_position().z, start_z) << "not in the scene's list";
    // The figure's own advance steps it, paused or not as the figure is.
    actor->figure()->raw->advance(scene_passes_t::paused(0.5));
    EXPECT_EQ(actor->base_position().z, start_z);
    actor->figure()->raw->advance(scene_passes_t::playing(0.5));
    // Half of a 1 s fly after one playing step of 0.5 s. Had the scene pass or the paused step
    // counted as well, the fly would already be at its end.
    const float half = start_z + (grid_cell_to_world({2, 7}).z - start_z) * 0.5f;
    EXPECT_NEAR(actor->base_position().z, half, 1e-4);
    actor->figure()->raw->advance(scene_passes_t::playing(0.5));
    EXPECT_TRUE(fly->finished());

    // A subside stays in the scene's list.
    Start(ui_->set_actor_height(kUnit, 20.0f));
    // The list was cleared above and the figure isn't in it, so the fall seen after the next pass
    // comes from the subside being entered in the scene's list directly.
    Start(ui_->subside(kUnit, 1.0));
    scene_.pass(0.1);
    EXPECT_LT(actor->base_position().y, 20.0f);
}

TEST_F(MovementActionsTest, QueriesAboutAMissingActorAnswerNothing) {
    EXPECT_EQ(ui_->actor_extent(kUnit, 3.0f), (std::pair<float, float>{0.0f, 0.0f}));
    EXPECT_EQ(ui_->motion_length(kUnit, "RUN"), 0.0);
    // The unsigned argument picks the overload that takes a motion number. 110 is the number of
    // "RUN", so both forms ask for the same motion and both give 0 without an actor.
    EXPECT_EQ(ui_->motion_length(kUnit, 110u), 0.0);
    // The motion table behind the numbered form.
    EXPECT_EQ(Interface::actor_motion(110).name, "RUN");
    EXPECT_EQ(Interface::actor_motion(110).mode, 5);
    EXPECT_EQ(Interface::actor_motion(57).name, "DAMAGE");
    EXPECT_EQ(Interface::actor_motion(6).name, "DEAD");
    EXPECT_EQ(Interface::actor_motion(111).name, "");
}

}  // namespace
