// Rows of the big explosion, the fire blasts and the smoking fire hits;
// two ranges of effect numbers use them.
#pragma once

#include "effect/engine/sound_effect.h"
#include "effect/fire/big_explosion.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_spawners.h"

namespace effect_rows {

inline CEffect* OrangeExplosionRow(const EffectRequest& r) {
    SpawnOrangeExplosion(r);
    return nullptr;
}

// A fire blast at the position, its size the scale.
template <void (*kSpawn)(const float*, float)>
CEffect* FireBlastRow(const EffectRequest& r) {
    kSpawn(r.position.data(), r.scale);
    return nullptr;
}

// A fire hit with a double ring, smoke thrown from a little below the point
// and a spark burst; `kArcs` adds sparks fanning out along the ground and
// the blast sound "ef060".
template <bool kArcs>
CEffect* SmokingFireHitRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float s = r.scale;
    SpawnPlainImpactFlash(p, 0xdcc83232, s, 0);
    SpawnBallSparks(p, 0x8cc85032, 0.15f, s * 1.1f, 8, 0.6, 0);
    if (kArcs) SpawnArcHitSparks(p, 0xf0c83232, s * 1.2f, 12, 0.5f, 0.8, 0);
    SpawnDoubleRing(p, 0xc8c85032, s * 0.8f, 0);
    const float lowered[3] = {p[0], p[1] - 0.15f * s, p[2]};
    SpawnFireSmokeThrow(lowered, s * 0.3f, /*life=*/0.5, /*phase=*/0.3);
    SpawnFireSparkBurst(p, s * 0.6f);
    for (const char* sound : {"sb002", "sb005", "ef064"}) PlaySoundEffect(sound, 100, 0);
    if (kArcs) PlaySoundEffect("ef060", 100, 0);
    return nullptr;
}

}  // namespace effect_rows
