// Rounding to the nearest whole number with an exact half going to the even
// neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), whatever the processor's
// rounding mode; used to turn design-space positions into pixels.
#pragma once

float round_half_even_float(float value);
double round_half_even_double(double value);
