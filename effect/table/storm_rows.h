// The dispatcher rows of the fire storm, the god power and the thunder
// grids. The god power's bearing is the request's first angle E:
// (sin E, 0, cos E); the grid rows that read their size from the request
// take the cell radius from the value and the diamond switch from the
// height word. Only the storm row of 210 hands its storm back.
#pragma once

#include "effect/engine/effect_dispatcher.h"

namespace effect_rows {

CEffect* MolotovFireStormRow(const EffectRequest& request);  // bomb, then a storm of 1.6
CEffect* ScaledFireStormRow(const EffectRequest& request);   // a storm of scale / 7
CEffect* HandedFireStormRow(const EffectRequest& request);   // the same, handed back
CEffect* FireStormRow(const EffectRequest& request);         // the same, not handed back
CEffect* RisingGodPowerRow(const EffectRequest& request);    // glow, then six tubes upwards
CEffect* BearingGodPowerRow(const EffectRequest& request);   // two tubes along the bearing
CEffect* ThunderCrushGridRow(const EffectRequest& request);
CEffect* ThunderGrid2Row(const EffectRequest& request);          // radius 2, two sounds
CEffect* ThunderGrid4Row(const EffectRequest& request);          // radius 4, four sounds
CEffect* BlueThunderGridRow(const EffectRequest& request);       // radius 3
CEffect* SizedBlueThunderGridRow(const EffectRequest& request);  // from the request
CEffect* LoudThunderGridRow(const EffectRequest& request);       // radius 3, size 2
CEffect* SizedLoudThunderGridRow(const EffectRequest& request);  // from the request

}  // namespace effect_rows
