// Rows of the wind slashes: a row of three or five swipes, or three lying
// on the floor, each with its sounds.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// Three orange swipes with a wide glow, then "sb021", "ef908", "ef909" and
// "ef044".
CEffect* WindSlashRow(const EffectRequest& r);
// Two red puffs and white concentration lines about five amber swipes, then
// their six sounds.
CEffect* WindSlashFiveRow(const EffectRequest& r);
// The three swipes lying on the floor with the first row's sounds.
CEffect* WindSlashFloorRow(const EffectRequest& r);

}  // namespace effect_rows
