// Every easing curve at its start, middle and end.
#include "vlib/easing.h"

#include <gtest/gtest.h>

#include <array>

#include "core/random_engine.h"

namespace {

struct CurvePoints {
    int curve;
    std::array<double, 3> at;  // t = 0, 0.5, 1
};

// Worked out from the curves' formulas independently of the code.
constexpr CurvePoints kCurves[] = {
    {0, {0, 0.5, 1}},
    {1, {0, 0.70710678118654746, 1}},
    {2, {0, 0.29289321881345254, 1}},
    {3, {0, 0.5, 1}},
    {4, {0, 0.25, 1}},
    {5, {0, 0.75, 1}},
    {6, {0, 0.5, 1}},
    {7, {0, 0.125, 1}},
    {8, {0, 0.875, 1}},
    {9, {0, 0.5, 1}},
    {10, {0, 0.0625, 1}},
    {11, {0, 0.9375, 1}},
    {12, {0, 0.5, 1}},
    {13, {0, 0.03125, 1}},
    {14, {0, 0.96875, 1}},
    {15, {0, 0.5, 1}},
    {16, {0, 0.058823529411764705, 1}},         // (2^4 - 1) / 255
    {17, {0, 0.9375, 0.99609375}},              // ends at 1 - 2^-8
    {18, {0.00048828125, 0.5, 0.99951171875}},  // 2^-11 and 1 - 2^-11
    {19, {0, 0.29289321881345243, 1}},
    {20, {0, 0.70710678118654757, 1}},
    {21, {0, 0.8660254037844386, 1}},
    {22, {0, -0.0876975, 1}},
    {23, {0, 1.0876975, 1}},
    {24, {0, 0.5, 1}},
    {25, {0, 0.044194173824159209, 1}},
    {26, {0, 0.95580582617584076, 1}},
    {27, {0, 0.5, 1}},
    {28, {0, 0.08838834764831846, 1}},
    {29, {0, 0.91161165235168162, 1}},
    {30, {0, 0.5, 1}},
    {31, {1, 1, 1}},
};

TEST(Easing, EveryCurveAtStartMiddleAndEnd) {
    for (const CurvePoints& c : kCurves) {
        EXPECT_NEAR(ease_curve(c.curve, 0.0), c.at[0], 1e-12) << "curve " << c.curve;
        EXPECT_NEAR(ease_curve(c.curve, 0.5), c.at[1], 1e-12) << "curve " << c.curve;
        EXPECT_NEAR(ease_curve(c.curve, 1.0), c.at[2], 1e-12) << "curve " << c.curve;
    }
}

TEST(Easing, UnknownNumbersAreLinearAndOvershootIsKept) {
    EXPECT_EQ(ease_curve(99, 0.3), 0.3);
    EXPECT_EQ(ease_curve(-1, 0.7), 0.7);
    EXPECT_EQ(ease_curve(31, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(ease_curve(24, 0.25), -0.09375);
    EXPECT_DOUBLE_EQ(ease_curve(6, 0.5), 0.5);
    EXPECT_GT(ease_curve(23, 0.5), 1.0);
}

// The sine curves without a number: values at quarter points, from their
// formulas with the single-precision pi.
TEST(Easing, NamedSineCurvesAtQuarterPoints) {
    struct Case {
        ease_curve_function_t curve;
        const char* name;
        float at[3];  // x = 0.25, 0.5, 0.75
    };
    const Case cases[] = {
        {EaseAbsSinHalf, "abs sin half", {0.70710677f, 1.0f, 0.70710677f}},
        {EaseAbsSin2, "abs sin 2", {1.0f, 0.0f, 1.0f}},
        {EaseAbsSin4, "abs sin 4", {0.0f, 0.0f, 0.0f}},
        {EaseSinQuarter, "sin quarter", {0.38268343f, 0.70710677f, 0.9238795f}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.curve(0.25 * (i + 1)), c.at[i], 1e-6) << c.name << " at " << i;
    EXPECT_NEAR(EaseAbsSin4(0.125), 1.0f, 1e-6);
    EXPECT_NEAR(EaseAbsSinHalf(1.5), 1.0f, 1e-6) << "the fold keeps it positive";
}

// The flicker takes one step of the program-wide engine per call and is off
// exactly when the new word is odd.
TEST(Easing, RandomOffFollowsTheLowBitOfEachEngineStep) {
    const vessik::core::xorshift128_t saved = vessik::core::global_random_state();
    vessik::core::xorshift128_t mirror = saved;
    for (int i = 0; i < 16; ++i) {
        const bool odd = (mirror.next() & 1) != 0;
        EXPECT_EQ(EaseRandomOff(0.75), odd ? 0.0f : 0.75f) << "step " << i;
    }
    EXPECT_EQ(vessik::core::global_random_state(), mirror);
    vessik::core::global_random_state() = saved;
}

}  // namespace
