// The upper-cut pillar in the running program, off-screen: the sample
// title's effect test starts effect 43 beside the player, and its tubes and
// streaks rise from the point where the camera projects it.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/hits/upper_pillar.h"
#include "effect/toolkit/effect_model.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFortyThreeRaisesAnUpperCutPillarBesideThePlayer) {
    RunEffectTest(0, "", [&](double& at) {
        // The script's own effects, its own pillar behind the player among
        // them, are cleared first, so that the one pillar is this one.
        ClearAllEffects();
        RunFrameAt(at += 1.0 / 30);
        // Ten units to the player's left over the water, twice the normal
        // size: on the right the scene's trap circle glows on the floor,
        // and the pillar's light would add little to its white.
        ASSERT_TRUE(StartEffect(43, "-10, 0, 0, 2, false")) << LogText();
        const efEffect::CUpper* pillar = FindEffect<efEffect::CUpper>();
        ASSERT_NE(pillar, nullptr);
        EXPECT_EQ(pillar->colour, 0xc8643296u);
        const std::array<float, 3> point = pillar->position;

        // A tube every 0.05 s, each fading in over its first 0.06 s while it
        // sinks from 8 units tall: by 0.2 s three stand around the point,
        // the streaks flying up through them. The pillar ends at 0.3 s.
        app::captured_picture_t shown;
        for (int frame = 0;
             frame < 30 && FindEffect<efEffect::CUpper>() == pillar && pillar->time < 0.2; ++frame)
            shown = FrameAt(at += 1.0 / 30);
        ASSERT_EQ(FindEffect<efEffect::CUpper>(), pillar) << "the pillar still stands";
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                      "effect_43_upper_pillar.png");
        int tubes = 0;
        for (CEffect* effect : g_effects)
            if (auto* model = dynamic_cast<CEffectModel*>(effect))
                tubes += model->position == point;
        EXPECT_GE(tubes, 3) << "the pillar's tubes stand";

        // The same frame without the effects: what the pillar drew changes
        // above its point and not far beside it.
        const float above[3] = {point[0], point[1] + 3, point[2]};
        const float aside[3] = {point[0] + 20, point[1] + 20, point[2]};
        const gpu::Vector3 asideAt = OnScreen(aside);
        EXPECT_TRUE(asideAt.x > 20 && asideAt.x < float(shown.width - 20) && asideAt.y > 20 &&
                    asideAt.y < float(shown.height - 20))
            << "the square far beside it lies in the picture: " << asideAt.x << ", " << asideAt.y;
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(above), 20), 800)
            << "the tubes above the point";
        EXPECT_LT(ChangedAround(shown, bare, asideAt, 20), 20)
            << "far beside the pillar nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
