// A fire shot's smoke trail drawn on the OpenGL back end off-screen: half
// way through its flight the trail's head shows at the projected point,
// its after-images behind it, and nothing ahead of it.
#include <gtest/gtest.h>

#include <memory>

#include "core/random_engine.h"
#include "effect/fire/fire_shots.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "graphics/device/d3d_application.h"

namespace {

class FireShotPixelTest : public effect_testing::EffectPixelTest {
protected:
    // The rising smoke puffs drift by random draws, now and then as far as
    // the side ahead of the shot: a pinned engine keeps the picture the same
    // on every run.
    void SetUp() override {
        EffectPixelTest::SetUp();
        PinRandom(vessik::core::xorshift128_t::seed({2, 7, 1, 8}));
    }
    static bool Lit(std::uint32_t pixel) {
        return ((pixel >> 16) & 0xFF) > 0x20 || ((pixel >> 8) & 0xFF) > 0x20;
    }
};

TEST_F(FireShotPixelTest, HalfWayTheTrailShowsAtItsPointWithAfterImagesBehind) {
    // From (-5, 0, 10) to (5, 0, 10) in 1 s; half sizes 4 shrinking to 0.
    const float at[3] = {-5, 0, 11};
    auto shot = std::make_unique<efEffect::CFireShoot>(at, 0xc8c85032, 10.0f, 1.0, 0.0f, false, 0.0,
                                                       1.0f, 4.0f);
    shot->Update(0);
    UpdateAllEffects(0);
    for (int i = 0; i < 10; ++i) {
        shot->time += 0.05;
        shot->Update(0.05);
        UpdateAllEffects(0.05);
    }
    // The shot's trail tests depth.
    ClearAndDrawLayer(5);
    // 3.2 pixels a unit at depth 10: x = 0 at column 32.
    EXPECT_TRUE(Lit(Pixel(32, 32))) << "the head at x = 0";
    EXPECT_TRUE(Lit(Pixel(26, 32))) << "an after-image at x = -2";
    EXPECT_FALSE(Lit(Pixel(48, 32))) << "x = 5, where it has not been yet";
    EXPECT_FALSE(Lit(Pixel(32, 6))) << "far above the path";
}

}  // namespace
