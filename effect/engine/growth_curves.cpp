/*
 * Maps a tween's progress to the weight given to its target, without state except for the flicker
 * that draws from the shared random engine.
 */
#include "effect/engine/growth_curves.h"

#include <cmath>

#include "core/random_engine.h"

namespace {

// With knee 0.2, x = 0.05 gives sqrt(0.25) = 0.5.
float QuickSqrt(double x, double knee) {
    return x < knee ? static_cast<float>(std::sqrt(x / knee)) : 1.0f;
}

}  // namespace

float EaseQuickSqrt15(double x) {
    return QuickSqrt(x, 0.15);
}

float EaseQuickSqrt20(double x) {
    return QuickSqrt(x, 0.2);
}

float EaseQuickSqrt40(double x) {
    return QuickSqrt(x, 0.4);
}

float EaseDropHalf(double x) {
    return x < 0.5 ? static_cast<float>(4 * x * x) : 1.0f;
}

float EaseAlwaysOne(double) {
    return 1.0f;
}

float EaseRandomOnOff(double) {
    return (vessik::core::random_u32() & 1u) == 0 ? 1.0f : 0.0f;
}

float EaseAbsSinFive(double x) {
    return std::fabs(std::sin(static_cast<float>(x) * 31.415928f));
}
