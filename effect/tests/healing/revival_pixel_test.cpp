// The revival's light pillars drawn off-screen: they hang above the point,
// growing down from their top, and the screen beside, above and below them
// stays dark.
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/healing/revival.h"
#include "effect/tests/effect_pixel_fixture.h"

namespace {

class RevivalPixelTest : public effect_testing::EffectPixelTest {};

std::uint32_t Blue(std::uint32_t rgb) {
    return rgb & 0xff;
}
std::uint32_t Red(std::uint32_t rgb) {
    return rgb >> 16 & 0xff;
}

TEST_F(RevivalPixelTest, PillarsHangAboveThePointInBlue) {
    // The point (0, -8, 10), size 1: the pillars' top 9.6 above it at y 1.6
    // (pixel row 27); at 0.5 s of their 1.8 s they are fully shown, about 2
    // wide, and have grown most of their drop of 6: their foot is near y -2.8
    // (row 41), well above the point (row 58).
    const float point[3] = {0, -8, 10};
    // The eye looks a little aside from +z: looking exactly along it, the
    // frame that turns an upright quad to the eye takes a half turn about x
    // for its second step (the opposite-vectors axis), which stands the
    // pillars on their heads.
    D3D_SetView({0, 0, 0}, {0.02f, 0, 1}, {0, 1, 0});
    // The effect itself goes at once: the pillars, laid when it is made,
    // age on their own, and nothing else (sparkles, flashes) is drawn.
    delete new efEffect::CRevival(point, 1, /*flashWaves=*/0, /*flashSize=*/0, /*pale=*/0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.5);
    ClearAndDrawLayer(5);
    for (const int y : {29, 35, 39}) {
        const std::uint32_t on = Pixel(32, y);
        EXPECT_GT(Blue(on), Red(on) + 8) << "row " << y << std::hex << " " << on;
    }
    EXPECT_EQ(LitIn(0, 0, 26, kSize), 0) << "nothing left of the pillars";
    EXPECT_EQ(LitIn(39, 0, kSize, kSize), 0) << "nothing right of them";
    EXPECT_EQ(LitIn(0, 0, kSize, 26), 0) << "nothing above their top";
    EXPECT_EQ(LitIn(0, 58, kSize, kSize), 0) << "nothing below the point";
}

// Grown almost fully (1.3 s of 1.8), the pillars reach 6 x size below
// their top and no further: they still hang above the point.
TEST_F(RevivalPixelTest, PillarsStopTheirDropAboveThePoint) {
    // Top at y 1.6 (row 27); the drop of 6 at 0.92 of its growth brings the
    // foot to y -3.9 (row 45); the point itself, y -8, is row 58.
    const float point[3] = {0, -8, 10};
    D3D_SetView({0, 0, 0}, {0.02f, 0, 1}, {0, 1, 0});
    delete new efEffect::CRevival(point, 1, /*flashWaves=*/0, /*flashSize=*/0, /*pale=*/0);
    UpdateAllEffects(0);
    UpdateAllEffects(1.3);
    ClearAndDrawLayer(5);
    EXPECT_GT(LitIn(26, 36, 39, 42), 0) << "the pillars above their foot";
    EXPECT_EQ(LitIn(0, 48, kSize, kSize), 0) << "nothing below their foot, down to the point";
}

}  // namespace
