// Rows of the knife cuts; several ranges of effect numbers use them.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// A purple cut; a blue cut.
CEffect* KnifeHitRow(const EffectRequest& r);
CEffect* KnifeHitBlueRow(const EffectRequest& r);
// A blue ring burst of size 7 aimed at 0, then "sb022".
CEffect* KnifeRingBurstRow(const EffectRequest& r);
// Ring bursts aimed by the value (degrees) and faced by the yaw's sign.
CEffect* KnifeRingBurstBlueRow(const EffectRequest& r);
CEffect* KnifeRingBurstOrangeRow(const EffectRequest& r);
CEffect* KnifeCrossHitRow(const EffectRequest& r);
// The cross hit, a wide grey ring and dark concentration lines.
CEffect* KnifeCrossConcentrateRow(const EffectRequest& r);
// Rings in two layers round two crossing purple bursts aimed straight down.
CEffect* KnifeDoubleBurstRow(const EffectRequest& r);
// Three ring bursts 0.15 s apart, each round a blue glitter burst.
CEffect* KnifeBurstTrainRow(const EffectRequest& r);
CEffect* ShockwaveHitRow(const EffectRequest& r);
// The fourth knife skill along the yaw.
CEffect* KnifeSkill04Row(const EffectRequest& r);
// A combo of trunc(value) cuts, the height their interval.
CEffect* KnifeComboRow(const EffectRequest& r);
// Flurries of size 8: 16 cuts, or 24 with arc sparks.
CEffect* KnifeFlurry16Row(const EffectRequest& r);
CEffect* KnifeFlurry24Row(const EffectRequest& r);
CEffect* KnifeFlurryRow(const EffectRequest& r);
// Flurries of trunc(value) cuts, the height their interval.
CEffect* KnifeFlurrySlowRow(const EffectRequest& r);
CEffect* KnifeFlurryFastRow(const EffectRequest& r);
CEffect* RotateBlowBurstRow(const EffectRequest& r);

}  // namespace effect_rows
