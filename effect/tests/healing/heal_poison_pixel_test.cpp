// An area healing and a poison cloud drawn on the OpenGL back end
// off-screen: the healing's sparkles show over its disc and nowhere beside
// it, and the cloud's smoke wells up over its point, not under it.
#include <gtest/gtest.h>

#include "core/random_engine.h"
#include "effect/healing/area_healing.h"
#include "effect/spells/poison_cloud.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/device/d3d_application.h"

namespace {

class HealPoisonPixelTest : public effect_testing::EffectPixelTest {
protected:
    void SetUp() override {
        EffectPixelTest::SetUp();
        PinRandom(vessik::core::xorshift128_t::seed({23, 34, 5, 2}));
    }
    static bool Lit(std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) > 0x10 || ((pixel >> 8) & 0xFF) > 0x10 ||
               (pixel & 0xFF) > 0x10;
    }
    static void DrawLayer(std::int32_t layer) {
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u,
                               1.0f, 0);
        d3d_app->device->BeginScene();
        DrawEffectPass(layer, 0xFFFFFFFFu);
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

TEST_F(HealPoisonPixelTest, AreaHealingSparklesShowOverItsDisc) {
    // A disc of radius 2 around (0, -4, 10), a column 4 high: sparkles start
    // in its lower half and rise by up to its height, so they stay between
    // depths 8 and 12, x within 2 and y from -4 to 2: columns 24 to 40,
    // rows 24 to 48 (3.2 pixels a unit at depth 10, 4 at depth 8).
    const float foot[3] = {0, -4, 10};
    SpawnAreaHealing(foot, 2, 4);
    UpdateAllEffects(0);
    for (int frame = 0; frame < 20; ++frame) UpdateAllEffects(1.0 / 64);  // before the burst
    DrawLayer(5);
    EXPECT_GT(LitIn(23, 41, 23, 49), 30) << "sparkles over the disc";
    EXPECT_EQ(LitIn(0, 18, 0, 63), 0) << "left of the disc";
    EXPECT_EQ(LitIn(46, 63, 0, 63), 0) << "right of the disc";
    EXPECT_EQ(LitIn(0, 63, 0, 16), 0) << "above the column";
}

TEST_F(HealPoisonPixelTest, APoisonCloudWellsUpOverItsPoint) {
    // Puffs well up 1.2 to 4.8 units over the point (size 1, rise 0.6) and
    // sink back slowly; the point shows at row 38.
    const float point[3] = {0, -2, 10};
    new efEffect::CBatPoison(point, 1, 0.6f, 0xf0ffffff, 0xf0ffffff, 5);
    UpdateAllEffects(0);
    for (int frame = 0; frame < 12; ++frame) UpdateAllEffects(1.0 / 64);
    DrawLayer(2);
    EXPECT_GT(LitIn(16, 48, 10, 40), 60) << "smoke over the point";
    EXPECT_EQ(LitIn(0, 63, 52, 63), 0) << "nothing well under the point";
}

}  // namespace
