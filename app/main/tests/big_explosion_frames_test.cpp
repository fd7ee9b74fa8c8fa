// The big explosion in the running program, off-screen: the sample title's
// effect test starts effect 264 behind the player on the left as it opens,
// and its domes and bands show in the game picture where the camera
// projects them.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/fire/big_explosion.h"
#include "effect/toolkit/effect_model.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, TheEffectTestOpensWithAnExplosionBehindThePlayer) {
    RunEffectTest(0, "", [&](double& at) {
        const efEffect::CExplosion* explosion = FindEffect<efEffect::CExplosion>();
        ASSERT_NE(explosion, nullptr) << "the scene's script started effect 264" << LogText();
        EXPECT_EQ(explosion->palette, 1);
        EXPECT_EQ(explosion->size, 3);
        EXPECT_EQ(explosion->waveAlpha, 1);
        const std::array<float, 3> centre = explosion->position;

        // Its domes have grown for a third of a second.
        const app::captured_picture_t shown = ShowFrames(at, 10, "effect_264_explosion.png");
        int pieces = 0;
        for (CEffect* effect : g_effects)
            if (auto* model = dynamic_cast<CEffectModel*>(effect))
                pieces += model->position == centre;
        EXPECT_EQ(pieces, 6 + 3 + 1) << "six domes, three bands and the wave";
        EXPECT_FALSE(Logged("File not found.")) << LogText();

        // The same frame without the effects: what the explosion drew changes.
        const float dome[3] = {centre[0], centre[1] + 1.5f, centre[2]};
        const float aside[3] = {centre[0] + 40, centre[1] + 30, centre[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(dome), 12), 150) << "the domes";
        // Far beside it, at most one of its long thin rays crosses the
        // square, where a dome would fill all of its 576 pixels.
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 12), 80) << "far beside it";
    });
}

}  // namespace
