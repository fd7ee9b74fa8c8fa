// Rows of the galaxy ball, the magic circle and the two auras their caller
// keeps (the energy ball and the magma pool, handed back unregistered).
#pragma once

#include <cstdint>

#include "effect/marks/energy_auras.h"
#include "effect/spells/galaxy_ball.h"
#include "effect/spells/magic_circle.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

// `variant` 1 the blue ball, 0 the fire one; `tenths` its duration.
template <std::uint8_t variant, int tenths>
CEffect* GalaxyBallRow(const EffectRequest& r) {
    SpawnGalaxyBall(r.position.data(), variant, r.scale, tenths / 10.0);
    return nullptr;
}

inline CEffect* MagicCircleRow(const EffectRequest& r) {
    SpawnMagicCircle(r.position.data(), r.scale);
    return nullptr;
}

// The colour set is the request's variant.
inline CEffect* EnergyBallRow(const EffectRequest& r) {
    return new efEffect::CEnergyBall(r.position.data(), r.scale, r.variant);
}

inline CEffect* MagmaRow(const EffectRequest& r) {
    return new efEffect::CMagma(r.position.data(), r.scale);
}

}  // namespace effect_rows
