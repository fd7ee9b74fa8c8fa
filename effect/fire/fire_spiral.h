// The fire spiral, two arms of fire pillars winding into a central blaze
// (with a faster form and a form with rings of fire), and the beam strikes,
// thirty double bolts of beam heads falling on random ground points. Both
// lay out delayed sub-effects at once and keep nothing. Main thread only.
#pragma once

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

// Fifty-one pairs of fires mirrored through `position`, each pair 0.04 s
// after the last, spiralling in from 23 `size` to the centre, where the
// last pair blazes; wind swirls, waves and concentration lines follow. Every
// delay is divided by `speed`.
void SpawnFireSpiral(const float* position, float size, float speed);
// The spiral at speed 2 and three rings of eight fires round it.
void SpawnFireSpiralRings(const float* position, float size);
// Thirty ground points within 20 units of `position` (whatever the size),
// 0.075 s apart: a glow on each, two red beam heads falling on it from 20
// units above a second later, and a red explosion.
void SpawnBeamHeadStrikes(const float* position, float size);

namespace effect_rows {

CEffect* FireSpiralRow(const EffectRequest& request);
CEffect* FastFireSpiralRow(const EffectRequest& request);
CEffect* FireSpiralRingsRow(const EffectRequest& request);
CEffect* BeamHeadStrikesRow(const EffectRequest& request);

}  // namespace effect_rows
