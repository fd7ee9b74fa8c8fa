// Rows of the effect numbers that start the skill flash lines, the down
// hits and the directed impacts.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// The blue slash with its lines slanted by -0.1 and by 1.4 radians.
CEffect* StreakSlashRow(const EffectRequest& request);
CEffect* SteepStreakSlashRow(const EffectRequest& request);
// The flash-line strikes at the request's scale, orange or yellow.
template <bool kYellow>
CEffect* StreakStrikeRow(const EffectRequest& request);
template <bool kYellow>
CEffect* StreakSparkStrikeRow(const EffectRequest& request);
extern template CEffect* StreakStrikeRow<false>(const EffectRequest&);
extern template CEffect* StreakStrikeRow<true>(const EffectRequest&);
extern template CEffect* StreakSparkStrikeRow<false>(const EffectRequest&);
extern template CEffect* StreakSparkStrikeRow<true>(const EffectRequest&);

// "ef073", then two wave rings 0.1 s apart: the first at once, the second
// by a wave impact.
CEffect* WaveImpactRow(const EffectRequest& request);
// An impact of size 15 along the request's yaw on the ground plane.
CEffect* DirImpactRow(const EffectRequest& request);
CEffect* PurpleHitBurstRow(const EffectRequest& request);
// A fire ring hit (one ring or two), then a smash of half the scale.
CEffect* FireRingDownHitRow(const EffectRequest& request);
CEffect* FireDoubleRingDownHitRow(const EffectRequest& request);
CEffect* DownHitRingsRow(const EffectRequest& request);

}  // namespace effect_rows
