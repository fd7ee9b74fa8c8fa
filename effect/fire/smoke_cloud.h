// The thick smoke cloud: six hundred grey puffs that billow out of a disc
// turned towards the camera around a smoke ball, and the rising-spiral
// position tween of the gathering fire's smoke arms. Fire and forget.
#pragma once

#include "effect/engine/tweens.h"

// Six hundred puffs on layer 2 in 200 steps 0.005 s apart from 0.5 s after
// the call, the disc's centre 10 units from `position` towards the camera.
void SpawnSmokeCloud(const float* position);

// A position on a rising spiral about `from`: with q = curve(time / life)²
// (a life of 0 or less counts as over) and argA = (start angle, radius,
// height), out = from + (radius sin θ, height q, radius cos θ) for
// θ = start angle + 3π q: one and a half turns while rising. argB unused.
bool TweenSpiralRise(float* out, const float* from, double time, double life, EaseFunction curve,
                     const float* argA, const float* argB);
