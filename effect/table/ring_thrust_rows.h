// The dispatcher rows that start the spinning ring hits, the cone thrusts
// and the thrust hits. The thrust rows 137 and 138 hand back the registered
// thrust hit (a holder keeps it by setting its kept bit); 144 hands back an
// unregistered flare that its requester owns.
#pragma once

#include <cstdint>

#include "effect/table/effect_rows.h"

namespace effect_rows {

// A blue ring hit of the request's size with eight blue ring hits around it.
CEffect* BlueRotateRingRow(const EffectRequest& r);
CEffect* SparkThrustRow(const EffectRequest& r);
CEffect* IceThrustRow(const EffectRequest& r);
// A medium slash, sparks, a thrust hit and the flare it hands back.
CEffect* SlashThrustFlareRow(const EffectRequest& r);
// Four blast sounds and a blue ring hit of size 15.
CEffect* BlueRotateHitRow(const EffectRequest& r);
CEffect* RedRotateHitRow(const EffectRequest& r);
// Two sounds and a red ring hit of size 15.
CEffect* LargeRedRotateHitRow(const EffectRequest& r);
// Two cones along the request's yaw, then a red ring hit.
CEffect* ThrustConesRow(const EffectRequest& r);
CEffect* ConeBlastRow(const EffectRequest& r);
// A thrust hit along the request's yaw of the request's size.
CEffect* YawThrustRow(const EffectRequest& r);
CEffect* BlueYawThrustRow(const EffectRequest& r);

}  // namespace effect_rows
