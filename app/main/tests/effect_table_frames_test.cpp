// The whole effect table in the running program, off-screen: the effect
// test scene starts every number from 1 to 729 through its own script
// function, a batch at a time with a frame drawn over each batch, then the
// script makes the scene anew while the batch's effects live (the old scene
// goes with them), and the log gains no line; frames show the combo burst with its ring of motes
// (effect 7) and the magic barrier the scene keeps (effect 711).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/hits/combo_burst.h"
#include "effect/marks/trap_markers.h"
#include "field/effect_test_scene.h"
#include "scenario/player/scenario_host.h"
#include "script/lua_script.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

// Deletes the effects the scene holds (each leaves the list as it goes),
// then everything the list still holds.
void ClearSceneEffects() {
    if (ombrel::CEffTest* scene = ombrel::EffTestScene()) {
        for (const ombrel::SSceneEffect& held : scene->effects) delete held.effect;
        scene->effects.clear();
    }
    ClearAllEffects();
}

// Runs `chunk` in the script host, as the scene's script does; whether it
// ran.
bool RunScript(const char* chunk) {
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return false;
    if (luaL_dostring(host->state(), chunk) == 0) return true;
    lua_pop(host->state(), 1);
    return false;
}

TEST_F(EffectTestRunTest, TheSceneStartsEveryEffectNumberWithoutALogLine) {
    RunEffectTest(0, "", [&](double& at) {
        ClearSceneEffects();
        RunFrameAt(at += 1.0 / 30);
        const std::string before = LogText();
        constexpr int kBatch = 16;
        for (int first = 1; first <= 729; first += kBatch) {
            for (int number = first; number < std::min(first + kBatch, 730); ++number) {
                // In front of the player, with a second point further on,
                // a yaw, variant 1, value 1 and height 1.
                ASSERT_TRUE(StartEffect(number, "2, 0, -4, 1, false, 6, 0, 6, 0.5, 1, 1, 1"))
                    << number << "\n"
                    << LogText();
            }
            RunFrameAt(at += 1.0 / 30);
            RunFrameAt(at += 0.5);
            // A second creation releases the scene with the effects it holds.
            ASSERT_TRUE(
                RunScript("assert(EFFTEST_Create('map\\\\sample', 'player')) "
                          "assert(EFFTEST_Begin())"))
                << first << "\n"
                << LogText();
        }
        RunFrameAt(at += 1.0 / 30);
        ASSERT_TRUE(RunScript("EFFTEST_Release()"));
        EXPECT_EQ(ombrel::EffTestProcess(), nullptr);
        RunFrameAt(at += 1.0 / 30);
        const std::string after = LogText();
        ASSERT_EQ(after.compare(0, before.size(), before), 0);
        // Only 559's picture is missing: it takes its number, 1, from the
        // value, and the sample has no picture 1. From the sample script's
        // line on the scene's end ("efftest: result ...") on, the lines are
        // the script's own as it goes back to the title.
        std::istringstream added(after.substr(before.size()));
        for (std::string line; std::getline(added, line) && !line.starts_with("efftest: ");)
            EXPECT_NE(line.find("\\cut001."), std::string::npos) << "an unexpected line: " << line;
    });
}

TEST_F(EffectTestRunTest, EffectSevenBurstsWithItsRingOfMotesBesideThePlayer) {
    RunEffectTest(0, "", [&](double& at) {
        ClearSceneEffects();
        ASSERT_TRUE(StartEffect(7, "6, 0, -6, 3, false"));
        ASSERT_EQ(program_run::CountEffects<efEffect::CCombo>(), 2);
        const efEffect::CCombo* combo = program_run::FindEffect<efEffect::CCombo>();
        const float point[3] = {combo->position[0], combo->position[1], combo->position[2]};

        const app::captured_picture_t shown = ShowFrames(at, 4, "effect_7_combo.png");
        ClearSceneEffects();
        const app::captured_picture_t bare = FrameAt(at);
        const float above[3] = {point[0], point[1] + 1.5f, point[2]};
        const float aside[3] = {point[0] + 30, point[1] + 20, point[2]};
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(above), 40), 150)
            << "the burst and the motes rising over it";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the burst nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

TEST_F(EffectTestRunTest, EffectSevenElevenRaisesTheBarrierTheSceneKeeps) {
    RunEffectTest(0, "", [&](double& at) {
        ClearSceneEffects();
        ASSERT_TRUE(StartEffect(711, "-6, 0, -6, 3, false"));
        ombrel::CEffTest* scene = ombrel::EffTestScene();
        ASSERT_EQ(scene->effects.size(), 1u);
        auto* barrier = dynamic_cast<efEffect::CMagicBarrier*>(scene->effects[0].effect);
        ASSERT_NE(barrier, nullptr) << "the scene keeps the barrier handed back";
        EXPECT_EQ(barrier->flags & CEffect::kRegistered, 0u);
        const float point[3] = {barrier->position[0], barrier->position[1], barrier->position[2]};

        const app::captured_picture_t shown = ShowFrames(at, 12, "effect_711_barrier.png");
        ClearSceneEffects();
        const app::captured_picture_t bare = FrameAt(at);
        const float above[3] = {point[0], point[1] + 3, point[2]};
        const float aside[3] = {point[0] - 30, point[1] + 20, point[2]};
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(above), 40), 150) << "the barrier's glow";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the barrier nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
