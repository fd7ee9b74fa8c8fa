/*
 * Starts the world end in two colourings and the iceberg, leaving the caller no pointer to them.
 */
#include "effect/table/great_spell_rows.h"

#include "effect/ice_wind_stone/iceberg.h"
#include "effect/spells/world_end.h"

CEffect* effect_rows::WorldEndPaleRow(const EffectRequest& r) {
    new efEffect::CWorldEnd(r.position.data(), 1.5f, 0x00a0d2f0, 0x00ffffff);
    return nullptr;
}

CEffect* effect_rows::WorldEndDarkRow(const EffectRequest& r) {
    new efEffect::CWorldEnd(r.position.data(), 1.5f, 0x00141450, 0x00000000);
    return nullptr;
}

CEffect* effect_rows::IcebergRow(const EffectRequest& r) {
    // The second axis is flattened: scale 10 gives 7, 2.5 and 7.
    const float scale[3] = {0.7f * r.scale, 0.25f * r.scale, 0.7f * r.scale};
    new efEffect::CIceberg(r.position.data(), scale, 0.35f * r.scale);
    return nullptr;
}
