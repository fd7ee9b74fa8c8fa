// Rows of the effect numbers that start drains and rising motes; several
// ranges of effect numbers use them.
#pragma once

#include <cstdint>

#include "effect/spells/drain.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

// A drain volley from the position to the second point at scale / divisor.
template <void (*spawn)(const float*, const float*, float), int divisor>
CEffect* DrainRow(const EffectRequest& r) {
    spawn(r.position.data(), r.secondPoint.data(), r.scale / divisor);
    return nullptr;
}

// The same with the spawners that take an extra delay, here none.
template <void (*spawn)(const float*, const float*, float, double), int divisor>
CEffect* DelayedDrainRow(const EffectRequest& r) {
    spawn(r.position.data(), r.secondPoint.data(), r.scale / divisor, 0);
    return nullptr;
}

inline CEffect* SixDrainsRow(const EffectRequest& r) {
    SpawnSixDrains(r);
    return nullptr;
}

// Rising motes at the position in `colour` on layer 5, `factor` x scale.
template <std::uint32_t colour, int factor>
CEffect* RisingMotesRow(const EffectRequest& r) {
    SpawnRisingMotes(r.position.data(), colour, factor * r.scale, 5);
    return nullptr;
}

inline CEffect* PurpleRisingMotesRow(const EffectRequest& r) {
    SpawnPurpleRisingMotes(r.position.data(), 2 * r.scale);
    return nullptr;
}

// Purple motes on layer 5 and black ones on layer 2.
inline CEffect* TwoLayerRisingMotesRow(const EffectRequest& r) {
    SpawnRisingMotes(r.position.data(), 0xc8643296, r.scale, 5);
    SpawnRisingMotes(r.position.data(), 0xc8000000, r.scale, 2);
    return nullptr;
}

}  // namespace effect_rows
