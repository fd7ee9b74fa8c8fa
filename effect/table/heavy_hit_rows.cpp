/*
 * Turns requests for skill hits, shear and blast hits, needles and shots into effects by handing
 * the request's position and scale to a spawner or an effect constructor. The rows are independent
 * and share no state. No row keeps a pointer to what it builds with new, so nothing here can reach
 * such an effect again once it has started.
 */
#include "effect/table/heavy_hit_rows.h"

#include <cmath>
#include <cstdint>

#include "effect/engine/sound_effect.h"
#include "effect/hits/shear_hit.h"
#include "effect/hits/skill_hit_star.h"
#include "effect/ice_wind_stone/ice_needle_row.h"
#include "effect/thunder_shots/machine_gun.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

// A row long enough for any scale a battle sends; it keeps a runaway (or
// non-finite) scale from overflowing the count.
constexpr float kMostNeedles = 1000;

}  // namespace

CEffect* effect_rows::SkillHitStarRow(const EffectRequest& r) {
    SpawnHitSparks(r.position.data(), 0xc8c86432, 0.2f, r.scale, 1.0, 0);
    new efEffect::CSkillHit1(r.position.data(), r.scale * 0.15f);
    PlaySoundEffect("ef044", 100, 0);
    PlaySoundEffect("ef073", 100, 0);
    return nullptr;
}

CEffect* effect_rows::ShearHitRow(const EffectRequest& r) {
    SpawnShearHit(r.position.data(), r.scale);
    return nullptr;
}

CEffect* effect_rows::GreenShearHitRow(const EffectRequest& r) {
    SpawnShearHitGreen(r.position.data(), r.scale);
    return nullptr;
}

CEffect* effect_rows::BlastHitRow(const EffectRequest& r) {
    SpawnBlastHit(r.position.data(), false, r.scale);
    return nullptr;
}

CEffect* effect_rows::BigBlastHitRow(const EffectRequest& r) {
    SpawnBlastHit(r.position.data(), true, r.scale);
    return nullptr;
}

CEffect* effect_rows::IceNeedleRowRow(const EffectRequest& r) {
    // A scale of 23 gives trunc(4.6) = 4 needles of size 0.5 * 4 + 3 = 5. A scale below 5, or NaN,
    // fails the test and gives one needle. The cap comes before the cast because converting a
    // float beyond the integer's range is undefined.
    const float cells = std::trunc(r.scale / 5);
    const std::uint32_t n =
        cells >= 1 ? static_cast<std::uint32_t>(std::fmin(cells, kMostNeedles)) : 1;
    const float a = r.angles[0];
    // An angle of 0 points along +z and pi / 2 along +x; sine and cosine already make this a unit
    // vector.
    const float direction[3] = {std::sin(a), 0, std::cos(a)};
    new efEffect::CIceNeedle2(r.position.data(), direction, n, 0.5f * float(n) + 3.0f);
    return nullptr;
}

CEffect* effect_rows::MachineGunShotRow(const EffectRequest& r) {
    return SpawnMachineGunShot(r);
}
