// Rows of the effect numbers that start revivals, fortunes, star bursts,
// dark magic, fatal hits, burst strikes and dash hits.
#pragma once

#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/healing/revival.h"
#include "effect/hits/dash_hits.h"
#include "effect/spells/dark_magic.h"
#include "effect/spells/drain.h"
#include "effect/spells/sakura.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/lightning.h"

namespace effect_rows {

// A revival with the value's whole part as its flash waves, the central
// flash scale x `flashFactor` (0 for none). The revivals, dark magic and
// strikes of these rows stay in the list; nothing goes back to the caller.
template <float flashFactor, std::uint8_t pale>
CEffect* RevivalRow(const EffectRequest& r) {
    new efEffect::CRevival(r.position.data(), r.scale, static_cast<std::int32_t>(ValueOf(r)),
                           flashFactor * r.scale, pale);
    return nullptr;
}

template <std::int32_t waves, float flashSize>
CEffect* FixedRevivalRow(const EffectRequest& r) {
    new efEffect::CRevival(r.position.data(), r.scale, waves, flashSize, 1);
    return nullptr;
}

template <void (*spawn)(const float*, float)>
CEffect* SpawnAtScaleRow(const EffectRequest& r) {
    spawn(r.position.data(), r.scale);
    return nullptr;
}

template <std::uint8_t thunder, std::int32_t holes, std::uint8_t heavy>
CEffect* DarkMagicRow(const EffectRequest& r) {
    new efEffect::CDarkMagic(r.position.data(), thunder, holes, heavy, 1.0, 2.5f * r.scale);
    return nullptr;
}

template <std::uint32_t colour>
CEffect* FatalHitRow(const EffectRequest& r) {
    SpawnFatalHit(r.position.data(), colour, r.scale, colour);
    return nullptr;
}

inline CEffect* ThunderFatalHitRow(const EffectRequest& r) {
    FatalHitRow<0xc8969632>(r);
    CThunderBall::Create(r.position.data(), r.scale * 1.1f + 7, 0.7f, 1, 0.5);
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef098", 100, 0);
    return nullptr;
}

// The strike size: the scale, or 5 when it is 0.
inline float StrikeSize(const EffectRequest& r) {
    return r.scale == 0 ? 5.0f : r.scale;
}

inline CEffect* BurstStrikeRow(const EffectRequest& r) {
    new efEffect::CBurstStrike(r.position.data(), StrikeSize(r), 0);
    return nullptr;
}

// Three streaks 0.1 s apart, each taking the value's seconds, and a burst
// strike at the target as the first arrives.
inline CEffect* TripleDashStrikeRow(const EffectRequest& r) {
    const float z = StrikeSize(r);
    const double travel = ValueOf(r);
    new efEffect::CBurstStrike(r.secondPoint.data(), z, travel);
    for (int k = 0; k < 3; ++k) {
        SpawnWindDash(r.position.data(), r.secondPoint.data(), 0.8f * z, 0xc86464c8, travel,
                      0.1 * k);
        PlaySoundEffect("ef907", 100, 0.1 * k);
    }
    return nullptr;
}

inline CEffect* BlueDashHitRow(const EffectRequest& r) {
    SpawnDashHit(r.position.data(), r.secondPoint.data(), StrikeSize(r), true, false, ValueOf(r));
    return nullptr;
}

inline CEffect* BlueWeaponDashHitRow(const EffectRequest& r) {
    SpawnBlueDashHit(r.position.data(), r.secondPoint.data(), r.scale, true, ValueOf(r));
    return nullptr;
}

// A dash of size 5; then purple drains from the target back to the start
// as it arrives.
inline CEffect* DashDrainRow(const EffectRequest& r) {
    const double travel = ValueOf(r);
    SpawnDashHit(r.position.data(), r.secondPoint.data(), 5, false, false, travel);
    SpawnPurpleDrainDelayed(r.secondPoint.data(), r.position.data(), 1, travel);
    return nullptr;
}

// A dash of size 5; then petals falling from the target as it arrives.
inline CEffect* DashPetalsRow(const EffectRequest& r) {
    const double travel = ValueOf(r);
    const float* q = r.secondPoint.data();
    SpawnDashHit(r.position.data(), q, 5, false, false, travel);
    SpawnSakura("sakura", q, 0.4f, 0xf0643296, 12, 100, q[1] - 5, 5, 1.5, travel);
    return nullptr;
}

}  // namespace effect_rows
