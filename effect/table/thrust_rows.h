// The dispatcher rows of the spear thrusts, shared by several ranges of
// effect numbers. The bearing is the request's first angle E (radians):
// (sin E, 0, cos E); rows that take a direction as such read the three
// angles. Each returns null (everything they make belongs to the list).
#pragma once

#include "effect/engine/effect_dispatcher.h"

namespace effect_rows {

CEffect* RedThrustRow(const EffectRequest& request);        // along the bearing
CEffect* RedThrustFlurryRow(const EffectRequest& request);  // ten, 0.1 s apart
CEffect* BlueThrustRow(const EffectRequest& request);       // along the bearing
CEffect* LightningThrustRow(const EffectRequest& request);  // strike, then blue thrust
CEffect* RedThrustBurstRow(const EffectRequest& request);   // rings, two bursts, red hit
CEffect* BlueThrustHitRow(const EffectRequest& request);    // the hit alone, along the angles
CEffect* BlueThrustAlongAnglesRow(const EffectRequest& request);

}  // namespace effect_rows
