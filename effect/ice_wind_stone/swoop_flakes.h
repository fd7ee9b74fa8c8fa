// The white flakes of the wind spells, which swoop down from above a point
// to the ground and out again along quadratic Bezier paths, the green
// streaks that shoot up around a point, and the whirl of flakes and wind
// rings built from both. Everything here is fire-and-forget. Main thread
// only.
#pragma once

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/tweens.h"

// A position tween along the quadratic Bezier curve from `from` through the
// control point argA to argB: c = curve(time / life) (a life of 0 or less
// counts as over, c = curve(1)); out = from + 2 (argA - from) c +
// ((argB - argA) - (argA - from)) c^2. True.
bool TweenVec3Bezier(float* out, const float* from, double time, double life, EaseFunction curve,
                     const float* argA, const float* argB);

// Thirty flakes of "kyper0" starting above `position` (1.4 to 1.6 `height`
// up, half `radius` out) and swooping to 1.3 to 1.7 `radius` out, each
// after `delay` plus up to 0.6 s; `lifeFactor` scales their lives.
void SpawnSwoopFlakes(const float* position, float flakeSize, float radius, float height,
                      float lifeFactor, double delay);
// Thirty green streaks on a ring of `radius` shooting up and out to 3.2 to
// 4 `radius` high, each after `delay` plus up to 0.6 s.
void SpawnGreenRisingStreaks(const float* position, float streakSize, float radius, double delay);
// Three layers of flakes, forty wind rings up a column and a wind vortex.
void SpawnFlakeWhirl(const float* position, float scale);

namespace effect_rows {

CEffect* SwoopFlakesRow(const EffectRequest& request);       // flakes and a green pillar
CEffect* SwoopFlakeLayersRow(const EffectRequest& request);  // three layers and streaks
CEffect* FlakeWhirlRow(const EffectRequest& request);

}  // namespace effect_rows
