// The ice needle row in the running program, off-screen: the sample title's
// effect test raises a row of needles at scale 10 by itself, and a row
// started by number beside the player shows its crystals standing over the
// floor where the camera projects them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/ice_wind_stone/ice_needle_row.h"
#include "effect/toolkit/effect_model.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

// The crystal models standing on `foot`.
std::vector<CEffectModel*> CrystalsAt(const std::array<float, 3>& foot) {
    std::vector<CEffectModel*> out;
    for (CEffect* effect : g_effects)
        if (auto* model = dynamic_cast<CEffectModel*>(effect))
            if (std::hypot(model->position[0] - foot[0], model->position[1] - foot[1],
                           model->position[2] - foot[2]) < 1e-3f)
                out.push_back(model);
    return out;
}

TEST_F(EffectTestRunTest, EffectOneNinetyRaisesARowOfIceNeedlesBesideThePlayer) {
    RunEffectTest(0, "", [&](double& at) {
        {
            const efEffect::CIceNeedle2* sample = FindEffect<efEffect::CIceNeedle2>();
            ASSERT_NE(sample, nullptr) << "the sample's own row, started with the scene";
            EXPECT_EQ(sample->count, 2u) << "scale 10: one needle per five";
            EXPECT_FLOAT_EQ(sample->size, 4);
        }
        // Past the sample's cut-in, which crosses the whole picture.
        for (int i = 0; i < 45; ++i) RunFrameAt(at += 1.0 / 30);
        EXPECT_EQ(CountEffects<efEffect::CIceNeedle2>(), 0) << "the sample's row has ended";

        // Sixteen units to the player's left and fourteen towards the camera,
        // along +z (the test sends no bearing).
        ASSERT_TRUE(StartEffect(190, "-16, 0, -14, 10, false")) << LogText();
        const efEffect::CIceNeedle2* row = FindEffect<efEffect::CIceNeedle2>();
        ASSERT_NE(row, nullptr);
        const std::array<float, 3> foot = row->position;

        // A needle every 0.05 s reaching its height within a quarter of its
        // half-second life: by the sixth frame of 1/30 s both stand.
        const app::captured_picture_t shown = ShowFrames(at, 6, "effect_190_ice_needle_row.png");
        // Needle g stands 1.5 x 4 x g along the row, 0.3 above the floor.
        const std::array<std::array<float, 3>, 2> feet{
            std::array<float, 3>{foot[0], foot[1] + 0.3f, foot[2]},
            std::array<float, 3>{foot[0], foot[1] + 0.3f, foot[2] + 6}};
        std::vector<CEffectModel*> crystals;
        for (const auto& f : feet) {
            const std::vector<CEffectModel*> two = CrystalsAt(f);
            EXPECT_EQ(two.size(), 2u) << "two crystals per needle";
            crystals.insert(crystals.end(), two.begin(), two.end());
        }

        // The same frame without the crystals alone: they changed the
        // picture half way up each needle.
        for (CEffectModel* crystal : crystals) delete crystal;
        const app::captured_picture_t bare = FrameAt(at);
        for (const auto& f : feet) {
            const float middle[3] = {f[0], f[1] + 6, f[2]};
            EXPECT_GT(ChangedAround(shown, bare, OnScreen(middle), 15), 100)
                << "a needle " << f[2] - foot[2] << " along the row";
        }
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
