// The title tween curves: the fixed points of the table, the folded curves,
// unknown numbers and negative progress.
#include "scenario/title/title_curves.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scenario/tests/log_capture.h"

namespace {

// Compares TitleCurve with values that can be worked out by hand, then tries progress and curve
// numbers outside the usual range. The only state between calls is the note that an unknown curve
// was logged, which reset_title_curves_for_testing clears.
TEST(TitleCurvesTest, CurvesMeetTheirFixedPoints) {
    const struct {
        int curve;
        double x;
        float value;
    } cases[] = {
        {3, 0, 0},           {3, 0.5, 0.5f}, {3, 1, 1},         {14, 0, 0},
        {14, 0.5, 1},        {14, 1, 0},     {12, 0.25, 0.5f},  {12, 0.5, 1},
        {1, 0.3, 0.3f},      {2, 1, 1},      {4, 0.25, 0.5f},   {9, 0.5, 0.25f},
        {11, 0.5, 0.0625f},  {13, 0.5, 1},   {15, 0.125, 0.5f}, {20, 0.25, 0.25f},
        {22, 0.25, 0.0625f},
    };
    // Curve 4 fits a square root (0.25 to 0.5), 9 a square and 11 a fourth power; 14 rises to 1 at
    // one half and falls back to 0.
    for (const auto& c : cases)
        EXPECT_NEAR(TitleCurve(c.curve, c.x), c.value, 1e-6)
            << "curve " << c.curve << " at " << c.x;
}

TEST(TitleCurvesTest, ConstantCurvesAreOneForEveryProgress) {
    for (const int curve : {0, 8, 19})
        for (const double x : {-0.5, 0.0, 0.3, 1.0, 2.0}) EXPECT_EQ(TitleCurve(curve, x), 1.0f);
}

TEST(TitleCurvesTest, UnknownNumbersActLinearAndAreLoggedOnce) {
    LogCapture log;
    reset_title_curves_for_testing();
    EXPECT_EQ(TitleCurve(23, 0.25), 0.25f);
    EXPECT_EQ(TitleCurve(-1, 0.75), 0.75f);
    std::size_t lines = 0;
    for (std::size_t at = log.text().find("unknown curve"); at != std::string::npos;
         at = log.text().find("unknown curve", at + 1))
        ++lines;
    // Two different unknown numbers share the one line.
    EXPECT_EQ(lines, 1u) << log.text();
    reset_title_curves_for_testing();
}

TEST(TitleCurvesTest, RootCurvesOfNegativeProgressStayFiniteAndOdd) {
    // A plain root of a negative number would be NaN; here the sign is kept, as in -sqrt(0.25) =
    // -0.5.
    EXPECT_FLOAT_EQ(TitleCurve(4, -0.25), -0.5f);
    EXPECT_FLOAT_EQ(TitleCurve(5, -0.0625), -0.5f);
    for (const int curve : {6, 7, 15, 16, 17, 18})
        EXPECT_TRUE(std::isfinite(TitleCurve(curve, -0.5)));
}

}  // namespace
