// The scroll bar's parts and the cursor rectangle's pulse.
#include "ui/bar_appearances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "menu_fixture.h"

namespace {

using menu2::CStandardCursorAppearance;
using menu2::CStandardScrollBarAppearance;
using menu2::DrawParameter;

using BarTest = menu_testing::MenuTest;

// A range of 5 to 5 would make the thumb's fraction 0 / 0. The value is clamped to 5 and the
// fraction is 0, so the thumb sits exactly where value 0 of a real range puts it.
TEST_F(BarTest, AnEmptyRangeKeepsTheThumbAtTheStart) {
    CStandardScrollBarAppearance bar;  // no picture: counts as 16 x 16
    bar.SetLength(100);
    // A page of 0.25 leaves the thumb 100 x (1 - 0.25) = 75 pixels to travel.
    bar.SetPage(0.25f);
    DrawParameter parameter;
    bar.SetRange(5, 5);
    bar.SetValue(9);
    EXPECT_EQ(bar.value(), 5);
    EXPECT_EQ(bar.Fraction(), 0.0f);
    const menu2::rect_f empty = bar.PartRect(0, parameter);
    EXPECT_TRUE(std::isfinite(empty.top));
    bar.SetRange(0, 10);
    bar.SetValue(0);
    EXPECT_EQ(bar.PartRect(0, parameter).top, empty.top);
    bar.SetValue(10);
    // At the end the thumb has travelled the whole track, 75 pixels.
    EXPECT_FLOAT_EQ(bar.PartRect(0, parameter).top - empty.top, 75);
}

TEST_F(BarTest, AHorizontalBarIsTheVerticalOneTurned) {
    CStandardScrollBarAppearance bar;
    bar.SetLength(100);
    bar.SetPage(0.5f);
    bar.SetRange(0, 10);
    // Value 4 of 10 keeps the thumb away from both ends, so swapped or mirrored axes would show.
    bar.SetValue(4);
    DrawParameter parameter(200, 50);
    const menu2::rect_f vertical = bar.PartRect(0, parameter);
    bar.SetOrientation(1);
    const menu2::rect_f horizontal = bar.PartRect(0, parameter);
    EXPECT_FLOAT_EQ(horizontal.right - horizontal.left, vertical.bottom - vertical.top);
    EXPECT_FLOAT_EQ(horizontal.bottom - horizontal.top, vertical.right - vertical.left);
    // The thumb's distance from the bar's origin is the same along either axis, hence x less 200
    // against y less 50.
    EXPECT_FLOAT_EQ(horizontal.left - 200, vertical.top - 50);
    EXPECT_TRUE(bar.HitTest(0, parameter, horizontal.left, horizontal.top));
    // The right edge is already outside the thumb, the left one inside.
    EXPECT_FALSE(bar.HitTest(0, parameter, horizontal.right, horizontal.top));
}

TEST_F(BarTest, TheCursorPulsesUnlessSteadyAndAZeroAlphaColourDrawsNothing) {
    CStandardCursorAppearance cursor;
    cursor.SetSize(40, 20);
    DrawParameter parameter;
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    // Renders once and returns the alpha of the first vertex, or -1 when nothing was drawn, which
    // keeps a skipped draw apart from one with alpha 0.
    const auto drawn_alpha = [&]() -> int {
        backend_->ClearRecords();
        menu2::Render(cursor, parameter);
        if (backend_->draws().empty()) return -1;
        std::uint32_t colour = 0;
        // The colour follows the four position floats, at byte 16, with alpha in its top byte.
        std::memcpy(&colour, backend_->draws()[0].vertices.data() + 16, 4);
        return static_cast<int>(colour >> 24);
    };
    EXPECT_EQ(drawn_alpha(), 255);
    // 255 x 0.6 = 153.
    cursor.Advance(std::acos(0.6) / 2);  // |cos(2t)| = 0.6
    EXPECT_EQ(drawn_alpha(), 153);
    cursor.SetSteady(true);
    EXPECT_EQ(drawn_alpha(), 255);
    // Still steady, so the missing draw comes from the colour and not from the pulse.
    cursor.SetState(1);  // alpha 0 colour
    EXPECT_EQ(drawn_alpha(), -1);
    d3d_app->device->EndScene();
}

}  // namespace
