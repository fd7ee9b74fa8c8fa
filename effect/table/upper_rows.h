// Rows of the effect numbers that raise upper-cut pillars; several ranges of
// effect numbers use them.
#pragma once

#include <cstdint>

#include "effect/hits/upper_pillar.h"
#include "effect/table/effect_rows.h"

namespace effect_rows {

// One pillar in `colour` on particle layer `layer`, speed 1.0, sounds on.
template <std::uint32_t colour, std::int32_t layer>
CEffect* UpperRow(const EffectRequest& r) {
    new efEffect::CUpper(r.position.data(), r.scale, colour, 1.0f, true, layer);
    return nullptr;
}

// A pillar through one of the plain upper spawners.
template <void (*spawn)(const float*, float)>
CEffect* UpperSpawnerRow(const EffectRequest& r) {
    spawn(r.position.data(), r.scale);
    return nullptr;
}

// The pillar only for a request without a value.
template <std::uint32_t colour>
CEffect* UpperWithoutValueRow(const EffectRequest& r) {
    if (ValueOf(r) == 0) new efEffect::CUpper(r.position.data(), r.scale, colour, 1.0f, true, 5);
    return nullptr;
}

// A rainbow pillar at the height's speed when the request has no value,
// then always a pale enchant aura of height x scale, handed back.
CEffect* RainbowUpperEnchantRow(const EffectRequest& r);
// A silent red pillar and a loud orange one, then two late smoke bursts.
CEffect* TwinUpperSmokeRow(const EffectRequest& r);
// A combo burst and a pillar at a third of the scale in the variant's
// colours, both in the held group, then an enchant aura handed back.
CEffect* VariantUpperEnchantRow(const EffectRequest& r);

}  // namespace effect_rows
