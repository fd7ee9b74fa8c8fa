// The layer command player: eased moves, waiting commands and their
// left-over time, skipping, shakes, rewinds, removal and the priority order.
#include "scenario/layers/layer_player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/elapsed_clock.h"
#include "core/random_engine.h"
#include "graphics/sprites/layer.h"
#include "scenario/layers/layer_command.h"
#include "scenario/layers/scenario_layers.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_replay.h"
#include "scenario/player/system_flags.h"
#include "scenario/tests/log_capture.h"
#include "script/script_hooks.h"

namespace {

namespace kind = layer_command_kind;

// Plays command lists on layers and reads the result from their position, colour and rotation. A
// test adds layers to the shared scenario list, gives them commands, and then calls AdvanceLayers
// with the seconds of each frame. An eased or timed command only starts on its first run, which is
// why many tests begin with a frame of 0 seconds. Layers, flags and the random state are global,
// so TearDown puts them back; the random state is saved because the shake test seeds it.
class LayerPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { saved_random_ = vessik::core::global_random_state(); }
    void TearDown() override {
        RemoveLayers(nullptr);
        command_duration_total() = 0;
        reset_scenario_host_for_testing();
        reset_system_flags_for_testing();
        vessik::core::global_random_state() = saved_random_;
    }
    // Position and home start out equal, so a later difference comes from a command. The reference
    // returned is to the separately allocated layer and not to its list entry, so it outlives
    // further additions to the list.
    static CLayer& AddLayer(const char* name, std::int32_t priority, float x) {
        scenario_layer_t& entry = scenario_layers().emplace_back();
        entry.name = name;
        entry.priority = priority;
        entry.layer = new CLayer();
        entry.layer->position[0] = entry.layer->home_position[0] = x;
        return *entry.layer;
    }
    // Takes the list by value, so a test can go on changing its own vector without touching a
    // layer's commands.
    static void Give(CLayer& layer, std::vector<layer_command_t> commands) {
        SetLayerCommands(&layer, commands, /*mode=*/0);
    }

    vessik::core::xorshift128_t saved_random_;
};

TEST_F(LayerPlayerTest, OneSecondMoveIsHalfWayOrAThirdAtHalfASecond) {
    // The move goes from x 0 to 100 in one second. At 0.5 seconds, ease 0 stands at 50 and ease 1
    // at a third of the way, 33.3.
    for (const auto& [ease, expected] : {std::pair{0, 50.0f}, std::pair{1, 100.0f / 3}}) {
        CLayer& layer = AddLayer("bg", 0, 0);
        Give(layer, {MakeEasedTweenCommand(kind::kMove, ease, 1.0, {.real = 100}, {.real = 40})});
        AdvanceLayers(0.0);  // the first run only starts the move
        AdvanceLayers(0.5);
        EXPECT_FLOAT_EQ(layer.position[0], expected) << "ease " << ease;
        EXPECT_EQ(layer.home_position[0], layer.position[0]) << "a move also moves home";
        EXPECT_NE(layer.flags & D3DPlane::kTransformPending, 0u);
        // The total is now 1.1 seconds, past the end, and the position must be exactly 100 with no
        // overshoot.
        AdvanceLayers(0.6);
        EXPECT_EQ(layer.position[0], 100);
        EXPECT_TRUE(layer.commands.empty()) << "a list with nothing active is emptied";
        RemoveLayers(nullptr);
    }
}

TEST_F(LayerPlayerTest, WaitingCommandHoldsTheNextWhichGetsTheLeftOverTime) {
    CLayer& layer = AddLayer("bg", 0, 0);
    // The turn does not wait, but it still stands behind the waiting move. Once the move ends,
    // turn and fade start together.
    Give(layer, {
                    MakeTweenCommand(kind::kMove, {.real = 100}, 1.0),     // waits
                    MakeTweenCommand(kind::kRotate, {.real = 90}, -10.0),  // does not wait
                    MakeTweenCommand(kind::kAlpha, {.integer = 0}, 1.0),   // waits
                });
    AdvanceLayers(0.0);
    AdvanceLayers(0.6);
    EXPECT_EQ(layer.colour >> 24, 255u) << "the fade waits for the move";
    EXPECT_EQ(layer.rotation, 0.0f) << "so does the turn";
    AdvanceLayers(0.6);  // the move ends with 0.2 s to spare, which starts the fade
    EXPECT_EQ(layer.position[0], 100);
    // The first run of the fade only starts it, so the alpha is still 255 although the 0.2 seconds
    // are kept.
    EXPECT_EQ(layer.colour >> 24, 255u);
    AdvanceLayers(0.3);  // 0.2 + 0.3 of the fade's second
    // Half of the way from 255 to 0 is 127.5, which is cut to 127.
    EXPECT_EQ(layer.colour >> 24, 127u);
    EXPECT_GT(layer.rotation, 0.0f) << "the turn runs beside the fade";
}

TEST_F(LayerPlayerTest, SkippingEndsAFiveSecondFadeAtOnce) {
    CLayer& layer = AddLayer("FADE", 199, 0);
    Give(layer, {MakeTweenCommand(kind::kAlpha, {.integer = 0}, 5.0),
                 MakeTweenCommand(kind::kRemove, {.integer = 0}, 0.0)});
    AdvanceLayers(0.0);
    AdvanceLayers(0.1);
    // 0.1 of 5 seconds is 2 percent, so the alpha is still near 250.
    EXPECT_GT(layer.colour >> 24, 200u);
    scenario_frame_state().skipping = true;
    // With skipping on, one short frame must end the fade and go on to the removal behind it.
    AdvanceLayers(1.0 / 60);
    EXPECT_TRUE(scenario_layers().empty()) << "the fade ended and its removal ran";
}

TEST_F(LayerPlayerTest, ShakeStaysWithinWholeHundredthsAndABoundOfZeroDoesNotMove) {
    CLayer& layer = AddLayer("bg", 0, 10);
    layer.home_position[1] = layer.position[1] = 20;
    // 0.004 pixels are below one hundredth: no shake along x, where the bound
    // of the random offset is 0.
    Give(layer, {MakeTweenCommand(kind::kShake, {.real = 0.004f}, 0.0)});
    // The constructor was given only the x amplitude, so the y amplitude is written into the
    // command that the layer already holds.
    layer.commands.back().b.real = 0.5f;
    // A fixed seed gives the same offsets on each run.
    vessik::core::global_random_state() = vessik::core::xorshift128_t::seed({1, 2, 3, 4});
    bool moved = false;
    for (int frame = 0; frame < 60; ++frame) {
        AdvanceLayers(1.0 / 60);
        EXPECT_EQ(layer.position[0], 10.0f);
        const float offset = layer.position[1] - 20;
        EXPECT_LT(std::fabs(offset), 0.5f);
        // The offset times 100 must be a whole number; the tolerance allows for float rounding.
        EXPECT_NEAR(offset * 100, std::round(offset * 100), 1e-3);
        // Without this, a shake that stayed still would pass the checks above.
        moved = moved || offset != 0;
    }
    EXPECT_TRUE(moved);
    Give(layer, {MakeTweenCommand(kind::kShake, {.real = 0}, 0.0)});
    AdvanceLayers(1.0 / 60);
    EXPECT_EQ(layer.position[1], 20.0f) << "a shake to 0 returns home";
    Give(layer, {MakeTweenCommand(kind::kShake, {.real = 1e30f}, 0.0)});
    AdvanceLayers(0.0);
    AdvanceLayers(1.0 / 60);
    // 2^31 hundredths are about 2.15e7 pixels, which lies just within this bound.
    EXPECT_LT(std::fabs(layer.position[0] - 10), 2.2e7f) << "a huge amplitude stays in range";
}

TEST_F(LayerPlayerTest, RewindRestartsAfterItsLabelAndLogsAMissingOne) {
    CLayer& layer = AddLayer("bg", 0, 0);
    std::vector<layer_command_t> loop = {
        MakeTweenCommand(kind::kMoveBy, {.real = 5}, 0.0),
        MakeTweenCommand(kind::kLabel, {.integer = 0}, 0.0),
        MakeTweenCommand(kind::kMoveBy, {.real = 10}, 0.0),
        MakeTweenCommand(kind::kRewind, {.integer = 0}, 0.0),
    };
    loop[1].name = loop[3].name = "top";
    Give(layer, loop);
    for (int frame = 0; frame < 3; ++frame) AdvanceLayers(0.1);
    // One frame runs the list up to the rewind, and the next goes on behind the label: 5 + 3 * 10
    // = 35.
    EXPECT_EQ(layer.position[0], 35) << "the command before the label ran once";

    LogCapture log;
    CLayer& other = AddLayer("other", 0, 0);
    loop[3].name = "gone";
    Give(other, loop);
    for (int frame = 0; frame < 2; ++frame) AdvanceLayers(0.1);
    // Each of the two frames runs both moves: 2 * (5 + 10) = 30.
    EXPECT_EQ(other.position[0], 30) << "without the label the whole list restarts";
    EXPECT_NE(log.text().find("rewind error. is not found label [gone]"), std::string::npos);
}

TEST_F(LayerPlayerTest, LayersOrderByPriorityThenRightFirstAndFadeStaysOnTop) {
    AddLayer("FADE", 199, 0);
    // left and right share priority 110, so x decides, the larger one first: 900 comes before 100.
    AddLayer("left", 110, 100);
    AddLayer("right", 110, 900);
    // This entry is given no layer, so advancing and sorting must cope without one.
    scenario_layers().emplace_back().name = "sprite";
    scenario_layers().back().priority = 120;
    AddLayer("bg", 0, 640);
    CLayer& late = AddLayer("late", 150, 0);
    // The layer starts at 150, and its command lowers it to 5. The commands must therefore run
    // before the sort, which then puts it right behind bg at 0.
    Give(late, {MakeTweenCommand(kind::kPriority, {.integer = 5}, 0.0)});
    AdvanceLayers(0.0);
    SortLayersByPriority();
    std::vector<std::string> names;
    for (const scenario_layer_t& entry : scenario_layers()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"bg", "late", "right", "left", "sprite", "FADE"}));
}

TEST_F(LayerPlayerTest, ReplayPlaysTheLayersOn) {
    AddLayer("FADE", 199, 0);
    Give(*FindLayer("FADE"), {MakeTweenCommand(kind::kAlpha, {.integer = 0}, 0.25),
                              MakeTweenCommand(kind::kRemove, {.integer = 0}, 0.0)});
    // The replay advances layers through this function and not through a frame. Four steps must
    // cover the 0.25-second fade and the removal after it.
    for (int step = 0; step < 4; ++step) scenario_replay().advance_layers(kReplayLayerStep);
    EXPECT_EQ(FindLayer("FADE"), nullptr);
}

TEST_F(LayerPlayerTest, RealTimeSceneClockReplacesTheFrameTime) {
    CLayer& layer = AddLayer("bg", 0, 0);
    Give(layer, {MakeTweenCommand(kind::kMove, {.real = 100}, 1000.0)});
    _SetSystemFlag(21, true);
    realtime_scene_clock() = elapsed_clock();
    AdvanceLayers(0.0);
    // The clock's start is moved back instead of waiting. The frame time stays 0, so any progress
    // comes from the clock: 500 of 1000 seconds put x at 50. The tolerance of 1 stands for 10
    // seconds of real time.
    realtime_scene_clock() -= 500.0;  // half of the move's time has passed
    AdvanceLayers(0.0);
    EXPECT_NEAR(layer.position[0], 50, 1);
    realtime_scene_clock() = 0;
}

}  // namespace
