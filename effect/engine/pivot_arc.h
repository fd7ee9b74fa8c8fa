// A pivot channel that moves a quad's centre on an arc about its anchor.
#pragma once

#include "effect/engine/tweens.h"

// With c = curve(progress): the angle runs from from[0] to from[1] and the
// radius from argA[0] to argA[1] by c; out = (radius x sin angle, -radius x
// cos angle). A life of 0 or less counts as over. Always true.
bool TweenPivotArc(float* out, const float* from, double time, double life, EaseFunction curve,
                   const float* argA, const float* argB);
