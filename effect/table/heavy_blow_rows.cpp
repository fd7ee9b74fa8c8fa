/*
 * Starts streak slashes, impacts and down hits at the request's position. The rows return null, so
 * the caller gets no hold on what they start. Some read the scale, while the two slashes and the
 * directed impact use fixed numbers instead.
 */
#include "effect/table/heavy_blow_rows.h"

#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/hits/down_hits.h"
#include "effect/hits/ring_hits.h"
#include "effect/hits/streak_skill.h"

namespace effect_rows {

CEffect* StreakSlashRow(const EffectRequest& r) {
    // This slash and the steep one differ only in the number passed here, -0.1 against 1.4.
    SpawnStreakSlash(r.position.data(), -0.1f);
    return nullptr;
}

CEffect* SteepStreakSlashRow(const EffectRequest& r) {
    SpawnStreakSlash(r.position.data(), 1.4f);
    return nullptr;
}

// The colour choice is fixed at compile time, so each choice has its own function for a table to
// point at.
template <bool kYellow>
CEffect* StreakStrikeRow(const EffectRequest& r) {
    SpawnStreakStrike(r.position.data(), r.scale, kYellow);
    return nullptr;
}

template <bool kYellow>
CEffect* StreakSparkStrikeRow(const EffectRequest& r) {
    SpawnStreakSparkStrike(r.position.data(), r.scale, kYellow);
    return nullptr;
}

// The template bodies are in this source file, so other files can link only to the versions
// instantiated here. A new argument needs its own line.
template CEffect* StreakStrikeRow<false>(const EffectRequest&);
template CEffect* StreakStrikeRow<true>(const EffectRequest&);
template CEffect* StreakSparkStrikeRow<false>(const EffectRequest&);
template CEffect* StreakSparkStrikeRow<true>(const EffectRequest&);

CEffect* WaveImpactRow(const EffectRequest& r) {
    PlaySoundEffect("ef073", 100, 0);
    auto* impact = new efEffect::CWaveImpact(/*waveLife=*/0.4, /*interval=*/0.1, r.position.data(),
                                             r.scale, 0x4b6464c8, 0x5ac86432,
                                             /*waveCount=*/3, /*wavesMade=*/1);
    // The first wave at once. The count starts at 1 and this wave raises it
    // too, so the effect makes two waves in all, not three.
    impact->SpawnWave();
    return nullptr;
}

CEffect* DirImpactRow(const EffectRequest& r) {
    const float yaw = r.angles[0];
    // A flat unit vector from a yaw in radians: 0 points along z, a quarter turn along x.
    const float direction[3] = {std::sin(yaw), 0, std::cos(yaw)};
    new efEffect::CDirImpact(r.position.data(), direction, 15.0f);
    return nullptr;
}

CEffect* PurpleHitBurstRow(const EffectRequest& r) {
    SpawnPurpleHitBurst(r.position.data(), r.scale);
    return nullptr;
}

CEffect* FireRingDownHitRow(const EffectRequest& r) {
    SpawnFireRingHit(r.position.data(), r.scale, 0);
    // The down hit gets half the scale of the ring hit it goes with.
    new efEffect::CDownHitEx(r.position.data(), 0.5f * r.scale);
    return nullptr;
}

CEffect* FireDoubleRingDownHitRow(const EffectRequest& r) {
    SpawnFireDoubleRingHit(r.position.data(), r.scale, 0);
    new efEffect::CDownHitEx(r.position.data(), 0.5f * r.scale);
    return nullptr;
}

CEffect* DownHitRingsRow(const EffectRequest& r) {
    SpawnDownHitRings(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
