// The particle tween callbacks.
#include "effect/engine/tweens.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounding puts this slightly above pi, so std::sin(kPi) is a tiny negative number rather than 0.
constexpr double kPi = kFloatPi;  // the single-precision pi as a double

// out = (to - from) * c + from over `width` floats.
void Lerp(float* out, const float* from, const float* to, float c, int width) {
    // Each element is computed from its own index alone, so out may be the same array as from or
    // to.
    for (int i = 0; i < width; ++i) out[i] = (to[i] - from[i]) * c + from[i];
}

bool TweenTo(int width, float* out, const float* from, double time, double life, EaseFunction curve,
             const float* to) {
    // The progress is not clamped: past the life the curve receives values above 1.
    Lerp(out, from, to, curve(TweenProgress(time, life)), width);
    return true;
}

bool TweenBy(int width, float* out, const float* from, double time, EaseFunction curve,
             const float* rate) {
    // With the linear curve, from 1, rate 3 and time 2 give 7. Life plays no part, so the motion
    // simply goes on after it.
    const float c = curve(time);
    for (int i = 0; i < width; ++i) out[i] = c * rate[i] + from[i];
    return true;
}

// The sideways sway of the petal paths.
void Sway(float* out, EaseFunction slot, double w) {
    // Adds to x, so the caller must write the position first. The phase shifts the wave by phase /
    // 100 seconds; at 4 radians per second one swing takes about 1.57 s and reaches 0.3 to either
    // side.
    out[0] += static_cast<float>(0.3 * std::sin((SwayPhaseOf(slot) / 100.0 + w) * 4));
}

// Along the petal path's second leg: (to - via) * k^1.5 + via.
void SecondLeg(float* out, const float* via, const float* to, float k) {
    // The power makes the leg start slowly: k = 0.25 covers only 0.125 of the way. k must not be
    // negative, since pow would then return NaN.
    Lerp(out, via, to, static_cast<float>(std::pow(k, 1.5)), 3);
}

}  // namespace

double TweenProgress(double time, double life) {
    // There is no upper limit: 3 s of a 2 s life gives 1.5.
    return life > 0 ? time / life : 1.0;
}

bool TweenNone(float*, const float*, double, double, EaseFunction, const float*, const float*) {
    return true;
}

bool TweenFloatTo(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float*) {
    return TweenTo(1, out, from, time, life, curve, argA);
}
bool TweenVec2To(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float*) {
    return TweenTo(2, out, from, time, life, curve, argA);
}
bool TweenVec3To(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float*) {
    return TweenTo(3, out, from, time, life, curve, argA);
}
bool TweenVec4To(float* out, const float* from, double time, double life, EaseFunction curve,
                 const float* argA, const float*) {
    return TweenTo(4, out, from, time, life, curve, argA);
}
bool TweenColorTo(float* out, const float* from, double time, double life, EaseFunction curve,
                  const float* argA, const float*) {
    return TweenTo(4, out, from, time, life, curve, argA);
}

bool TweenFloatBy(float* out, const float* from, double time, double, EaseFunction curve,
                  const float* argA, const float*) {
    return TweenBy(1, out, from, time, curve, argA);
}
bool TweenVec3By(float* out, const float* from, double time, double, EaseFunction curve,
                 const float* argA, const float*) {
    return TweenBy(3, out, from, time, curve, argA);
}
bool TweenVec4By(float* out, const float* from, double time, double, EaseFunction curve,
                 const float* argA, const float*) {
    return TweenBy(4, out, from, time, curve, argA);
}

bool TweenAlphaEnvelope(float* out, const float* from, double time, double life, EaseFunction curve,
                        const float* argA, const float* argB) {
    const double u = TweenProgress(time, life);
    const float fadeIn = argA[0], fadeOut = argB[0];
    double phase;
    // With a fadeIn of 0 this test fails from u = 0 on, so the division by fadeIn is never reached
    // with 0. For fractions 0.2 and 0.8, u = 0.1 gives phase 0.5, u = 0.5 gives 1 and u = 0.9
    // gives 0.5 again.
    if (u < fadeIn)
        phase = u / fadeIn;
    else if (u < fadeOut)
        phase = 1;
    else if (fadeOut == 1.0f)
        phase = 0;  // the fade-out has no length: over at once, not 0 / 0
    else
        phase = (1 - u) / (1 - fadeOut);
    // from is the full alpha that the envelope scales, not the alpha shown at time 0.
    out[0] = curve(phase) * from[0];
    return true;
}

bool TweenVec3Ballistic(float* out, const float* from, double time, double, EaseFunction curve,
                        const float* argA, const float* argB) {
    const float c = curve(time);
    const float c2 = static_cast<float>(static_cast<double>(c) * c);
    // Velocity 4 and acceleration -2 at c = 3 give an offset of 12 - 9 = 3.
    for (int i = 0; i < 3; ++i) out[i] = from[i] + argA[i] * c + argB[i] * 0.5f * c2;
    return true;
}

bool TweenFireArc(float* out, const float* from, double time, double life, EaseFunction,
                  const float* argA, const float* argB) {
    const float u = static_cast<float>(TweenProgress(time, life));
    float mid[3], quarter[3];
    for (int i = 0; i < 3; ++i) {
        mid[i] = (from[i] + argA[i]) * 0.5f + argB[i];
        // A quarter of the whole span. The two control points lie this far before and after mid,
        // which gives both halves the same slope where they meet.
        quarter[i] = (argA[i] - from[i]) * 0.25f;
    }
    const bool first = u < 0.5f;
    // Restarts the parameter at 0 for the second half. Past the life it exceeds 1 and the second
    // parabola just continues downwards.
    const double td = first ? 2.0 * u : 2.0 * u - 1;
    const float t = static_cast<float>(td), t2 = static_cast<float>(td * td);
    for (int i = 0; i < 3; ++i) {
        const float a = first ? from[i] : mid[i];
        const float q = first ? mid[i] - quarter[i] : mid[i] + quarter[i];
        const float b = first ? mid[i] : argA[i];
        // A quadratic Bezier curve from a to b with control point q, in powers of t. With both end
        // heights 0 and a raise of 4, u = 0.25 gives t = 0.5, q = 4 and height -4 * 0.25 + 8 * 0.5
        // = 3.
        out[i] = (b - q - (q - a)) * t2 + 2 * (q - a) * t + a;
    }
    return out[1] > 0;
}

bool TweenHopPosition(float* out, const float* from, double time, double life, EaseFunction curve,
                      const float* argA, const float*) {
    const float h = curve(TweenProgress(time, life));
    if (h < 0.5f) {
        // k reaches 0.7 at h = 0.5, exactly where the other branch starts, so the hops join
        // without a jump.
        const float k = 2 * h * 0.7f;
        for (int i = 0; i < 3; ++i) out[i] = argA[i] * k + from[i];
        // Replaces the y that the loop has just written, so it must come after it. The height
        // peaks at h = 0.25.
        out[1] = static_cast<float>(std::sin(2 * h * kPi)) * argA[1] + from[1];
    } else {
        const float g = (h - 0.5f) * 2;
        const float k = g * 0.3f + 0.7f;
        for (int i = 0; i < 3; ++i) out[i] = argA[i] * k + from[i];
        out[1] = static_cast<float>(std::sin(g * kPi)) * (argA[1] * 0.5f) + from[1];
    }
    return true;
}

bool TweenPopSize(float* out, const float*, double time, double life, EaseFunction,
                  const float* argA, const float*) {
    const double u = TweenProgress(time, life);
    // The factor is 1 / 0.3, so the size is full at u = 0.3 and the min holds it there.
    const float k = static_cast<float>(std::min(1.0, u * 3.3333333333333335));
    out[0] = k * argA[0];
    out[1] = k * argA[1];
    // The factor is 1 / 0.6: four half waves fit into the first 60 % of the life. The width is 0
    // at u = 0.075, 0.225, 0.375 and 0.525, and full again from 0.6.
    const double flip = std::sin(std::min(1.0, u * 1.6666666666666667) * (4 * kPi));
    out[0] = static_cast<float>(1 - std::fabs(flip)) * out[0];
    return true;
}

bool TweenVec3ToArc(float* out, const float* from, double time, double life, EaseFunction,
                    const float* argA, const float*) {
    const double u = TweenProgress(time, life);
    const float uf = static_cast<float>(u);
    out[0] = (argA[0] - from[0]) * uf + from[0];
    out[2] = (argA[2] - from[2]) * uf + from[2];
    // y ends at its start height, not at argA's. Without fabs the sine would turn negative past
    // the life; with it, y makes another arc.
    out[1] = static_cast<float>(std::fabs(std::sin(u * kPi))) * (argA[1] - from[1]) + from[1];
    return true;
}

bool TweenPathThreePhase(float* out, const float* from, double time, double life,
                         EaseFunction curve, const float* argA, const float* argB) {
    const float u = static_cast<float>(TweenProgress(time, life));
    double w;
    if (u < 0.15f) {
        // The root makes the leg start fast: at u = 0.0375 half the way is already done.
        Lerp(out, from, argA, std::sqrt(u / 0.15f), 3);
        // The sway is frozen at the value it has when the second leg begins, and the last phase
        // freezes it at the value where that leg ends, so x does not jump at either change. For a
        // life of 10 s, w is 1.5, then runs with the time from 1.5 to 6, then stays 6.
        w = life * 0.15;
    } else if (u < 0.6f) {
        SecondLeg(out, argA, argB, (u - 0.15f) / 0.45000002f);
        w = time;
    } else {
        std::copy(argB, argB + 3, out);
        w = life * 0.6;
    }
    Sway(out, curve, w);
    return true;
}

bool TweenPathTwoPhase(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB) {
    const float u = static_cast<float>(TweenProgress(time, life));
    double w;
    if (u < 0.25f) {
        Lerp(out, from, argA, std::sqrt(4 * u), 3);
        w = life * 0.25;
    } else {
        // Past the life k exceeds 1, so the point moves on beyond argB while the sway continues.
        SecondLeg(out, argA, argB, (u - 0.25f) / 0.75f);
        w = time;
    }
    Sway(out, curve, w);
    return true;
}

bool TweenSizeThreePhase(float* out, const float* from, double time, double life, EaseFunction,
                         const float* argA, const float* argB) {
    const float u = static_cast<float>(TweenProgress(time, life));
    if (u >= 0.6f) {
        // From 60 % of the life the size is the start size, whatever the angle was before.
        std::copy(from, from + 2, out);
        return true;
    }
    // The angle waits at argB[0] during the first leg, then turns in step with the second. With
    // argB = (0, pi), u = 0.375 is half way, the sine is 1 and the size is argA.
    const float a = u < 0.15f ? argB[0] : (u - 0.15f) / 0.45f * argB[1] + argB[0];
    Lerp(out, from, argA, std::fabs(std::sin(a)), 2);
    return true;
}

bool TweenSizeTwoPhase(float* out, const float* from, double time, double life, EaseFunction,
                       const float* argA, const float* argB) {
    const float u = static_cast<float>(TweenProgress(time, life));
    // Nothing stops the turn at the end of the life: the angle grows past argB[0] + argB[1] as u
    // passes 1.
    const float a = u < 0.25f ? argB[0] : (u - 0.25f) / 0.75f * argB[1] + argB[0];
    Lerp(out, from, argA, std::fabs(std::sin(a)), 2);
    return true;
}

EaseFunction SwayPhase(std::int32_t phase) {
    // The slot carries the integer, not an address; it is never called.
    return reinterpret_cast<EaseFunction>(static_cast<std::intptr_t>(phase));
}

std::int32_t SwayPhaseOf(EaseFunction slot) {
    // Undoes SwayPhase, negative phases included: the cast there keeps the sign and this one
    // narrows back to the same number.
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(slot));
}

bool TweenVec3Parabola(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB) {
    const double c = curve(TweenProgress(time, life));
    const float cf = static_cast<float>(c), c2 = static_cast<float>(c * c);
    for (int i = 0; i < 3; ++i)
        out[i] = (argA[i] - from[i] + argB[i]) * cf + from[i] - argB[i] * c2;
    return true;
}

bool AnimFallSwing(float* out, const float* from, double time, double life, EaseFunction curve,
                   const float* argA, const float* argB) {
    const float c = curve(TweenProgress(time, life));
    const double w = argB[0], bearing = argB[2];
    const float radius = argB[1];
    // The raw time drives the turn, so its rate does not depend on the life or the curve.
    const double turn = w * time;
    // A unit vector going round in an upright plane that bearing turns about the y axis. At time 0
    // it is (cos b, 0, sin b), so the path starts radius away from from, not at it.
    const float swing[3] = {static_cast<float>(std::cos(turn) * std::cos(bearing)),
                            static_cast<float>(std::sin(turn)),
                            static_cast<float>(std::cos(turn) * std::sin(bearing))};
    for (int i = 0; i < 3; ++i) out[i] = from[i] + (argA[i] - from[i]) * c + radius * swing[i];
    return true;
}
