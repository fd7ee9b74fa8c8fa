// The dispatcher rows that start the sword swings and the light pillars.
// What they make stays in the effect list; none hands anything back.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// The swing along the request's yaw; the strong one reaches higher and
// strikes with lightning.
CEffect* SwordSkillRow(const EffectRequest& r);
CEffect* StrongSwordSkillRow(const EffectRequest& r);
// Puffs and the beam skill of the request's size.
CEffect* BeamSwordSkillRow(const EffectRequest& r);
// The spiral skill, then "ef077".
CEffect* SpiralSwordSkillRow(const EffectRequest& r);
// A cool pillar of the request's size.
CEffect* CoolPillarRow(const EffectRequest& r);
// A warm pillar 1.75 times the size, it and its parts the request's value
// in seconds late.
CEffect* DelayedWarmPillarRow(const EffectRequest& r);
// Seven cool pillars on a circle of 15 about the target and one at its
// centre, all a second late, with their sounds.
CEffect* PillarCircleRow(const EffectRequest& r);
// Puffs and a great pillar of size 6.
CEffect* GreatPillarRow(const EffectRequest& r);
// A great pillar of the request's size (6 for a size of 0).
CEffect* SizedGreatPillarRow(const EffectRequest& r);
// Puffs, five warm pillars on a circle 0.2 s late and a wider one at the
// centre.
CEffect* PillarFiveRow(const EffectRequest& r);

}  // namespace effect_rows
