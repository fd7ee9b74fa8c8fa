// The dispatcher rows of the skill hit star, the shear and blast hits, the
// ice needle row and the machine-gun shot. P is the request's position, s
// its scale. Each returns null except the machine-gun shot, which hands its
// CMachineGun to the caller.
#pragma once

#include "effect/engine/effect_dispatcher.h"

namespace effect_rows {

// Hit sparks, the star at 0.15 s, "ef044" and "ef073".
CEffect* SkillHitStarRow(const EffectRequest& request);
CEffect* ShearHitRow(const EffectRequest& request);
CEffect* GreenShearHitRow(const EffectRequest& request);
CEffect* BlastHitRow(const EffectRequest& request);
CEffect* BigBlastHitRow(const EffectRequest& request);
// n = trunc(s / 5), at least 1, needles of size 0.5 n + 3 along the bearing
// of the first angle a: (sin a, 0, cos a).
CEffect* IceNeedleRowRow(const EffectRequest& request);
CEffect* MachineGunShotRow(const EffectRequest& request);

}  // namespace effect_rows
