// The tween callbacks that drive every particle channel: one signature for
// all, reading a channel's start value, the particle's time and life, the
// channel's curve and its two parameters, and writing the current value.
// They keep no state. Values are single precision; the progress u = time /
// life and the curve's argument are doubles.
#pragma once

#include <cstdint>

#include "vlib/easing.h"

// A channel's curve: double in, float out (the curves of vlib/easing.h).
using EaseFunction = ease_curve_function_t;

// out: the property's current value (1 to 4 floats), overwritten.
// from: its start value, same width. time, life: seconds; time may pass life
// for channels that run on after the life. argA, argB: the channel's two
// parameters (as many floats as the tween reads). The result matters only
// after the life: the particle lives on while such a channel returns true.
using BillboardTween = bool (*)(float* out, const float* from, double time, double life,
                                EaseFunction curve, const float* argA, const float* argB);

// The progress time / life; a life of 0 or less counts as over (1), so that
// no tween divides by it.
double TweenProgress(double time, double life);

// The do-nothing tween of a fresh channel: writes nothing, returns true.
bool TweenNone(float* out, const float* from, double time, double life, EaseFunction curve,
               const float* argA, const float* argB);

// out = (argA - from) * curve(u) + from, widths 1 to 4. TweenColorTo is
// TweenVec4To under the name the model texture rectangles use.
bool TweenFloatTo(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float* argB);
bool TweenVec2To(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float* argB);
bool TweenVec3To(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float* argB);
bool TweenVec4To(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float* argB);
bool TweenColorTo(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float* argB);

// out = curve(time) * argA + from: argA is a rate per second under the linear
// curve (the raw time, not the progress, goes to the curve).
bool TweenFloatBy(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float* argB);
bool TweenVec3By(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float* argB);
bool TweenVec4By(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float* argB);

// Fade in over the first argA of the life, hold, fade out from argB of the
// life (fractions, strict comparisons): out = curve(phase) * from.
bool TweenAlphaEnvelope(float* out, const float* from, double time, double life, EaseFunction curve,
                        const float* argA, const float* argB);

// c = curve(time); out = from + argA c + argB c^2 / 2: thrown with velocity
// argA under acceleration argB.
bool TweenVec3Ballistic(float* out, const float* from, double time, double life, EaseFunction curve,
                        const float* argA, const float* argB);

// Two quadratic halves from `from` to argA through the midpoint raised by
// argB; the curve is not called. False once the point is at height 0 or
// below (so a particle that runs on after its life falls to the ground).
bool TweenFireArc(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float* argB);

// Two hops: 70 % of (argA.x, argA.z) with height argA.y, then the rest with
// half the height; ends at from + (argA.x, 0, argA.z).
bool TweenHopPosition(float* out, const float* from, double time, double life, EaseFunction curve,
                      const float* argA, const float* argB);

// Grows to argA by 30 % of the life while the width flips to 0 and back four
// times over the first 60 %; the curve is not called.
bool TweenPopSize(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float* argB);

// x and z move linearly to argA, y rises to argA.y at mid-life and back.
bool TweenVec3ToArc(float* out, const float* from, double time, double life, EaseFunction curve,
                    const float* argA, const float* argB);

// Falling petals: to the waypoint argA, on to the end point argB, with a
// sideways sway whose phase (a signed integer, see SwayPhase) rides in the
// curve slot. The three-phase path rests at argB from 60 % of the life; the
// two-phase one runs on.
bool TweenPathThreePhase(float* out, const float* from, double time, double life,
                         EaseFunction curve, const float* argA, const float* argB);
bool TweenPathTwoPhase(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB);
// Their sizes: from + (argA - from) |sin a|, a turning from argB[0] by argB[1].
bool TweenSizeThreePhase(float* out, const float* from, double time, double life,
                         EaseFunction curve, const float* argA, const float* argB);
bool TweenSizeTwoPhase(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB);

// The curve slot of the path tweens holds their sway phase, not a function;
// these put it there and read it back.
EaseFunction SwayPhase(std::int32_t phase);
std::int32_t SwayPhaseOf(EaseFunction slot);

// From `from` (c = 0) to argA (c = 1) pushed sideways by argB c (1 - c).
bool TweenVec3Parabola(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB);

// The ambient scene's falling swing: with c = curve(u) and argB = (w, R, b),
// out = from + (argA - from) c + R (cos(w t) cos b, sin(w t), cos(w t) sin b).
bool AnimFallSwing(float* out, const float* from, double time, double life, EaseFunction curve,
                   const float* argA, const float* argB);
