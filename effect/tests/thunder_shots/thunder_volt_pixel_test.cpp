// A thunder volt drawn on the OpenGL back end off-screen: its bolts fall on
// the projected point from far above it, and nothing shows on the other
// side of the screen.
#include <gtest/gtest.h>

#include "core/random_engine.h"
#include "effect/engine/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/thunder_shots/thunder_volt.h"
#include "graphics/device/d3d_application.h"

namespace {

class ThunderVoltPixelTest : public effect_testing::EffectPixelTest {
protected:
    void SetUp() override {
        EffectPixelTest::SetUp();
        PinRandom(vessik::core::xorshift128_t::seed({7, 3, 7, 3}));
    }
    static bool Lit(int x, int y) { return (Pixel(x, y) & 0xFFFFFF) != 0; }
};

TEST_F(ThunderVoltPixelTest, BoltsFallOnTheProjectedPoint) {
    const float at[3] = {-4, -6, 10};
    new efEffect::CThunderVolt(at, 1, 1, 0, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.05);
    ClearAndDrawLayer(5);
    // 3.2 pixels a unit at depth 10: the point at column 19, row 51.
    EXPECT_TRUE(Lit(19, 51)) << "the ring and ball on the point";
    for (int y = 0; y < 48; y += 8)
        EXPECT_GT(LitIn(13, y, 26, y + 1), 0) << "a bolt over the point at row " << y;
    EXPECT_EQ(LitIn(32, 0, kSize, kSize), 0) << "nothing right of x = 0";
    EXPECT_EQ(LitIn(0, 58, kSize, kSize), 0) << "nothing 2 units below the point";
}

}  // namespace
