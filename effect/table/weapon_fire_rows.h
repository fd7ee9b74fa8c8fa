// Rows of the weapon hits, the burning ground and the pop-up numbers that
// several ranges of effect numbers share. The request's value is the swing
// angle in degrees and its yaw the facing, unless a row fixes them.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/hits/weapon_hits.h"
#include "effect/table/effect_rows.h"
#include "effect/toolkit/popup.h"

namespace effect_rows {

// The three grades of a hit: heavy sounds, slash spread, extra (in sizes)
// and screen rings.
struct HitGrade {
    bool heavy;
    float spread;
    float extraPerSize;
    bool rings;
};
inline constexpr HitGrade kLightHit{false, 1.0f, 0, false};
inline constexpr HitGrade kMediumHit{true, 1.4f, 1.5f, false};
inline constexpr HitGrade kHeavyHit{true, 3.0f, 2.0f, true};

// A slash hit wrapper at the request's angle and facing.
template <void (*kSpawn)(const float*, float, float, float)>
CEffect* SlashGradeRow(const EffectRequest& r) {
    kSpawn(r.position.data(), r.scale, ValueOf(r), r.angles[0]);
    return nullptr;
}

// The heavy slash hit swung straight down the screen.
inline CEffect* DownwardHeavySlashRow(const EffectRequest& r) {
    SpawnSlashHitHeavy(r.position.data(), r.scale, 180, 0);
    return nullptr;
}

template <const HitGrade& kGrade>
CEffect* IceSlashRow(const EffectRequest& r) {
    SpawnIceSlashHit(r.position.data(), kGrade.heavy, r.scale, ValueOf(r), r.angles[0],
                     kGrade.spread, kGrade.extraPerSize * r.scale, kGrade.rings);
    return nullptr;
}

template <const HitGrade& kGrade>
CEffect* WeaponHitRow(const EffectRequest& r) {
    SpawnWeaponHit(r.position.data(), kGrade.heavy, r.scale, ValueOf(r), r.angles[0], kGrade.spread,
                   kGrade.extraPerSize * r.scale, kGrade.rings, /*kind=*/4,
                   /*delay=*/0);
    return nullptr;
}

// A heavy weapon hit without a swing; `kExtra` adds its bolt sparks.
template <bool kExtra, std::int32_t kKind>
CEffect* UnswungWeaponHitRow(const EffectRequest& r) {
    SpawnWeaponHit(r.position.data(), true, r.scale, FLT_MAX, FLT_MAX, 3.0f,
                   kExtra ? 2 * r.scale : 0, true, kKind, 0);
    return nullptr;
}

// A burning patch of half the scale with thirteen embers: two sounds, then
// "ef704" from scale 5 on and "ef703" from 7 on.
inline CEffect* StartFirePatch(const EffectRequest& r, std::uint32_t smoke, std::uint32_t balls,
                               const char* firstSound, const char* secondSound) {
    const float s = r.scale;
    new efEffect::CFire(r.position.data(), s / 2, s / 2, s * 0.075f, s * 1.5f, 13, smoke, balls,
                        /*highLayer=*/1, 0.035, 1.4);
    PlaySoundEffect(firstSound, 100, 0);
    PlaySoundEffect(secondSound, 100, 0);
    if (s >= 5) PlaySoundEffect("ef704", 100, 0);
    if (s >= 7) PlaySoundEffect("ef703", 100, 0);
    return nullptr;
}

// A fire bomb at the request's scale, or at a fixed one when `kTenths` is
// not 0.
template <void (*kSpawn)(const float*, float), int kTenths>
CEffect* MolotovRow(const EffectRequest& r) {
    kSpawn(r.position.data(), kTenths != 0 ? float(kTenths) / 10 : r.scale);
    return nullptr;
}

// A pop-up number of colour row `kRow`: the value is an int32 and a height
// word other than 0 makes it critical.
template <std::int32_t kRow>
CEffect* PopupNumberRow(const EffectRequest& r) {
    new efEffect::CPopup(r.position.data(), std::bit_cast<std::int32_t>(r.value), kRow,
                         std::bit_cast<std::uint32_t>(r.height) != 0 ? 1 : 0);
    return nullptr;
}

template <std::int32_t kText>
CEffect* PopupTextRow(const EffectRequest& r) {
    new efEffect::CPopup(r.position.data(), kText);
    return nullptr;
}

}  // namespace effect_rows
