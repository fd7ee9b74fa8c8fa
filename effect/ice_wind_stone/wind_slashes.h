// Wind slashes: a quick row of curved "wind_00" swipes at a point, each
// turning through 162 degrees in an eighth of a second and leaving a
// widening after-glow, as camera-facing billboards or as quads lying on the
// floor; and the two tween callbacks that drive the swipe. Fire-and-forget:
// nothing is kept. Main thread only.
#pragma once

#include <cstdint>

#include "effect/engine/tweens.h"

// `count` slashes 0.05 s apart of size `size` in `colour`; each swipe's
// after-glow is `colour` at 0.4 of its alpha. A `glowFactor` above 0 adds a
// white glow that widens to that many times the after-glow's start size.
// Nothing for a count of 0 or less.
void SpawnWindSlashes(const float* position, std::uint32_t colour, float size, std::int32_t count,
                      float glowFactor);
// Three slashes lying on the floor in fixed orange colours.
void SpawnWindSlashPrimitives(const float* position, float size, float glowFactor);

// Two floats in two stages split at d = argB[0] x life: towards argA until
// d, then from argA towards (argB[1], argB[1]). A stage of no length counts
// as finished. True.
bool TweenVec2TwoStage(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB);
// One float towards argA, reaching it at d = argB[0] x life and held there:
// the curve sees its argument clamped at 1 (a d of 0 or less gives 1). True.
bool TweenFloatToHoldArg(float* out, const float* from, double time, double life,
                         EaseFunction curve, const float* argA, const float* argB);
