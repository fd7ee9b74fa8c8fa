// A thunder grid drawn on the OpenGL back end off-screen: bolts stand over
// each cell of a diamond of radius two, and nothing shows outside it.
#include <gtest/gtest.h>

#include "core/random_engine.h"
#include "effect/engine/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/thunder_shots/thunder_grids.h"
#include "graphics/device/d3d_application.h"

namespace {

class ThunderGridPixelTest : public effect_testing::EffectPixelTest {
protected:
    void SetUp() override {
        EffectPixelTest::SetUp();
        PinRandom(vessik::core::xorshift128_t::seed({5, 1, 5, 1}));
    }
};

TEST_F(ThunderGridPixelTest, BoltsStandOverEveryCellOfTheDiamond) {
    // Cells at x = -6, 0, 6 on depth 10 (columns 13, 32 and 51 at 3.2
    // pixels a unit) and at x = 0 on depths 4 and 16, the floor 6 below
    // the eye.
    const float at[3] = {0, -6, 10};
    SpawnThunderGrid(at, 2, 0.5f, /*blue=*/1, /*diamond=*/1, 0.5f, 6, 0, 0);
    UpdateAllEffects(0);
    UpdateAllEffects(0.05);
    ClearAndDrawLayer(5);
    for (const int column : {13, 51}) {
        for (int y = 0; y < 48; y += 8)
            EXPECT_GT(LitIn(column - 6, y, column + 7, y + 1), 0)
                << "a bolt over the side cell at column " << column << ", row " << y;
    }
    for (int y = 0; y < 64; y += 8)
        EXPECT_GT(LitIn(18, y, 47, y + 1), 0) << "bolts over the middle cells at row " << y;
    EXPECT_EQ(LitIn(0, 0, 5, kSize), 0) << "nothing left of the grid";
    EXPECT_EQ(LitIn(59, 0, kSize, kSize), 0) << "nothing right of the grid";
}

}  // namespace
