// The wired rows of effect numbers 1 to 150.
#include <algorithm>
#include <array>
#include <cstdint>

#include "effect/chant_aura.h"
#include "effect/concentrate.h"
#include "effect/effect_rows.h"
#include "effect/explosion.h"
#include "effect/hit_spawners.h"
#include "effect/lightning.h"
#include "effect/particle_spawners.h"
#include "effect/smoke_effects.h"
#include "effect/sound_effect.h"

namespace {

using effect_rows::ValueOf;

CEffect* GlitterRingRow(const EffectRequest& r) {
    // The glitter is spread half as wide again as the ring's scale: a request of scale 2 passes 3
    // here and 2 to the ring.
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
    // The fixed 7 keeps a base size at small scales: scale 0 passes 7 and scale 10 passes 18.
    CThunderBall::Create(r.position.data(), r.scale * 1.1f + 7, 0.7f, 1, 0.5);
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef098", 100, 0);
    return nullptr;
}

CEffect* DriftingSmokeRow(const EffectRequest& r) {
    // The request's value drives the drift along x alone.
    const float drift[3] = {ValueOf(r), 0, 0};
    SpawnSmokePuffs(r.position.data(), 0xa0f0f0f0, r.scale, drift, 0);
    return nullptr;
}

CEffect* RisingBallExplosionRow(const EffectRequest& r) {
    // The floor of 1.3 holds up to a scale of about 4.33: scale 4 would give 1.2 and is raised to
    // 1.3, while scale 10 gives 3.
    new efEffect::CExplode(r.position.data(), std::max(1.3f, r.scale * 0.3f), 0, r.scale, 1,
                           0x8cc85032, 1, 0, 0.5);
    return nullptr;
}

// Two passes 0.1 s apart of ring puffs in the variant's colour, a white
// puff and concentration lines.
CEffect* VariantRingPuffsRow(const EffectRequest& r) {
    static constexpr std::array<std::uint32_t, 6> kByVariant = {0x64c85050, 0x646464c8, 0x5064fa14,
                                                                0x64969632, 0x78643296, 0x64c86432};
    // Variants count from 1, so 1 to 6 map to entries 0 to 5. The range is checked before the
    // index is formed, and others, such as 0 or 7, take white.
    const std::uint32_t colour = r.variant >= 1 && r.variant <= 6
                                     ? kByVariant[static_cast<std::size_t>(r.variant - 1)]
                                     : 0x64ffffffu;
    const float* p = r.position.data();
    for (int i = 0; i < 2; ++i) {
        const double late = 0.1 * i;
        // Over both passes the coloured puffs start at 0, 0.08, 0.1 and 0.18 s. A start delay is
        // set as negative time, and a puff that could not be made is skipped.
        for (const double delay : {late, late + 0.08})
            if (CBillboard* puff = SpawnBillboardPuff("circle_11", p, 0.4, 40, colour, 5))
                puff->time = -delay;
        if (CBillboard* puff = SpawnBillboardPuff("circle_04", p, 0.4, 80, 0x64ffffff, 5))
            puff->time = -late;
        auto* lines = new efEffect::CConcentrate(p, 40, 0.2f, 0x786464c8, 5, 0.15, 0.005);
        lines->time = -late;
    }
    return nullptr;
}

// Unlike the other rows here, which return null, this one passes on what its spawner returns.
CEffect* ChantAuraRow(const EffectRequest& r) {
    return SpawnEffect129(r);
}

CEffect* DriftingSmokeEffectRow(const EffectRequest& r) {
    const float drift[3] = {ValueOf(r), 0, 0};
    SpawnSmokeEffect(r.position.data(), 0xa0f0f0f0, r.scale, drift, 0.4);
    return nullptr;
}

// Kept in ascending order of effect number; the array's size is deduced from the entries.
constexpr std::array kRows{
    EffectRowEntry{1, RisingBallExplosionRow},   EffectRowEntry{6, VariantRingPuffsRow},
    EffectRowEntry{11, GlitterRingRow},          EffectRowEntry{12, RedGlitterBurstRow},
    EffectRowEntry{18, RedSparkRingRow},         EffectRowEntry{36, ThunderBallRow},
    EffectRowEntry{129, ChantAuraRow},           EffectRowEntry{139, DriftingSmokeRow},
    EffectRowEntry{140, DriftingSmokeEffectRow},
};

}  // namespace

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const EffectRowEntry> EffectRows1To150() {
    return kRows;
}
