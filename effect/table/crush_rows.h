// Rows of the bursting rocks and the ball bursts; several ranges of effect
// numbers use them.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// A ball burst with its column of 0.8 x scale, then a rock of 1.25 x scale /
// 12 and the crack sounds.
CEffect* CrushRockRow(const EffectRequest& r);
// Five rocks after their bursts, then the impact sounds.
CEffect* CrushCrossRow(const EffectRequest& r);
CEffect* CrushDiamondRow(const EffectRequest& r);
CEffect* CrushFieldRow(const EffectRequest& r);
CEffect* BallGridRotateHitRow(const EffectRequest& r);
// Two small bursts 0.02 s apart.
CEffect* BallBurstPairRow(const EffectRequest& r);
// The bursts round the cells around the point and a spinning ring hit, in
// orange and blue or red and orange; the circled row first lays 32 more
// bursts twice round a square of 16 points 10 units out.
CEffect* RingRotateHitRow(const EffectRequest& r);
CEffect* RedRingRotateHitRow(const EffectRequest& r);
CEffect* CircledRingRotateHitRow(const EffectRequest& r);

}  // namespace effect_rows
