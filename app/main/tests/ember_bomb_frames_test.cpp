// The ember bomb in the running program, off-screen: the sample title's
// effect test starts effect 211 behind the player; at 0.9 s it bursts into
// its fire columns, which throw up flames where the camera projects them,
// and their meteors fly.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/fire/ember_bomb.h"
#include "effect/toolkit/lightning.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectTwoHundredElevenBurstsIntoFireColumnsAndMeteors) {
    RunEffectTest(0, "", [&](double& at) {
        // The scene's own script started the bomb with the other samples.
        const efEffect::CEmberBomb* bomb = FindEffect<efEffect::CEmberBomb>();
        ASSERT_NE(bomb, nullptr) << LogText();
        EXPECT_EQ(bomb->size, 17);
        EXPECT_EQ(bomb->duration, 3);
        const std::array<float, 3> centre = bomb->position;

        // A second of frames passes the burst at 0.9 s: every column stands.
        RunFrameAt(at += 1.0 / 30);
        ShowFrames(at, 30, "effect_211_burst.png");
        EXPECT_EQ(FindEffect<efEffect::CEmberBomb>(), nullptr) << "the bomb ended at its burst";
        EXPECT_EQ(CountEffects<efEffect::CEmberBombFire>(), 33);

        // By 2.4 s the first columns have launched their meteors.
        const app::captured_picture_t shown = ShowFrames(at, 42, "effect_211_ember_bomb.png");
        EXPECT_GT(CountEffects<efEffect::CEmberBombMeteo>(), 0);
        EXPECT_GT(CountEffects<CEffectBeam>(), 0) << "their trails";

        // The same frame without the effects: the flames changed the picture
        // over the columns' circle.
        const float above[3] = {centre[0], centre[1] + 4, centre[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(above), 60), 400)
            << "flames and rubble over the columns";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
