// Tweens that reach their target part-way through the life and hold it: the
// channel's second parameter gives the fraction of the life by which the
// value arrives. The growing discs and turning circles of the galaxy ball,
// the auras and the magic circle use them.
#pragma once

#include "effect/engine/tweens.h"

// Two floats: c = min(1, curve(time / (argB[0] x life))), the division in
// double; out = from + (argA - from) c. A held span of 0 or less counts as
// over (c = min(1, curve(1))), never a division by it. True.
bool TweenVec2ToHold(float* out, const float* from, double time, double life, EaseFunction curve,
                     const float* argA, const float* argB);
// The same for one float.
bool TweenFloatToHold(float* out, const float* from, double time, double life, EaseFunction curve,
                      const float* argA, const float* argB);
