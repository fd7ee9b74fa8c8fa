// A strong healing (effect 22) drawn on the OpenGL back end off-screen: its
// spiral shows inside the projected column and nowhere beside it, and the
// burst's star flash lights the column's middle.
#include <gtest/gtest.h>

#include <bit>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/device/d3d_application.h"

namespace {

class HealingPixelTest : public effect_testing::EffectPixelTest {
protected:
    void SetUp() override {
        EffectPixelTest::SetUp();
        PinRandom(vessik::core::xorshift128_t::seed({2, 2, 5, 20}));
    }
    static bool Lit(std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) > 0x10 || ((pixel >> 8) & 0xFF) > 0x10 ||
               (pixel & 0xFF) > 0x10;
    }
    static void DrawParticles() {
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u,
                               1.0f, 0);
        d3d_app->device->BeginScene();
        DrawEffectPass(5, 0xFFFFFFFFu);
        d3d_app->device->EndScene();
    }
    // Lit pixels in the columns [x0, x1] and rows [y0, y1].
    static int LitIn(int x0, int x1, int y0, int y1) {
        int lit = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) lit += Lit(Pixel(x, y)) ? 1 : 0;
        return lit;
    }
};

TEST_F(HealingPixelTest, TheSpiralShowsInItsColumnAndTheBurstLightsItsMiddle) {
    // The foot 2 below the view's centre at depth 10, the column 4 high
    // with radius 1: 3.2 pixels a unit, so the column spans columns 29 to
    // 35 and rows 26 to 38 on the screen.
    const float foot[3] = {0, -2, 10};
    EffectRequest request = MakeEffectRequest(22, foot, 1, nullptr);
    request.value = std::bit_cast<std::uint32_t>(4.0f);
    CreateEffectById(request);
    UpdateAllEffects(0);
    constexpr double kFrame = 1.0 / 64;
    for (int frame = 0; frame < 28; ++frame) UpdateAllEffects(kFrame);  // before 7/15 s
    DrawParticles();
    // Sparkles of up to one unit around the spiral, sunk up to 2 units.
    EXPECT_GT(LitIn(26, 38, 26, 45), 40) << "the spiral around the column";
    EXPECT_EQ(LitIn(0, 21, 0, 63), 0) << "left of the column";
    EXPECT_EQ(LitIn(43, 63, 0, 63), 0) << "right of the column";
    EXPECT_EQ(LitIn(0, 63, 0, 18), 0) << "above the column's top";

    for (int frame = 0; frame < 2; ++frame) UpdateAllEffects(kFrame);  // the burst
    for (int frame = 0; frame < 8; ++frame) UpdateAllEffects(kFrame);  // the flash swells
    DrawParticles();
    EXPECT_TRUE(Lit(Pixel(32, 32))) << "the star flash at the column's middle";
    EXPECT_GT(LitIn(16, 48, 16, 48), LitIn(0, 63, 0, 63) / 2) << "most light near the column";
}

}  // namespace
