// The wired rows of effect numbers 1 to 150.
#include <array>

#include "effect/effect_rows.h"
#include "effect/hit_spawners.h"
#include "effect/lightning.h"
#include "effect/particle_spawners.h"
#include "effect/sound_effect.h"

namespace {

using effect_rows::ValueOf;

CEffect* GlitterRingRow(const EffectRequest& r) {
    SpawnBallGlitter(r.position.data(), 0xc8c86432, r.scale * 1.5f);
    SpawnRingBurst(r.position.data(), 0xf0c85032, r.scale, 1, 1.4f, 0);
    return nullptr;
}

CEffect* RedGlitterBurstRow(const EffectRequest& r) {
    SpawnRedGlitterBurst(r.position.data(), r.scale);
    return nullptr;
}

CEffect* RedSparkRingRow(const EffectRequest& r) {
    SpawnRedSparkBurst(r.position.data(), r.scale);
    SpawnRingBurst(r.position.data(), 0xf0c85032, r.scale, 2, 1, 0);
    return nullptr;
}

CEffect* ThunderBallRow(const EffectRequest& r) {
    CThunderBall::Create(r.position.data(), r.scale * 1.1f + 7, 0.7f, 1, 0.5);
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef098", 100, 0);
    return nullptr;
}

CEffect* DriftingSmokeRow(const EffectRequest& r) {
    const float drift[3] = {ValueOf(r), 0, 0};
    SpawnSmokePuffs(r.position.data(), 0xa0f0f0f0, r.scale, drift, 0);
    return nullptr;
}

constexpr std::array kRows{
    EffectRowEntry{11, GlitterRingRow},    EffectRowEntry{12, RedGlitterBurstRow},
    EffectRowEntry{18, RedSparkRingRow},   EffectRowEntry{36, ThunderBallRow},
    EffectRowEntry{139, DriftingSmokeRow},
};

}  // namespace

std::span<const EffectRowEntry> EffectRows1To150() {
    return kRows;
}
