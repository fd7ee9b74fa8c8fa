// Easing curves: map a progress value t (normally 0 to 1) through one of 32
// numbered curves. The numbers are stored in data (figure trail parameters),
// so they must not change. Numbers outside 0 to 31 act as curve 0. All but
// 17, 18 and 31 map 0 to 0 and 1 to 1; 24, 25, 27 and others overshoot.
#pragma once

#include <cstdint>

double ease_curve(std::int32_t curve, double t);

// The effect engine's easing functions, in single precision (the double
// result converted to float): 0 constant 1, 1 identity, 2 sin(x * pi/2),
// 3 to 6 the square, fourth, eighth and sixteenth roots (repeated double
// square roots), 7 x squared, 8 x cubed, 9 sin(x * pi). pi is the
// single-precision value. The roots are odd for negative x (-f(-x)), so that
// a curve run backwards stays finite.
using ease_curve_function_t = float (*)(double x);
inline constexpr int kEaseCurveFunctionCount = 10;
extern const ease_curve_function_t ease_curve_functions[kEaseCurveFunctionCount];

// The same curves by name (the table holds these functions at 1 to 9), and
// four more that have no number: |sin(x pi)|, |sin(2 pi x)|, |sin(4 pi x)| and
// the flicker, which takes one step of the program-wide random engine per call
// and gives 0 when the new word's lowest bit is set, else x.
float EaseLinear(double x);
float EaseSinQuarter(double x);
float EaseSinHalf(double x);
float EaseSqrt(double x);
float EaseRoot4(double x);
float EaseRoot8(double x);
float EaseRoot16(double x);
float EaseSquare(double x);
float EaseCube(double x);
float EaseAbsSinHalf(double x);
float EaseAbsSin2(double x);
float EaseAbsSin4(double x);
float EaseRandomOff(double x);

// The single-precision pi and half pi that the sine curves use.
inline constexpr double kFloatPi = 3.1415927410125732;
inline constexpr double kFloatHalfPi = 1.5707963705062866;
