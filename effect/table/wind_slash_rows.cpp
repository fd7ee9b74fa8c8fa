/*
 * Starts the wind slashes and their sounds from the request's position and scale. Each row spawns
 * its swipes with the shared glow factor, plays its list of sounds through PlaySounds and returns
 * null.
 */
#include "effect/table/wind_slash_rows.h"

#include <initializer_list>

#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/wind_slashes.h"
#include "effect/marks/concentrate.h"
#include "effect/toolkit/particle_spawners.h"

namespace effect_rows {

namespace {

// Shared by all three rows, so a change here alters the glow of the standing and the floor swipes
// alike.
constexpr float kGlowFactor = 3.2f;

// The names all start together with no delay; their order in the list does not space them out.
void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

}  // namespace

CEffect* WindSlashRow(const EffectRequest& r) {
    SpawnWindSlashes(r.position.data(), 0xc8c85032, r.scale, 3, kGlowFactor);
    PlaySounds({"sb021", "ef908", "ef909", "ef044"});
    return nullptr;
}

CEffect* WindSlashFiveRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float s = r.scale;
    SpawnBillboardPuff("circle_04", p, 0.4, s * 3.8f, 0x50ff6446, 5);
    // The spawner may return null, so the second puff is held back 0.08 s only if it exists.
    if (CBillboard* late = SpawnBillboardPuff("circle_04", p, 0.4, s * 3.8f, 0x50ff6446, 5))
        late->time = -0.08;
    new efEffect::CConcentrate(p, s * 9, 0.2f, 0x78ffffff, 5, 0.15, 0.005);
    SpawnWindSlashes(p, 0xc8c86432, s, 5, kGlowFactor);
    PlaySounds({"sb022", "ef908", "ef909", "ef933", "ef044", "ef703"});
    return nullptr;
}

CEffect* WindSlashFloorRow(const EffectRequest& r) {
    SpawnWindSlashPrimitives(r.position.data(), r.scale, kGlowFactor);
    PlaySounds({"sb021", "ef908", "ef909", "ef044"});
    return nullptr;
}

}  // namespace effect_rows
