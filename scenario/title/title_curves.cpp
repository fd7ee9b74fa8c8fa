// The title curve table: the effect engine's easing functions where they
// match, the title's own curves between them.
#include "scenario/title/title_curves.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "vlib/easing.h"

namespace {

// Turns a curve number and a progress into an eased value through one switch. Where the shared
// easing table has the shape, the switch goes through Ease; the other shapes are computed in
// place. The folded cases are given the triangle value instead of the raw progress. The only state
// is the flag that keeps an unknown number from being logged again.
bool g_unknown_logged = false;

// These are indexes into ease_curve_functions, not curve numbers: curve 4 uses entry 3. They must
// follow the order of that table.
enum ease : int {
    kOne = 0,
    kLinear = 1,
    kSineIn = 2,
    kRoot2 = 3,
    kRoot4 = 4,
    kRoot8 = 5,
    kRoot16 = 6,
    kSquare = 7,
    kCube = 8,
    kSineArc = 9,
};

float Ease(int function, double x) {
    return ease_curve_functions[function](x);
}

double Fourth(double x) {
    return (x * x) * (x * x);
}

}  // namespace

float TitleTriangle(double x) {
    // 0.25 and 0.75 both give 0.5, and 0.5 gives the peak of 1. Progress outside 0 to 1 goes
    // negative: 1.25 gives -0.5.
    return static_cast<float>(2 * std::min(x, 1 - x));
}

float TitleCurve(std::int32_t number, double x) {
    if (number < 0 || number >= kTitleCurveCount) {
        if (!g_unknown_logged) {
            log_printf("Title: unknown curve %d; the linear curve is used.", number);
            g_unknown_logged = true;
        }
        // Replacing the number before the switch leaves 22 as the one value that reaches the
        // default case.
        number = 1;
    }
    // The folded curves take the triangle as a single-precision value.
    const double t = TitleTriangle(x);
    switch (number) {
        case 0:
            return Ease(kOne, x);
        case 1:
            return Ease(kLinear, x);
        case 2:
            return Ease(kSineIn, x);
        case 3:
            // Half a cosine wave: 0 gives 0, 0.5 gives 0.5 and 1 gives 1.
            return static_cast<float>((std::cos((1 - x) * kFloatPi) + 1) * 0.5);
        case 4:
            return Ease(kRoot2, x);
        case 5:
            return Ease(kRoot4, x);
        case 6:
            return Ease(kRoot8, x);
        case 7:
            return Ease(kRoot16, x);
        case 8:
            // One to any finite power is 1, so this curve is constant, as is curve 19.
            return static_cast<float>(std::pow(1.0, x));
        case 9:
            return Ease(kSquare, x);
        case 10:
            return Ease(kCube, x);
        case 11:
            return static_cast<float>(Fourth(x));
        case 12:
            return static_cast<float>(t);
        case 13:
            return Ease(kSineArc, x);
        case 14:
            // A whole cosine wave that returns to its start by itself, so it takes x and not t: 0
            // and 1 give 0, 0.5 gives 1.
            return static_cast<float>((std::cos((2 * x - 1) * kFloatPi) + 1) * 0.5);
        case 15:
            return Ease(kRoot2, t);
        case 16:
            return Ease(kRoot4, t);
        case 17:
            return Ease(kRoot8, t);
        case 18:
            return Ease(kRoot16, t);
        case 19:
            return static_cast<float>(std::pow(1.0, t));
        case 20:
            return Ease(kSquare, t);
        case 21:
            return Ease(kCube, t);
        default:
            return static_cast<float>(Fourth(t));  // 22
    }
}

void reset_title_curves_for_testing() {
    g_unknown_logged = false;
}
