// Rounding to the nearest whole number with an exact half going to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), whatever the processor's
// rounding mode; used to turn design-space positions into pixels.
#pragma once

#include <cstdint>

float round_half_even_float(float value);
double round_half_even_double(double value);

// Toward zero, limited to the 32-bit range; NaN gives 0. For numbers that
// scripts give, where a plain conversion out of range is undefined.
std::int32_t truncate_to_int32(double value);
