// Rows of the sword hits: slash flashes with their sparks, the smoke spiral,
// the smoky skill column, the thunder sword and the smoky spiral skill.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// The triple flash in rose along the value's angle (radians), four ball
// sparks after it and "sb020".
CEffect* SlashFlashRow(const EffectRequest& r);
// The triple flash in one colour set with eight ball sparks and twelve arc
// sparks after it, then "sb020" and "sb023".
CEffect* RoseSlashBurstRow(const EffectRequest& r);
CEffect* GreenSlashBurstRow(const EffectRequest& r);
CEffect* GoldSlashBurstRow(const EffectRequest& r);
CEffect* BlueSlashBurstRow(const EffectRequest& r);
CEffect* OrangeSlashBurstRow(const EffectRequest& r);
// The smoke spiral along the value's angle (radians).
CEffect* SpiralSlashRow(const EffectRequest& r);
// The smoky skill column of size 15; of the request's size.
CEffect* SkillHitSmokeLargeRow(const EffectRequest& r);
CEffect* SkillHitSmokeRow(const EffectRequest& r);
CEffect* ThunderSwordRow(const EffectRequest& r);
// A hundred rising wisps 0.01 s apart, a white spark-ball burst, then the
// spiral skill and "ef077".
CEffect* SmokySpiralSwordRow(const EffectRequest& r);

}  // namespace effect_rows
