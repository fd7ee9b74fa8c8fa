// Curves of the ice, orb and marker effects: quick square-root growths that
// reach 1 early in the life, a fall with rising speed, a constant 1, a
// random on-off flicker and a fast flicker.
#pragma once

#include "effect/engine/tweens.h"

// The square root of x / 0.15 while x < 0.15, then 1 (a spike reaching its
// full length at 15 % of its life). Below 0 the square root gives NaN.
float EaseQuickSqrt15(double x);
// The same with the knee at 0.2 and at 0.4.
float EaseQuickSqrt20(double x);
float EaseQuickSqrt40(double x);
// (2x)^2 while x < 0.5, then 1: a fall that lands at half the life.
float EaseDropHalf(double x);
// 1 whatever the progress: a channel that holds its target from the start.
float EaseAlwaysOne(double x);
// Ignores x; one step of the program-wide engine: 1 when the new word's
// lowest bit is 0, else 0 (shown or hidden at random on every update).
float EaseRandomOnOff(double x);
// |sin(x * 31.415928)| in single precision (10 pi): ten humps over the
// life, the flicker of the markers' star twinkles.
float EaseAbsSinFive(double x);
