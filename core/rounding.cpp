/*
 * Rounds by comparing the part above the floor with one half, and converts doubles to 32-bit
 * integers by clamping first.
 */
#include "core/rounding.h"

#include <cmath>

namespace {

template <typename Real>
Real RoundHalfEven(Real value) {
    const Real below = std::floor(value);
    const Real fraction = value - below;
    if (fraction > Real(0.5)) return below + 1;
    if (fraction < Real(0.5)) return below;
    // An exact half: 2.5 has the even floor 2 and stays there; -2.5 has the odd floor -3 and goes
    // up to -2.
    return std::fmod(below, Real(2)) == 0 ? below : below + 1;
}

}  // namespace

float round_half_even_float(float value) {
    return RoundHalfEven(value);
}

double round_half_even_double(double value) {
    return RoundHalfEven(value);
}

std::int32_t truncate_to_int32(double value) {
    // NaN is unequal to itself and would pass both range tests below.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}
