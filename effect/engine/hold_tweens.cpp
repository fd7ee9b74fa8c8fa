/*
 * Moves one or two floats towards a target over the first part of a life, then holds them there.
 * Both tweens share one routine and differ in width only.
 */
#include "effect/engine/hold_tweens.h"

#include <algorithm>

namespace {

// The curve over the held span, clamped so that a curve above 1 still ends
// on the target.
float HeldProgress(double time, double life, EaseFunction curve, float fraction) {
    // With a life of 2 and a fraction of 0.25 the span is 0.5, so time 0.25 is halfway. Only the
    // top is clamped; a curve below 0 still moves away from the target.
    return std::min(1.0f, curve(TweenProgress(time, static_cast<double>(fraction) * life)));
}

bool HoldTo(int width, float* out, const float* from, double time, double life, EaseFunction curve,
            const float* to, float fraction) {
    const float c = HeldProgress(time, life, curve, fraction);
    for (int i = 0; i < width; ++i) out[i] = from[i] + (to[i] - from[i]) * c;
    return true;
}

}  // namespace

bool TweenVec2ToHold(float* out, const float* from, double time, double life, EaseFunction curve,
                     const float* argA, const float* argB) {
    return HoldTo(2, out, from, time, life, curve, argA, argB[0]);
}

bool TweenFloatToHold(float* out, const float* from, double time, double life, EaseFunction curve,
                      const float* argA, const float* argB) {
    return HoldTo(1, out, from, time, life, curve, argA, argB[0]);
}
