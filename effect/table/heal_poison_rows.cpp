/*
 * Builds poison, curse and healing effects out of shared spawners, together with their sounds.
 * Each row starts its visuals first and then queues sounds, if it has any, with a delay that
 * matches the moment the visual closes. Two local helpers carry that delay, one for sounds and one
 * for puffs.
 */
#include "effect/table/heal_poison_rows.h"

#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/healing/area_healing.h"
#include "effect/spells/drain.h"
#include "effect/spells/poison_cloud.h"
#include "effect/spells/sakura.h"
#include "effect/toolkit/particle_spawners.h"

namespace effect_rows {

namespace {

void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

// A billboard puff whose start waits `delay` seconds.
void LatePuff(const char* texture, const float* at, double life, float size, std::uint32_t colour,
              std::int32_t layer, double delay) {
    // The spawner may return null, and then there is nothing to hold back. A time below zero makes
    // the puff wait.
    if (CBillboard* puff = SpawnBillboardPuff(texture, at, life, size, colour, layer))
        puff->time = -delay;
}

}  // namespace

CEffect* VioletPoisonRow(const EffectRequest& r) {
    new efEffect::CBatPoison(r.position.data(), r.scale / 3, 0.6f, 0xa0c86496, 0x78c86496, 5);
    PlaySounds({"ef072", "ef098"}, 0);
    return nullptr;
}

CEffect* PoisonDrainRow(const EffectRequest& r) {
    SpawnGreenPoisonCloud(r.position.data(), r.scale * 3);
    SpawnBlueDrainDelayed(r.position.data(), r.secondPoint.data(), r.scale, 0);
    return nullptr;
}

CEffect* CurseSpiralRow(const EffectRequest& r) {
    SpawnCurseSpiral(r.position.data(), r.scale, r.scale * 4, 6.283185f, 0.9);
    PlaySounds({"ef077c"}, 0);
    // Matches the spiral's 0.9 s above; change both together.
    PlaySounds({"ef807z", "ef063", "ef064", "ef098", "ef103"}, 0.9);
    return nullptr;
}

CEffect* GreatCurseSpiralRow(const EffectRequest& r) {
    const float* at = r.position.data();
    const float s = r.scale;
    SpawnCurseSpiral(at, s, s * 6, 12.56637f, 1.3);
    LatePuff("circle_04", at, 0.4, s * 4, 0xa0f0f0f0, 6, 1.3);
    // Six pairs of rings from 1.3 to 1.8 s, a light one on layer 6 and a violet one on layer 2.
    for (int k = 0; k < 6; ++k) {
        LatePuff("circle_11", at, 0.6, s * 3, 0xa0c8c8c8, 6, 1.3 + 0.1 * k);
        LatePuff("circle_11", at, 0.6, s * 3, 0xa0643296, 2, 1.3 + 0.1 * k);
    }
    PlaySounds({"ef077c", "ef807z", "ef063", "ef064", "ef098", "ef103"}, 1.3);
    return nullptr;
}

CEffect* DarkVioletPoisonRow(const EffectRequest& r) {
    new efEffect::CBatPoison(r.position.data(), r.scale / 3, 0.6f, 0xa0000000, 0x78000000, 2);
    new efEffect::CBatPoison(r.position.data(), r.scale / 3, 0.6f, 0xa0643296, 0x78643296, 5);
    PlaySounds({"ef807z", "ef063", "ef064", "ef098", "ef103"}, 0);
    return nullptr;
}

CEffect* HealingLeafRow(const EffectRequest& r) {
    SpawnWeakBlueHealing(r.position.data(), r.scale, ValueOf(r));
    // The cast cuts to a whole number: scale 2.5 gives 32, and a scale below 1/13 gives 0.
    SpawnLeafBurst(r.position.data(), /*raise=*/0, r.scale * 1.82f,
                   static_cast<std::int32_t>(r.scale * 13), /*delay=*/0.2);
    return nullptr;
}

}  // namespace effect_rows
