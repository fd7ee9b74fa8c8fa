// The resonance in the running program, off-screen: the sample title's
// effect test starts effect 585 beside the player and its coloured floor
// rings and tubes spread around the point in the game picture.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/hits/resonance.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFiveEightyFiveSpreadsResonanceRingsBesideThePlayer) {
    // Ten units to the player's right, on the floor, at scale 3.
    RunEffectTest(585, "10, 0, 0, 3, false", [&](double& at) {
        const efEffect::CResonance* resonance = FindEffect<efEffect::CResonance>();
        ASSERT_NE(resonance, nullptr);
        const std::array<float, 3> point = resonance->position;

        // The first frame is the effect's first update at dt = 0; a wave every
        // 0.09 s after it: by 0.33 s three rings and tubes spread.
        const app::captured_picture_t shown = ShowFrames(at, 11, "effect_585_resonance.png");
        int tubes = 0;  // the waves' own tubes: life 0.4 s, standing on the point
        for (CEffect* effect : g_effects)
            if (const auto* model = dynamic_cast<const CEffectModel*>(effect))
                tubes += model->life == 0.4 && model->param.position == point;
        EXPECT_GE(tubes, 3) << "a tube every 0.09 s";

        const float above[3] = {point[0], point[1] + 1, point[2]};
        const float aside[3] = {point[0] - 40, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(above), 30), 100)
            << "the rings and tubes around the point";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the waves nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
