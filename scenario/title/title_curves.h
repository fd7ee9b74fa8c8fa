// The title items' tween curves: 23 numbered functions from a progress (a
// double, normally 0 to 1) to a single-precision value. 12 to 22 fold the
// progress with the triangle function first, so that an animation returns to
// its start at its end.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kTitleCurveCount = 23;

// The triangle function 2 * min(x, 1 - x), in single precision.
float TitleTriangle(double x);

// Curve `number` at `x`. A number outside 0 to 22 acts as the linear curve 1
// and is logged once per run.
float TitleCurve(std::int32_t number, double x);

// Lets the next unknown curve number be logged again (tests).
void reset_title_curves_for_testing();
