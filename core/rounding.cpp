#include "core/rounding.h"

#include <cmath>

namespace {

template <typename Real>
Real RoundHalfEven(Real value) {
    const Real below = std::floor(value);
    const Real fraction = value - below;
    if (fraction > Real(0.5)) return below + 1;
    if (fraction < Real(0.5)) return below;
    return std::fmod(below, Real(2)) == 0 ? below : below + 1;
}

}  // namespace

float round_half_even_float(float value) {
    return RoundHalfEven(value);
}

double round_half_even_double(double value) {
    return RoundHalfEven(value);
}
