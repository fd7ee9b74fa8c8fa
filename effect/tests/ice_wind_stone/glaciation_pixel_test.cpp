// A glaciation's spikes drawn on the OpenGL back end off-screen: each shows
// along its direction from the point, and its faded lower half does not.
#include <gtest/gtest.h>

#include <vector>

#include "effect/ice_wind_stone/glaciation.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"

namespace {

class GlaciationPixelTest : public effect_testing::EffectPixelTest {
protected:
    // Brighter than the faint glow that a nearly transparent face leaves.
    static bool Lit(std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) > 0x10 || ((pixel >> 8) & 0xFF) > 0x10 ||
               (pixel & 0xFF) > 0x10;
    }
    // Draws every spike grown to its full length, blended by its alpha as
    // the effect passes draw them.
    static void DrawGrownSpikes() {
        gpu::Device* device = d3d_app->device;
        device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
        device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
        UpdateEffectCamera();
        device->BeginScene();
        for (CEffect* effect : std::vector<CEffect*>(g_effects)) {
            auto* spike = dynamic_cast<CEffectModel*>(effect);
            if (spike == nullptr) continue;
            spike->time = 0.5 * spike->life;  // past its growth
            spike->Update(0);
            spike->zEnable = 0;
            spike->Draw();
        }
        device->EndScene();
    }
};

TEST_F(GlaciationPixelTest, TheUprightSpikeShowsAboveThePointOnly) {
    const float at[3] = {0, -4, 10};
    new efEffect::CGlaciation(at, 0.5f, 1.0, 0);  // upright spike 12 long
    UpdateAllEffects(0);
    UpdateAllEffects(0.015);  // spike 0 only
    DrawGrownSpikes();
    // 3.2 pixels a unit at depth 10, the point at row 32 + 4 x 3.2.
    EXPECT_TRUE(Lit(Pixel(32, 38))) << "y = -2, above the point";
    EXPECT_TRUE(Lit(Pixel(32, 32))) << "y = 0";
    EXPECT_EQ(Pixel(32, 4), 0u) << "y = 8.75, past the tip";
    EXPECT_FALSE(Lit(Pixel(32, 60))) << "y = -8.75, the faded lower half";
    EXPECT_EQ(Pixel(50, 32), 0u) << "beside the spike";
}

TEST_F(GlaciationPixelTest, TheLastSpikeLiesFlatTowardsItsBearing) {
    const float at[3] = {0, -4, 10};
    new efEffect::CGlaciation(at, 0.25f, 1.0, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.255);  // all 25
    // Keep only the last spike: flat at 320 degrees, 3 long, its tip at
    // (2.3, -4, 8.1) and its middle at (1.15, -4, 9.0).
    std::vector<CEffectModel*> spikes;
    for (CEffect* effect : g_effects)
        if (auto* spike = dynamic_cast<CEffectModel*>(effect)) spikes.push_back(spike);
    ASSERT_EQ(spikes.size(), 25u);
    for (std::size_t i = 0; i + 1 < spikes.size(); ++i) delete spikes[i];
    DrawGrownSpikes();
    EXPECT_TRUE(Lit(Pixel(36, 46))) << "the middle, right of and below the centre";
    EXPECT_FALSE(Lit(Pixel(29, 44))) << "the mirrored lower half is faded";
    EXPECT_EQ(Pixel(32, 20), 0u) << "above the point";
}

}  // namespace
