// Easing curves: map a progress value t (normally 0 to 1) through one of 32
// numbered curves. The numbers are stored in data (figure trail parameters),
// so they must not change. Numbers outside 0 to 31 act as curve 0. All but
// 17, 18 and 31 map 0 to 0 and 1 to 1; 24, 25, 27 and others overshoot.
#pragma once

#include <cstdint>

double ease_curve(std::int32_t curve, double t);
