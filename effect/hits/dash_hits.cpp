/*
 * Puts together dash impacts from shared hit spawners. SpawnDashHit sends a whirling streak from
 * start to target and holds the impact back for the streak's travel time, so the blow lands as the
 * streak arrives. SpawnBlueDashHit is the same hit with the blue colours chosen and a default
 * size. CBurstStrike is a separate one-shot strike that waits out its delay as a registered effect
 * and then makes its parts in a single Update.
 */
#include "effect/hits/dash_hits.h"

#include <algorithm>
#include <cfloat>

#include "effect/engine/pivot_arc.h"
#include "effect/engine/sound_effect.h"
#include "effect/spells/dark_magic.h"
#include "effect/thunder_shots/shot_impacts.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kLayer = 5;

// The delay becomes a negative particle time; a refused puff is passed over.
void Puff(const char* texture, const float* at, double life, float size, std::uint32_t colour,
          double delay) {
    if (CBillboard* puff = SpawnBillboardPuff(texture, at, life, size, colour, kLayer))
        puff->time = -delay;
}

void PlaySounds(std::initializer_list<const char*> names, double delay) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

}  // namespace

namespace efEffect {

// The delay is the negative start time, which is why the sounds and flashes in Update are given a
// delay of 0.
CBurstStrike::CBurstStrike(const float* position_, float size_, double delay)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/-delay, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
}

// Returns false on its first call, so the strike is made once. The repeated puffs are staggered by
// their own delays (0, 0.05 and 0.1 s for the first ring), not by further updates.
bool CBurstStrike::Update(double) {
    const float* p = position.data();
    const float s = size;
    for (int i = 0; i < 3; ++i) Puff("circle_11", p, 0.4, 2.2f * s, 0x50644bc8, 0.05 * i);
    for (int i = 0; i < 2; ++i) Puff("circle_04", p, 0.4, 2.6f * s, 0x50ffffff, 0.08 * i);
    PlaySounds({"ef933", "ef044", "ef703", "sb020"}, 0);
    SpawnGlitterFlash(p, 0xc8c86432, s, 0);
    for (int i = 0; i < 3; ++i) Puff("circle_30", p, 0.3, 1.6f * s, 0x64c86496, 0.05 * i);
    SpawnArcHitSparksEx(p, 0x646464c8, 1.4f * s, 24, 1.0f, 1.2, 0);
    SpawnBurstBalls(p, 0xc86464c8, s);
    return false;
}

}  // namespace efEffect

void SpawnWindDash(const float* from, const float* to, float size, std::uint32_t colour,
                   double life, double delay) {
    auto* quad =
        new CPrimitive(Start(from, size, kPi, colour), kLayer, /*lieAcrossAxis=*/0, kUpAxis, life);
    CBillboard* streak = Register("wind_00", quad);
    if (streak == nullptr) return;
    // From pi to -5 pi is 6 pi, three full turns over the streak's life, whatever its length.
    SetChannel(streak->angleChannel, TweenFloatTo, EaseLinear, {-15.707963f});
    SetChannel(streak->positionChannel, TweenVec3To, EaseLinear, {to[0], to[1], to[2]});
    // Holds the pivot half a size below the centre, so the streak whirls.
    SetChannel(streak->anchorChannel, TweenPivotArc, EaseLinear, {0.5f, 0.5f});
    Envelope(*streak, 0.1f, 0.9f);
    streak->zEnable = 0;
    streak->time = -delay;
}

// `d` is used twice: as the delay of the impact and as the life of the streak. `blue` matters only
// without `weaponForm`; the weapon hit ignores it and keeps the first streak colour.
void SpawnDashHit(const float* from, const float* to, float s, bool blue, bool weaponForm,
                  double d) {
    std::uint32_t streak = 0xc8969632;
    if (weaponForm) {
        SpawnWeaponHit(to, true, s, FLT_MAX, FLT_MAX, 3.0f, 2.0f, true, 4, d);
    } else {
        const std::uint32_t core = blue ? 0x8c5a5ae6 : 0x8cc86496;
        SpawnImpactFlash(to, core, s, kTwoPi * U(), blue ? 0xc85a5ae6 : 0xc8c86496, 1.0f, true, d);
        SpawnBallSparks(to, 0x8c6464c8, 0.15f, 1.1f * s, 8, 0.6, d);
        SpawnArcHitSparksEx(to, blue ? 0xf03232c8 : 0xf0643296, 1.2f * s, 12, 0.5f, 0.8, d);
        SpawnShineFlash(to, 0xc86432, 1.5f * s, 0xc83232, 0.2, d);
        SpawnShineFlash(to, 0xc86432, 2 * s, 0xc83232, 0.2, d);
        // Halves only the alpha, 0x8c (140) to 0x46 (70), since these puffs are laid down in
        // overlapping pairs 0.05 s apart.
        const std::uint32_t halved = WithAlpha(core, (core >> 24) / 2);
        for (int i = 0; i < 2; ++i) Puff("circle_11", to, 0.3, 1.5f * s, halved, d + 0.05 * i);
        for (int i = 0; i < 2; ++i) Puff("circle_30", to, 0.3, 2.8f * s, halved, d + 0.05 * i);
        PlaySounds({"ef061", "ef044", "sb020"}, d);
        streak = blue ? 0xc86464c8 : 0xc8c86496;
    }
    // The streak and its sound start at once, with no delay, and the streak's life of `d` brings
    // it to `to` just as the delayed impact begins.
    SpawnWindDash(from, to, 3.0f, streak, d, 0);
    PlaySoundEffect("ef907", 100, 0);
}

void SpawnBlueDashHit(const float* from, const float* to, float size, bool weaponForm,
                      double travel) {
    // A size of 0 stands for 5; `travel` becomes both the flight time and the impact delay.
    SpawnDashHit(from, to, size == 0 ? 5.0f : size, true, weaponForm, travel);
}
