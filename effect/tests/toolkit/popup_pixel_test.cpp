// The pop-up "0" of effect 704 drawn on the OpenGL back end off-screen: its
// glyph covers the rectangle its point and size project to, over
// everything, and nothing beside it.
#include <gtest/gtest.h>

#include <algorithm>

#include "effect/engine/effect_dispatcher.h"
#include "effect/tests/effect_pixel_fixture.h"

namespace {

class PopupPixelTest : public effect_testing::EffectPixelTest {};

// The camera's look-at point is 1 unit away, so s = 1: the glyph spans
// 0.84 x 0.93 by 1.05 x 0.93 units each side of its point, at depth 10
// 2.5 by 3.1 pixels around the centre (32, 32).
TEST_F(PopupPixelTest, EffectSevenHundredFourShowsItsGlyphAtThePoint) {
    const float at[3] = {0, 0, 10};
    ASSERT_EQ(CreateEffectById(MakeEffectRequest(704, at, 1, nullptr)), nullptr);
    UpdateAllEffects(0);  // the pop-up lays out its glyph and ends
    UpdateAndDrawLayer();
    int left = kSize, right = -1, top = kSize, bottom = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (Pixel(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "the glyph is drawn";
    EXPECT_NE(Pixel(32, 32), 0u);
    EXPECT_GE(left, 28);
    EXPECT_LE(right, 35);
    EXPECT_GE(top, 27);
    EXPECT_LE(bottom, 36);
    EXPECT_GE(right - left, 3) << "about 5 pixels wide";
    EXPECT_GE(bottom - top, 4) << "about 6 pixels high";
}

}  // namespace
