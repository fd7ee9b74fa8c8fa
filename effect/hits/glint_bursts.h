// Short hit and spell bursts made of particles and small sub-effects: the
// orange glint burst and its dressed-up forms, the blue spark burst and its
// volley, the single blue slash, the raised ring burst and the knife ring over a grid of ball
// bursts. Fire-and-forget: nothing here keeps what it makes. Main thread only.
#pragma once

#include <cstdint>

#include "effect/engine/effect_dispatcher.h"

// An orange star burst with stretched glints at `position`: `doubled` makes
// it denser and wider, `vertical` stretches the glints upwards instead of
// sideways. `size` scales everything.
void SpawnGlintBurst(const float* position, std::uint8_t doubled, float size,
                     std::uint8_t vertical);
// The single horizontal burst; a size of 0 is taken as 7.0.
void SpawnGlintBurstDefault(const float* position, float size);
// Red puffs and arc sparks under the doubled horizontal burst; a size of 0
// is taken as 7.0.
void SpawnDoubleGlintBurst(const float* position, float size);

// A blue crackle of sixteen streaks in the x-y plane, `delay` seconds late.
void SpawnBlueSparkBurst(const float* position, float size, double delay);
// Eight blue spark bursts on one point, 0.1 s apart; "ef026" at 95 %, and
// with `loud` also "ef300".
void SpawnBlueSparkVolley(const float* position, std::uint8_t loud, float size);

// One fast slash through `position` at `angle` degrees in the x-y plane (a
// negative angle counts from 360; a negative `facing` mirrors it to 360 -
// angle), its length growing with `lengthFactor`; flashes, sparks and sounds
// follow 0.1 s after it. Everything starts `delay` seconds late.
void SpawnBlueSlash(const float* position, float size, float angle, float facing,
                    float lengthFactor, double delay);

// Light gathers `height` above the point, waves open there, two rings spin
// opposite ways on the point and white wind streaks rise from it.
void SpawnRaisedRingBurst(const float* position, float height, float size);

// A knife ring burst over a three-by-three grid of ball bursts, a ring hit
// and its sounds; the grid, the ring hit and the sounds come 0.2 s late.
void SpawnKnifeGridBurst(const float* position, float size);

namespace effect_rows {

CEffect* GlintBurstRow(const EffectRequest& request);        // at the scale
CEffect* DoubleGlintBurstRow(const EffectRequest& request);  // at the scale
// Gathered at the request's value (a float) above the point.
CEffect* RaisedRingBurstRow(const EffectRequest& request);
// A single glint burst of size 7 with a grid of ball bursts of radius 2 and
// a ring hit; the grid of radius 3 and two more sounds under the double
// burst.
CEffect* GlintGridHitRow(const EffectRequest& request);
CEffect* DoubleGlintGridHitRow(const EffectRequest& request);
CEffect* QuietSparkVolleyRow(const EffectRequest& request);
CEffect* LoudSparkVolleyRow(const EffectRequest& request);
// Ring radius the scale, ball size the request's value (a float).
CEffect* DeepBlueSprayRow(const EffectRequest& request);
// Nine blue slashes at random angles around points near the request's,
// 0.15 s apart.
CEffect* BlueSlashFlurryRow(const EffectRequest& request);
// Red puffs, grey smoke, light and eight waves of arc sparks under a doubled
// upright glint burst (size 7 for a scale of 0).
CEffect* UprightGlintFlurryRow(const EffectRequest& request);
// The same with one wave of arc sparks and no smoke.
CEffect* UprightGlintBurstRow(const EffectRequest& request);
CEffect* KnifeGridBurstRow(const EffectRequest& request);

}  // namespace effect_rows
