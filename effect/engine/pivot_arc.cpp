/*
 * Eases angle and radius by one shared curve value; angle 0 puts the point at (0, -rho), pi/2 at
 * about (rho, 0).
 */
#include "effect/engine/pivot_arc.h"

#include <cmath>

bool TweenPivotArc(float* out, const float* from, double time, double life, EaseFunction curve,
                   const float* argA, const float*) {
    const float c = curve(TweenProgress(time, life));
    const float phi = from[0] + (from[1] - from[0]) * c;
    const float rho = argA[0] + (argA[1] - argA[0]) * c;
    out[0] = rho * std::sin(phi);
    out[1] = -rho * std::cos(phi);
    return true;
}
