// Rows of the bombs and the catastrophe: each builds its spell at the
// request's position and hands nothing back.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// A chant aura in the bomb's colours 4 units above the point, then the
// ember bomb or the frost bomb of size 17 and duration 3 s (the request's
// scale is not read).
CEffect* EmberBombRow(const EffectRequest& r);
CEffect* FrostBombRow(const EffectRequest& r);
// The catastrophe of size 0.4 times the request's scale.
CEffect* CatastropheRow(const EffectRequest& r);

}  // namespace effect_rows
