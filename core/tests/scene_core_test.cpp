// Scene core: letterbox, window messages, settings listeners, band ratio and
// the cursor manager.
#include "core/scene_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/band_ratio.h"
#include "core/cursor_manager.h"
#include "core/pre_shared.h"
#include "core/tests/scene_fakes.h"

namespace vessik::testing {
namespace {

using core::rect_t;
using SceneCoreTest = SceneTest;

// Runs the scene core against the fakes of SceneTest: a test sets the fake shell, clock or input,
// sends a message or steps a frame, then reads the state or the calls the fakes recorded. The
// cursor tests go through one shared manager, reached by a global accessor and not through the
// scene. A cursor request there is a handle whose release withdraws it, and the manager reacts to
// either at its next update. The liveness list and the band ratio are plain values and need no
// fixture.
TEST_F(SceneCoreTest, LetterboxBarsFollowTheGameArea) {
    struct row_t {
        core::game_area_t area;
        rect_t first, second;
    };
    const row_t rows[] = {
        {{0, 0, 1600, 1200, 1600, 1200}, {}, {}},
        {{0, 150, 1600, 1050, 1600, 1200}, {0, 0, 1600, 150}, {0, 1050, 1600, 1200}},
        {{160, 0, 1760, 900, 1920, 900}, {0, 0, 160, 900}, {1760, 0, 1920, 900}},
    };
    for (const row_t& row : rows) {
        shell.area = row.area;
        // The fake device outlives the rows, so its records must be emptied for each one or the
        // counts below would add up.
        device.clears.clear();
        auto scene = pre_shared::make<core::core_t>();
        scene->liveness().add(scene);
        CProcess body("Camp");
        EXPECT_TRUE(scene->draw(&body));
        // The scene's own clear of the whole target, then the letterbox.
        ASSERT_EQ(device.clears.size(), 2u);
        EXPECT_EQ(device.clears[1].rects, (std::vector<rect_t>{row.first, row.second}));
        EXPECT_EQ(device.clears[1].flags, core::kClearTarget | core::kClearZBuffer);
        EXPECT_EQ(device.clears[1].colour, 0xff000000u);
        EXPECT_EQ(device.worlds.size(), 1u) << "the transform reset draws too";
        device.worlds.clear();
    }
}

TEST_F(SceneCoreTest, AGameAreaBeyondTheBufferNeedsNoLetterbox) {
    rect_t first, second;
    // An area of 1700 by 800 covers the 1600 by 720 buffer on both axes, which leaves nothing to
    // black out.
    EXPECT_FALSE(core::letterbox_rects({0, 0, 1700, 800, 1600, 720}, first, second));
}

TEST_F(SceneCoreTest, SettingsMessagePrunesDeadListenersAndKeepsOrder) {
    auto scene = pre_shared::make<core::core_t>();
    std::vector<std::string> calls;
    auto a = std::make_shared<int>(0), b = std::make_shared<int>(0), c = std::make_shared<int>(0);
    scene->add_settings_listener(a, [&] { calls.push_back("a"); });
    scene->add_settings_listener(b, [&] { calls.push_back("b"); });
    scene->add_settings_listener(c, [&] { calls.push_back("c"); });
    // Releasing the owner is all it takes to unsubscribe: the core must not keep owners alive, and
    // it skips this callback at the next message.
    b.reset();
    EXPECT_NE(scene->on_message(nullptr, core::kMessageSettingsClosed, 0, 0), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    // The cache is cleared once for the message, not once for each of the two listeners called.
    EXPECT_EQ(input.sound_cache_clears, 1);
    calls.clear();
    a.reset();
    scene->on_message(nullptr, core::kMessageSettingsClosed, 0, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"c"});
}

TEST_F(SceneCoreTest, ActivationLocksInputAndDeactivationLosesFocus) {
    // The clock moves before the core is made, so that its creation time can be told from zero.
    clock.Advance(12.5);
    auto scene = pre_shared::make<core::core_t>();
    EXPECT_EQ(scene->creation_time, 12.5) << "read from the elapsed-time clock";
    // The argument after the message is WM_ACTIVATE's activation state: 0 when the window loses
    // activation, 1 when it gains it.
    scene->on_message(nullptr, win::kWmActivate, 0, 0);
    EXPECT_FALSE(scene->state().window_active);
    EXPECT_TRUE(scene->state().lost_focus);
    scene->on_message(nullptr, win::kWmActivate, 1, 0);
    EXPECT_TRUE(scene->state().window_active);
    EXPECT_EQ(scene->state().input_lock_timer, 0.25);
}

TEST_F(SceneCoreTest, SuppressInputLosesFocusAndDropsTheInputOfTheCurrentFrame) {
    auto scene = pre_shared::make<core::core_t>();
    // Suppresses input in the middle of a frame and reads the flag before and after through the
    // same reference, so the change has to reach the info already handed to the nodes.
    struct suppressor_t : advancer::node_t {
        explicit suppressor_t(core::core_t& core) : core(core) {}
        void advance(const advance_info_t& info) override {
            accepted = info.accept_input;
            core.suppress_input();
            after = info.accept_input;
        }
        core::core_t& core;
        bool accepted = false, after = true;
    };
    auto node =
        ptr_container::push_weak(scene->advancers(), std::make_shared<suppressor_t>(*scene));
    // Set directly, because an activation message would itself set the lock to 0.25 and the last
    // check could not tell who did it.
    scene->state().window_active = true;
    CProcess body("Camp");
    input.poll();
    scene->advance(&body, false, 0.0);
    EXPECT_TRUE(node->accepted);
    EXPECT_FALSE(node->after);
    EXPECT_TRUE(scene->state().lost_focus);
    EXPECT_EQ(scene->state().input_lock_timer, 0.25);
}

TEST(LivenessListTest, PastTheThresholdEveryExpiredEntryGoesElseOnlyFromTheBack) {
    core::liveness_list_t list;
    std::vector<std::shared_ptr<int>> live;
    // An entry dies at the end of its pass unless live also holds it, so 1, 3, 5 and 7 remain and
    // the count falls from 9 to 4.
    for (int i = 0; i < 9; ++i) {
        auto entry = std::make_shared<int>(i);
        list.add(entry);
        if (i % 2 == 1) live.push_back(entry);  // 0, 2, 4, 6 and 8 expire
    }
    list.prune();
    EXPECT_EQ(list.entries.size(), 4u);
    EXPECT_EQ(list.threshold, 36);

    // The order is expired, live, expired. Pruning from the back drops the last and stops at the
    // live one, so the expired first entry stays and 2 are left.
    core::liveness_list_t small;
    auto keep = std::make_shared<int>(0);
    small.add(std::make_shared<int>(1));
    small.add(keep);
    small.add(std::make_shared<int>(2));
    small.prune();
    EXPECT_EQ(small.entries.size(), 2u) << "below the threshold only the back is pruned";
}

TEST(BandRatioTest, EveryBandEdgeMapsAndAnswersByLevel) {
    struct row_t {
        double in;
        double out;
        int min_level;  // the result is level >= min_level; 99 = always false
    };
    // A value on an edge belongs to the lower band: 0.15 gives 0.175, while the next double above
    // it starts the second band at about 0.149. The output thus steps back at an edge, and 1.0
    // comes out as 1.001, slightly above 1.
    const row_t rows[] = {
        {0.0, 0.0, 1},
        {0.15, 0.175, 1},
        {0.15000000000000002, 0.149 + 0.17600000000000002 * (0.15000000000000002 - 0.15) / 0.15, 2},
        {0.3, 0.149 + 0.17600000000000002 * (0.3 - 0.15) / 0.15, 2},
        {0.45, 0.299 + 0.17600000000000005 * (0.45 - 0.3) / 0.15000000000000002, 99},
        {0.5, 0.5, 3},
        {0.55, 0.525, 99},
        {0.7, 0.6749999999999999, 2},
        {0.85, 0.825, 1},
        {1.0, 0.825 + 0.17599999999999993 * (1.0 - 0.85) / 0.15000000000000002, 1},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.in);
        for (int level = 0; level <= 3; ++level) {
            // The ratio is rewritten in place, so each level needs a fresh copy. The level decides
            // only the answer, not the mapped value.
            double value = row.in;
            EXPECT_EQ(core::band_ratio(value, level), level >= row.min_level);
            EXPECT_NEAR(value, row.out, 1e-15);
        }
    }
    double exact = 0.15;
    core::band_ratio(exact, 1);
    // Compared exactly, unlike the rows above, which pins the order of dividing first and then
    // multiplying.
    EXPECT_EQ(exact, 0.15 / 0.15 * 0.175);
}

class CursorManagerTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        scene = pre_shared::make<core::core_t>();
    }
    // One frame in the order the manager relies on: the input is polled, the scene's pointer takes
    // it over, and the manager decides last. An update that is not for the top does nothing, and
    // one that is not advancing shows the cursor.
    void step() {
        advance_info_t info;
        info.is_top = true;
        info.advancing = true;
        input.poll();
        scene->pointer().update();
        core::cursor_manager().update(info);
    }
    std::shared_ptr<core::core_t> scene;
};

TEST_F(CursorManagerTest, AShapeZeroRequestDroppedAtRestKeepsStateZeroUntilThePointerMoves) {
    // Start without a registry, as when requests took over a free cursor.
    step();  // the core's refresh recorded the rest position: state 0
    // A jump far from the rest position ends the rest. The first update unsets it and the second
    // deletes the registry.
    shell.cursor = {300.5, 300.5, true};
    step();
    step();  // unset, then deleted
    ASSERT_FALSE(core::cursor_manager().has_registry());
    shell.cursor_states.clear();

    auto request = core::core_t::push_cursor(0);
    step();
    EXPECT_EQ(core::cursor_manager().applied_state(), 0);
    // The withdrawn request leaves the cursor resting at this spot, so state 0 outlasts the
    // request.
    request.reset();
    step();
    EXPECT_EQ(core::cursor_manager().applied_state(), 0);
    shell.cursor = {302.5, 302.5, true};  // 2.8 px: still resting
    step();
    EXPECT_EQ(core::cursor_manager().applied_state(), 0);
    // The distance counts from where the request was dropped: 4 across and 2 down from there is
    // about 4.5, although this frame moved only 2.
    shell.cursor = {304.5, 302.5, true};  // 4.5 px
    step();
    EXPECT_EQ(core::cursor_manager().applied_state(), 1);
    EXPECT_TRUE(core::cursor_manager().has_registry());
    // The registry outlives the change to state 1 by one update, and its removal leaves the state
    // alone.
    step();
    EXPECT_FALSE(core::cursor_manager().has_registry());
    EXPECT_EQ(core::cursor_manager().applied_state(), 1);
}

TEST_F(CursorManagerTest, AShapedRequestAppliesItsShapeAndDroppingItFreesTheCursor) {
    step();
    shell.cursor = {300.5, 300.5, true};
    step();
    step();
    ASSERT_FALSE(core::cursor_manager().has_registry());
    shell.cursor_states.clear();

    auto request = core::core_t::push_cursor(2);
    step();
    EXPECT_EQ(shell.cursor_states, std::vector<int>{2});
    // Unlike a shape 0 request, this one leaves no rest behind: a single update removes the
    // registry and applies state 1 without any movement.
    request.reset();
    step();
    EXPECT_FALSE(core::cursor_manager().has_registry());
    EXPECT_EQ(shell.cursor_states, (std::vector<int>{2, 1}));
}

TEST_F(CursorManagerTest, StateZeroIsPrecededByFourAndAFrameNotAdvancingShowsTheCursor) {
    step();
    EXPECT_EQ(shell.cursor_states, (std::vector<int>{4, 0})) << "resting pointer at start";
    // Advancing is left at its default here, so the frame counts as the top one but as held.
    advance_info_t held;
    held.is_top = true;
    core::cursor_manager().update(held);
    EXPECT_EQ(shell.cursor_states.back(), 1);
    advance_info_t below;  // not the top: nothing happens
    core::cursor_manager().update(below);
    // The states so far are 4, 0 and 1; an update for a frame below the top must not add a fourth.
    EXPECT_EQ(shell.cursor_states.size(), 3u);
}

TEST_F(CursorManagerTest, KeyModeKeepsThePointerOutOfUseUntilItMovesOrKeyModeIsLeft) {
    core::cursor_manager_t& manager = core::cursor_manager();
    shell.cursor = {300.5, 300.5, true};
    step();
    shell.cursor = {340.5, 300.5, true};
    step();
    step();  // the scene's rest position unset, then deleted
    ASSERT_TRUE(manager.pointer_in_use());

    // Keys in use: the pointer rests, hidden, until it moves 4 pixels.
    manager.enter_key_mode();
    EXPECT_FALSE(manager.pointer_in_use());
    shell.cursor = {343.5, 300.5, true};  // 3 px
    step();
    EXPECT_FALSE(manager.pointer_in_use());
    EXPECT_EQ(manager.applied_state(), 0);
    // Four pixels exactly are enough, counted from 340.5, where the keys took over, and not from
    // the last frame.
    shell.cursor = {344.5, 300.5, true};  // 4 px from where keys took over
    step();
    EXPECT_TRUE(manager.pointer_in_use());
    EXPECT_EQ(manager.applied_state(), 1);

    // Left by the pointer's own use: in use at once, the registry gone at
    // the next update.
    manager.enter_key_mode();
    ASSERT_FALSE(manager.pointer_in_use());
    // Takes effect before any update, whereas the registry needs the following step to go.
    manager.leave_key_mode();
    EXPECT_TRUE(manager.pointer_in_use());
    step();
    EXPECT_FALSE(manager.has_registry());
    EXPECT_EQ(manager.applied_state(), 1);

    // Entered while a cursor request lives: out of use until the pointer
    // moves once the request went.
    auto request = core::core_t::push_cursor(3);
    manager.enter_key_mode();
    step();
    EXPECT_FALSE(manager.pointer_in_use());
    // Dropping the request is not enough to bring the pointer back, as key mode was entered
    // meanwhile; the move of 16 pixels below is.
    request.reset();
    step();
    EXPECT_FALSE(manager.pointer_in_use());
    shell.cursor = {360.5, 300.5, true};
    step();
    EXPECT_TRUE(manager.pointer_in_use());
}

TEST_F(CursorManagerTest, PositionComesFromTheTopmostLiveCore) {
    shell.cursor = {110.5, 70.5, true};
    // The corner at 100, 50 is subtracted and the fraction dropped: 110.5 gives 10 and 70.5 gives
    // 20.
    shell.area = {100, 50, 740, 410, 1280, 720};
    auto second = pre_shared::make<core::core_t>();
    EXPECT_EQ(core::cursor_manager().position().x, 10.0) << "from the game area's corner";
    EXPECT_EQ(core::cursor_manager().position().y, 20.0);
    second.reset();
    // With both cores gone no game area applies, so the raw position comes back with its fraction.
    scene.reset();
    EXPECT_EQ(core::cursor_manager().position().x, 110.5) << "system pointer without a core";
}

}  // namespace
}  // namespace vessik::testing
