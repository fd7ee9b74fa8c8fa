// The curse rain drawn on the OpenGL back end off-screen. Its streaks are
// black, so they show only against a light picture: the test clears to
// white and looks for dark pixels. The rain makes no drop in its first
// update, and a streak starts as a line of no height, so the picture is
// drawn two updates after the drops were made.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/random_engine.h"
#include "effect/curse_rain.h"
#include "effect/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/d3d_application.h"

namespace {

class CurseRainPixelTest : public effect_testing::EffectPixelTest {
protected:
    void SetUp() override {
        EffectPixelTest::SetUp();
        PinRandom(vessik::core::xorshift128_t::seed({9, 4, 2, 2}));
    }
    // Pixels in [x0, x1) x [y0, y1) clearly darker than the white clear.
    static int DarkIn(int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) dark += (Pixel(x, y) >> 16 & 0xFF) < 160 ? 1 : 0;
        return dark;
    }
};

// The rain's disc (radius 22) lies on a floor 6 units below the eye round
// depth 30: the floor line runs from row 36 (far edge, depth 52) to the
// bottom. 0.2 s of rain makes 70 drops; after 0.2 s more their streaks
// reach at most some 9.6 units along their fall, which keeps them below row
// 19 everywhere.
TEST_F(CurseRainPixelTest, DarkStreaksFallOverTheDiscAndNothingShowsHighAboveIt) {
    const float centre[3] = {0, -6, 30};
    auto* rain = new efEffect::CCurseRain(centre, 3);
    UpdateAllEffects(0);
    UpdateAllEffects(0.2);
    ASSERT_EQ(rain->count, 70);
    delete rain;  // no further drops
    UpdateAllEffects(0.2);

    gpu::Device* device = d3d_app->device;
    device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFFFFFFFFu, 1.0f, 0);
    device->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    device->BeginScene();
    DrawEffectPass(2, 0xFFFFFFFFu);
    device->EndScene();

    EXPECT_GT(DarkIn(0, 19, 32, kSize), 20) << "streaks over the disc's left half";
    EXPECT_GT(DarkIn(32, 19, kSize, kSize), 20) << "streaks over its right half";
    EXPECT_EQ(DarkIn(0, 0, kSize, 12), 0) << "nothing high above the floor";
}

}  // namespace
