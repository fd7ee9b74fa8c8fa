// Rows of the great spells that stand on the target alone: each builds its
// spell at the request's position and hands nothing back.
#pragma once

#include "effect/table/effect_rows.h"

namespace effect_rows {

// The world end at 1.5 times its base size whatever the request's scale:
// pale blue with a white flash, or dark blue with a black one.
CEffect* WorldEndPaleRow(const EffectRequest& r);
CEffect* WorldEndDarkRow(const EffectRequest& r);
// The iceberg: scaled (0.7, 0.25, 0.7) times the request's scale, its
// particles 0.35 times it.
CEffect* IcebergRow(const EffectRequest& r);

}  // namespace effect_rows
