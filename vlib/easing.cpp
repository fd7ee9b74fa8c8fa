// The 32 easing curves. m = t - 1 and u = 2t throughout; the square roots
// are not guarded, since callers keep t in 0 to 1.
#include "vlib/easing.h"

#include <cmath>
#include <numbers>

#include "core/random_engine.h"

// Computes easing values in two families. ease_curve picks a formula by number in double
// precision, with the in, out and in-out forms of a shape mostly side by side; an out form is the
// in form turned about the centre, which is why it is written in m, and in-out forms switch
// formula at t = 0.5. The Ease functions return float and are also reached by index through
// ease_curve_functions, whose numbering is separate from that of ease_curve. Only EaseRandomOff
// touches shared state, the random engine.
double ease_curve(std::int32_t curve, double t) {
    using std::numbers::pi;
    const double m = t - 1;
    const double u = 2 * t;
    switch (curve) {
        case 1:  // sine in-out halves
            return std::sin(pi * t / 2);
        case 2:
            return std::sin(pi * (t - 1) / 2) + 1;
        case 3:
            return (std::sin(pi * (t - 0.5)) + 1) * 0.5;
        case 4:  // quadratic
            return t * t;
        case 5:
            return (2 - t) * t;
        case 6:
            // Both halves give 0.5 at u = 1, so there is no jump. At t = 0.75, u is 1.5 and the
            // result is 0.875.
            return u < 1 ? u * u / 2 : -((u - 3) * (u - 1) - 1) / 2;
        case 7:  // cubic
            return t * t * t;
        case 8:
            return m * m * m + 1;
        case 9:
            return u < 1 ? u * u * u / 2 : (std::pow(u - 2, 3) + 2) / 2;
        case 10:  // quartic
            return std::pow(t, 4);
        case 11:
            return 1 - std::pow(m, 4);
        case 12:
            return u < 1 ? std::pow(u, 4) / 2 : -(std::pow(u - 2, 4) - 2) / 2;
        case 13:  // quintic
            return std::pow(t, 5);
        case 14:
            // m is negative below t = 1; pow accepts that because the exponent is a whole number.
            // At t = 0 this is -1 + 1 = 0.
            return std::pow(m, 5) + 1;
        case 15:
            return u < 1 ? std::pow(u, 5) / 2 : (std::pow(u - 2, 5) + 2) / 2;
        case 16:  // exponential
            // 255 is 2^8 - 1, which scales the end to exactly 1.
            return (std::pow(2.0, 8 * t) - 1) / 255;
        case 17:
            // Ends at 1 - 1/256, about 0.996, so a caller that needs the exact end value must set
            // it itself.
            return 1 - std::pow(2.0, -8 * t);
        case 18:
            // Starts at 2^-10 / 2, about 0.0005, and ends the same distance short of 1; the halves
            // meet at 0.5.
            return u < 1 ? std::pow(2.0, 10 * (u - 1)) / 2 : (2 - std::pow(2.0, -10 * (u - 1))) / 2;
        case 19:  // circular
            return 1 - std::sqrt(1 - t);
        case 20:
            return std::sqrt(t);
        case 21:
            return std::sqrt(1 - m * m);
        case 22:  // back
            // Dips to about -0.1 near t = 0.42 before rising, so results may be negative.
            return (2.70158 * t - 1.70158) * t * t;
        case 23:
            return (2.70158 * m + 1.70158) * m * m + 1;
        case 24:
            // At t = 0.25 this gives 2 * 0.0625 * (1.75 - 2.5) = -0.09375; both halves reach 0.5
            // at the middle.
            return t < 0.5 ? 2 * t * t * (7 * t - 2.5) : 2 * m * m * (7 * m + 2.5) + 1;
        case 25:  // elastic
            // The factor 4.5 leaves the sine at a crest when t = 1, so the curve ends on 1.
            return std::sin(4.5 * pi * t) * std::pow(t, 4);
        case 26:
            return 1 - std::pow(m, 4) * std::cos(4.5 * pi * t);
        case 27:
            if (t < 0.45) return 8 * std::pow(t, 4) * std::sin(9 * pi * t);
            if (t < 0.55) return 0.75 * std::sin(4 * pi * t) + 0.5;
            return 1 - 8 * std::pow(m, 4) * std::sin(9 * pi * t);
        case 28:  // bounce
            return std::pow(2.0, 6 * m) * std::abs(std::sin(3.5 * pi * t));
        case 29:
            // At t = 0 both factors are 1, giving 0; at t = 1 the cosine is zero, giving 1 up to
            // rounding.
            return 1 - std::abs(std::cos(3.5 * pi * t)) * std::pow(2.0, -6 * t);
        case 30:
            // At t = 0.5 each side has 8 * 2^-4 * 1 = 0.5, so the two parts join.
            return t < 0.5 ? 8 * std::pow(2.0, 8 * m) * std::abs(std::sin(7 * pi * t))
                           : 1 - 8 * std::pow(2.0, -8 * t) * std::abs(std::sin(7 * pi * t));
        case 31:
            return 1;
        default:  // 0 and unknown numbers: linear
            return t;
    }
}

namespace {

// `count` repeated square roots, odd for negative x.
double RepeatedRoot(double x, int count) {
    // Recurses at most once, since -x is positive. For example, -16 with count 2 gives -2.
    if (x < 0) return -RepeatedRoot(-x, count);
    for (int i = 0; i < count; ++i) x = std::sqrt(x);
    return x;
}

}  // namespace

float EaseLinear(double x) {
    return static_cast<float>(x);
}
float EaseSinQuarter(double x) {
    return static_cast<float>(std::sin(x * kFloatHalfPi));
}
float EaseSinHalf(double x) {
    // The single-precision pi is slightly above the true value, so x = 1 gives about -8.7e-8 and
    // not zero.
    return static_cast<float>(std::sin(x * kFloatPi));
}
float EaseSqrt(double x) {
    return static_cast<float>(RepeatedRoot(x, 1));
}
float EaseRoot4(double x) {
    return static_cast<float>(RepeatedRoot(x, 2));
}
float EaseRoot8(double x) {
    return static_cast<float>(RepeatedRoot(x, 3));
}
float EaseRoot16(double x) {
    return static_cast<float>(RepeatedRoot(x, 4));
}
float EaseSquare(double x) {
    return static_cast<float>(x * x);
}
float EaseCube(double x) {
    return static_cast<float>(x * x * x);
}
float EaseAbsSinHalf(double x) {
    return static_cast<float>(std::fabs(std::sin(x * kFloatPi)));
}
float EaseAbsSin2(double x) {
    // Two humps over 0 to 1, with peaks at 0.25 and 0.75.
    return static_cast<float>(std::fabs(std::sin(2 * kFloatPi * x)));
}
float EaseAbsSin4(double x) {
    return static_cast<float>(std::fabs(std::sin(4 * kFloatPi * x)));
}
float EaseRandomOff(double x) {
    return (vessik::core::random_u32() & 1) != 0 ? 0.0f : static_cast<float>(x);
}

// The position is the curve's number, so reordering changes what a stored number selects.
// EaseSinHalf sits at 9, apart from EaseSinQuarter at 2.
const ease_curve_function_t ease_curve_functions[kEaseCurveFunctionCount] = {
    [](double) { return 1.0f; },
    EaseLinear,
    EaseSinQuarter,
    EaseSqrt,
    EaseRoot4,
    EaseRoot8,
    EaseRoot16,
    EaseSquare,
    EaseCube,
    EaseSinHalf,
};
