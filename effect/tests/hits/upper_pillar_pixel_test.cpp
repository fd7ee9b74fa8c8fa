// An upper-cut pillar drawn off-screen: its tubes stand on its point in its
// colour, and the screen beside them stays dark.
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/hits/upper_pillar.h"
#include "effect/tests/effect_pixel_fixture.h"

namespace {

class UpperPillarPixelTest : public effect_testing::EffectPixelTest {};

int Red(std::uint32_t rgb) {
    return int(rgb >> 16 & 0xff);
}
int Green(std::uint32_t rgb) {
    return int(rgb >> 8 & 0xff);
}

// The base at (0, -5, 10) projects to pixel row 48 of the centre column; the
// tubes (radius 2.1 at the base, 4 units a size high) cover the centre
// column above it and nothing 9 units to either side.
TEST_F(UpperPillarPixelTest, TubesStandOnThePointInTheirColour) {
    PinRandom(vessik::core::xorshift128_t::seed({2, 4, 6, 8}));
    const float base[3] = {0, -5, 10};
    new efEffect::CUpper(base, 3.0f, 0xc8c83232, 1.0f, false, 5);
    UpdateAllEffects(0);
    UpdateAllEffects(0.05);  // the first tube
    UpdateAllEffects(0.03);  // into its fade-in
    ClearAndDrawLayer(5);
    const std::uint32_t onTube = Pixel(32, 44);
    EXPECT_GT(Red(onTube), Green(onTube) + 16) << std::hex << onTube;
    for (const int x : {2, 61}) EXPECT_EQ(Pixel(x, 44) & 0xFFFFFFu, 0u) << x;
    EXPECT_EQ(Pixel(32, 60) & 0xFFFFFFu, 0u) << "nothing below the base";
}

}  // namespace
