/*
 * Turns an effect request into the particles and sounds of a sword hit. Each row reads the
 * position, and where needed the scale and the value, passes them to spawners and returns null, so
 * the caller gets no handle on what was started. The five coloured bursts differ only in the
 * colours they give to SlashBurst. Sparks that follow a flash take their delay from what the flash
 * spawner returns.
 */
#include "effect/table/sword_hit_rows.h"

#include <cmath>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/hits/sword_hits.h"
#include "effect/hits/sword_skills.h"
#include "effect/hits/sword_spiral.h"
#include "effect/hits/thrust_spawners.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace effect_rows {

namespace {

// Callers fill this by position from a brace list and all four fields have one type, so reordering
// them would swap colours without an error. In the five sets core and halo share their low 24 bits
// and differ in the top byte, 0x8c against 0xc8.
struct SlashColours {
    std::uint32_t core, halo, balls, arcs;
};

// The flash has to come first, because it returns the time `late` that both spark spawners wait
// for. Sizes grow with the scale: at 2 the balls get 2.2 and the arcs 2.4.
void SlashBurst(const EffectRequest& r, const SlashColours& colours) {
    const float* p = r.position.data();
    const float s = r.scale;
    const double late = SpawnTripleImpactFlash(p, colours.core, s, ValueOf(r), colours.halo);
    SpawnBallSparks(p, colours.balls, 0.15f, 1.1f * s, 8, 0.6, late);
    SpawnArcHitSparksEx(p, colours.arcs, 1.2f * s, 12, 0.5f, 0.8, late);
    PlaySoundEffect("sb020", 100, 0);
    PlaySoundEffect("sb023", 100, 0);
}

}  // namespace

CEffect* SlashFlashRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const double late = SpawnTripleImpactFlash(p, 0x8cdc4669, r.scale, ValueOf(r), 0xc8dc4669);
    SpawnBallSparks(p, 0x8cc86432, 0.15f, 0.8f * r.scale, 4, 0.6, late);
    PlaySoundEffect("sb020", 100, 0);
    return nullptr;
}

CEffect* RoseSlashBurstRow(const EffectRequest& r) {
    SlashBurst(r, {0x8cdc4669, 0xc8dc4669, 0x8cc86432, 0xf0c83232});
    return nullptr;
}

CEffect* GreenSlashBurstRow(const EffectRequest& r) {
    SlashBurst(r, {0x8c32c832, 0xc832c832, 0x8c64fa14, 0xf0145014});
    return nullptr;
}

CEffect* GoldSlashBurstRow(const EffectRequest& r) {
    SlashBurst(r, {0x8c969632, 0xc8969632, 0x8cc86432, 0xf03c3c14});
    return nullptr;
}

CEffect* BlueSlashBurstRow(const EffectRequest& r) {
    SlashBurst(r, {0x8c6464c8, 0xc86464c8, 0x8c87cdeb, 0xf03232c8});
    return nullptr;
}

CEffect* OrangeSlashBurstRow(const EffectRequest& r) {
    SlashBurst(r, {0x8cc85032, 0xc8c85032, 0x8cc86432, 0xf0c83232});
    return nullptr;
}

CEffect* SpiralSlashRow(const EffectRequest& r) {
    SpawnSpiralSlash(r.position.data(), r.scale, ValueOf(r));
    return nullptr;
}

// The request's scale is ignored here; SkillHitSmokeRow is the one that honours it.
CEffect* SkillHitSmokeLargeRow(const EffectRequest& r) {
    SpawnSkillHitSmoke(r.position.data(), 15);
    return nullptr;
}

CEffect* SkillHitSmokeRow(const EffectRequest& r) {
    SpawnSkillHitSmoke(r.position.data(), r.scale);
    return nullptr;
}

CEffect* ThunderSwordRow(const EffectRequest& r) {
    SpawnThunderSwordSkill(r.position.data(), r.scale);
    return nullptr;
}

CEffect* SmokySpiralSwordRow(const EffectRequest& r) {
    using particle_recipe::kTwoPi;
    using particle_recipe::U;
    const auto& p = r.position;
    const float s = r.scale;
    for (int i = 0; i < 100; ++i) {
        // For U() from 0 to 1 and a scale of 10, w lies between 3.2 and 4.
        const float w = (0.4f + 0.09999999f * U()) * s * 0.8f;
        const float theta = U() * kTwoPi;
        // The distance runs from half of w to all of it, which keeps the middle of the column free
        // of wisps.
        const float d = w / 2 + U() * w / 2;
        const float at[3] = {p[0] + d * std::cos(theta), p[1], p[2] + d * std::sin(theta)};
        // The spawner may return null, hence the test. A negative time makes the wisp wait: number
        // 99 starts 0.99 s late.
        if (CBillboard* wisp = SpawnRisingSmokePuff(at, 0x64c83232, 0.4, w / 3, 2 * s, 10))
            wisp->time = -0.01 * i;
    }
    SpawnSparkBallBurstEx(p.data(), 0, s);
    SpawnSwordSkill05(p.data(), s);
    PlaySoundEffect("ef077", 100, 0);
    return nullptr;
}

}  // namespace effect_rows
