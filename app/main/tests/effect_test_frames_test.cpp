// The effect test in the running program, off-screen: the sample title's
// "effect test" button opens the walk-around scene over the sample field
// with the player and the sample effects, the keys walk the player, and a
// right click hands the top back to the script, which opens the title again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "field/field_object.h"
#include "field/figure_objects.h"
#include "graphics/device/d3d_application.h"
#include "graphics/field/field_map.h"
#include "graphics/field/field_model.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"
#include "platform/win/window_keys.h"
#include "scenario/layers/scenario_layers.h"
#include "script/script_variables.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, TheTitlesEffectTestShowsThePlayerAndTheSampleEffectsThenWalksAndLeaves) {
    RunEffectTest(0, "", [&](double& at) {
        EXPECT_TRUE(Logged("efftest: created true")) << LogText();
        ombrel::CEffTest* scene = ombrel::EffTestScene();
        const ombrel::ObjectPtr player = scene->player.lock();
        ASSERT_TRUE(player);
        ASSERT_TRUE(scene->collision) << "the sample field's floor is loaded";
        const float start[3] = {player->GetPosition()[0], player->GetPosition()[1],
                                player->GetPosition()[2]};

        app::captured_picture_t shown;
        shown = FramesAt(at, 3, 1.0 / 30);
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                      "effect_test.png");
        {
            SCOPED_TRACE("the player stands in the middle of the field, the effects beside it");
            // The same frame again (no time passes) without the effects,
            // then without the player too: what each one drew is what
            // changes.
            const float body[3] = {start[0], start[1] + 3.2f, start[2]};
            const float sparks[3] = {start[0], start[1] + 3.0f, start[2]};
            const float ball[3] = {start[0] + 14.0f, start[1] + 4.0f, start[2]};
            const gpu::Vector3 body_at = OnScreen(body), sparks_at = OnScreen(sparks),
                               ball_at = OnScreen(ball);
            EXPECT_NEAR(body_at.x, shown.width / 2.0, shown.width / 10.0);
            EXPECT_NEAR(body_at.y, shown.height / 2.0, shown.height / 10.0);
            ClearAllEffects();
            const app::captured_picture_t bare = FrameAt(at);
            player->flags &= ~ombrel::kObjectVisible;
            const app::captured_picture_t empty = FrameAt(at);
            player->flags |= ombrel::kObjectVisible;
            EXPECT_GT(ChangedAround(bare, empty, body_at, 40), 300) << "the player";
            EXPECT_GT(ChangedAround(shown, bare, sparks_at, 40), 1000) << "the sparks";
            EXPECT_GT(ChangedAround(shown, bare, ball_at, 60), 200) << "the thunder ball";
        }
        {
            SCOPED_TRACE("Up walks the player away from the camera over the floor");
            RawKey(/*make_code=*/0x48, win::kVkUp, /*released=*/false);
            for (int frame = 0; frame < 10; ++frame) RunFrameAt(at += 1.0 / 30);
            RawKey(/*make_code=*/0x48, win::kVkUp, /*released=*/true);
            RunFrameAt(at += 1.0 / 30);
            const float* now = player->GetPosition();
            EXPECT_GT(std::hypot(now[0] - start[0], now[2] - start[2]), 4.0f);
            EXPECT_FLOAT_EQ(now[0], scene->walker.position[0]) << "the walker carries it";
            EXPECT_FLOAT_EQ(now[2], scene->walker.position[2]);
        }
        {
            SCOPED_TRACE("a right click leaves the scene, and the title opens again");
            SetScriptVar("Result", 0);
            PointerTo(200, 200);
            RawButton(/*button=*/1, /*released=*/false);
            RunFrameAt(at += 1.0 / 30);
            RawButton(/*button=*/1, /*released=*/true);
            RunFrameAt(at += 1.0 / 30);
            EXPECT_TRUE(Logged("efftest: result 1")) << LogText();
            for (int frame = 0; frame < 30 && title_screen() == nullptr; ++frame)
                RunFrameAt(at += 1.0 / 30);
            EXPECT_NE(title_screen(), nullptr);
            EXPECT_EQ(ombrel::EffTestProcess(), nullptr) << "the script released the scene";
        }
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

// A script may open the scene with the sample model as the player: it
// stands in the middle, Shift with 5 plays its "CAST" once, and a capture
// keeps the scene as the layer "EffTest".
TEST_F(EffectTestRunTest, TheModelPlayerStandsAndPlaysItsCastOnShiftFive) {
    // The captured layer outlives the scene: the next test starts a program
    // of its own.
    EndProgramAfterTest();
    RunEffectTest(0, "", [&](double& at) {
        CLuaScript* host = GetScriptHost();
        ASSERT_NE(host, nullptr);
        ASSERT_EQ(luaL_dostring(host->state(),
                                "assert(EFFTEST_Create('map\\\\sample', 'chara\\\\mage')) "
                                "assert(EFFTEST_Begin())"),
                  0)
            << lua_tostring(host->state(), -1);
        ombrel::CEffTest* scene = ombrel::EffTestScene();
        ASSERT_NE(scene, nullptr);
        const ombrel::ObjectPtr player = scene->player.lock();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->kind, ombrel::kKindModel);
        ClearAllEffects();
        const app::captured_picture_t shown = FrameAt(at += 1.0 / 30);
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                      "effect_test_model.png");
        // The field draws the model with its other models: left out once.
        std::uint32_t& model_flags =
            static_cast<ombrel::CModelObj*>(player.get())->model->model->flags;
        model_flags &= ~kModelDrawn;
        const app::captured_picture_t empty = FrameAt(at);
        model_flags |= kModelDrawn;
        const float* feet = player->GetPosition();
        const float body[3] = {feet[0], feet[1] + 3.0f, feet[2]};
        EXPECT_GT(ChangedAround(shown, empty, OnScreen(body), 40), 300) << "the model is drawn";

        RawKey(/*make_code=*/0x2A, win::kVkShift, /*released=*/false);
        RawKey(/*make_code=*/0x06, '5', /*released=*/false);
        RunFrameAt(at += 1.0 / 30);
        RawKey(/*make_code=*/0x06, '5', /*released=*/true);
        RawKey(/*make_code=*/0x2A, win::kVkShift, /*released=*/true);
        RunFrameAt(at += 1.0 / 30);
        EXPECT_TRUE(Logged("Animation : CAST : 1.000000")) << LogText();
        EXPECT_GT(scene->motion_time_left, 0.0);

        EXPECT_EQ(FindLayer("EffTest"), nullptr);
        ASSERT_EQ(luaL_dostring(host->state(), "EFFTEST_Capture()"), 0);
        EXPECT_NE(FindLayer("EffTest"), nullptr) << "the capture is the layer \"EffTest\"";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
