// Short status pictures made only of particles: spider webs popping up on a
// bound unit, and three kinds of flat rings stacked at a unit's feet that
// converge, shrink or pulse; with the curves and the inward spiral that
// drive the rings.
#pragma once

#include "effect/engine/tweens.h"

// The rings' curves of the progress u.
// 1 until 0.2, falling straight to 0 at 0.6, then 0.
float CurveHoldThenFall(double u);
// 0 until 0.65, then rising straight to 1 at the end.
float CurveRiseAfter65(double u);
// 0 until 0.3, then rising straight to 1 at the end.
float CurveRiseAfter30(double u);
// 0 until 0.2, one sine hump up to 1 and back to 0 by 0.6, a quarter sine up
// to 1 by 0.8, then 1.
float CurvePulseThenShrink(double u);

// A position that spirals round `from` in the horizontal plane: with c =
// curve(time / life), distance c * argA[0] at the angle argA[1] + c *
// argA[2], measured from +z towards +x. A life of 0 or less counts as the
// end. True.
bool TweenSpiralIn(float* out, const float* from, double time, double life, EaseFunction curve,
                   const float* argA, const float* argB);

// Five webs 0.07 s apart, every other one with a crackle.
void SpawnSpiderWebs(const float* position, float size);
// Three rings 120 degrees apart that spiral into the unit and vanish.
void SpawnConvergingRings(const float* position, float size);
// Three pairs of rings that shrink to nothing from 30 % of their life.
void SpawnShrinkingRings(const float* position, float size);
// Three pairs of rings that squeeze and swell, then settle at half size.
void SpawnPulsingRings(const float* position, float size);
