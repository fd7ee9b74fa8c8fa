/*
 * Starts knife cuts, bursts and flurries at a request's position, reading its scale, value, height
 * and first angle where the spawner needs them. Plain rows forward to one spawner; the composite
 * rows stack puffs through Puff and sounds through PlaySounds, using delays to spread them over
 * time. Everything is set up within the one call, and each row returns null. The combo, slow and
 * fast rows share CountOf to turn the request's value into a whole number of cuts.
 */
#include "effect/table/knife_rows.h"

#include <initializer_list>

#include "effect/engine/sound_effect.h"
#include "effect/hits/knife_flurries.h"
#include "effect/hits/knife_skills.h"
#include "effect/marks/concentrate.h"
#include "effect/toolkit/particle_spawners.h"

namespace effect_rows {

namespace {

// The delay becomes a negative start time, so a delay of 0.15 sets the puff's time to -0.15. When
// the spawner returns null there is nothing to hold back and the call ends quietly.
void Puff(const char* texture, const float* position, float size, std::uint32_t colour,
          std::int32_t layer, double delay) {
    CBillboard* puff = SpawnBillboardPuff(texture, position, 0.4, size, colour, layer);
    if (puff != nullptr) puff->time = -delay;
}

// One delay covers the whole list, so the named sounds start together as a chord.
void PlaySounds(std::initializer_list<const char*> names, double delay = 0) {
    for (const char* name : names) PlaySoundEffect(name, 100, delay);
}

}  // namespace

CEffect* KnifeHitRow(const EffectRequest& r) {
    SpawnKnifeHit(r.position.data(), 0xc8643296, r.scale);
    return nullptr;
}

CEffect* KnifeHitBlueRow(const EffectRequest& r) {
    SpawnKnifeHitBlue(r.position.data(), r.scale);
    return nullptr;
}

CEffect* KnifeRingBurstRow(const EffectRequest& r) {
    SpawnKnifeRingBurst(r.position.data(), 0xc86464c8, 7, 0);
    PlaySounds({"sb022"});
    return nullptr;
}

CEffect* KnifeRingBurstBlueRow(const EffectRequest& r) {
    // The value goes on with its fraction here because it is an aim; the rows that use it as a
    // count go through CountOf.
    SpawnKnifeRingBurstBlue(r.position.data(), r.scale, ValueOf(r), r.angles[0]);
    return nullptr;
}

CEffect* KnifeRingBurstOrangeRow(const EffectRequest& r) {
    SpawnKnifeRingBurstOrange(r.position.data(), r.scale, ValueOf(r), r.angles[0]);
    return nullptr;
}

CEffect* KnifeCrossHitRow(const EffectRequest& r) {
    SpawnKnifeCrossHit(r.position.data(), r.scale);
    return nullptr;
}

CEffect* KnifeCrossConcentrateRow(const EffectRequest& r) {
    const float* p = r.position.data();
    SpawnKnifeCrossHit(p, r.scale);
    SpawnBillboardPuff("circle_04", p, 0.4, 4 * r.scale, 0xa0f0f0f0, 6);
    new efEffect::CConcentrate(p, 8 * r.scale, 0.2f, 0xa0000000, 2, 0.15, 0.005);
    return nullptr;
}

CEffect* KnifeDoubleBurstRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float s = r.scale;
    // Each step adds a puff on layer 5 and one on layer 6 with the same delay, so the pairs stay
    // matched. They start at 0, 0.05, 0.1 and 0.15 s.
    for (int i = 0; i < 4; ++i) {
        Puff("circle_11", p, 3 * s, 0x50644bc8, 5, 0.05 * i);
        Puff("circle_02", p, 3 * s, 0x80808080, 6, 0.05 * i);
    }
    for (int i = 0; i < 2; ++i) Puff("circle_04", p, 4.6f * s, 0x50ffffff, 5, 0.08 * i);
    for (int i = 0; i < 2; ++i) SpawnKnifeBurst(p, 0xc8643296, s, 7.5f * s, -1.570796f);
    PlaySounds({"ef908", "ef909", "ef933", "ef044"});
    return nullptr;
}

CEffect* KnifeBurstTrainRow(const EffectRequest& r) {
    const float* p = r.position.data();
    const float s = r.scale;
    for (int k = 0; k < 3; ++k) {
        // The waves begin at 0, 0.15 and 0.3 s, and each inner delay is added to d. The last puff
        // of the third wave therefore starts at 0.3 + 0.1 = 0.4 s. Sounds and burst take the same
        // d, which keeps them in step with their wave.
        const double d = 0.15 * k;
        for (int i = 0; i < 3; ++i) Puff("circle_11", p, 2.2f * s, 0x50644bc8, 5, d + 0.05 * i);
        for (int i = 0; i < 2; ++i) Puff("circle_04", p, 2.6f * s, 0x50ffffff, 5, d + 0.08 * i);
        PlaySounds({"ef909", "ef933", "ef044", "ef703"}, d);
        SpawnKnifeBurstDelayed(p, s, d);
    }
    return nullptr;
}

CEffect* ShockwaveHitRow(const EffectRequest& r) {
    SpawnShockwaveHit(r.position.data(), r.scale);
    return nullptr;
}

CEffect* KnifeSkill04Row(const EffectRequest& r) {
    SpawnKnifeSkill04(r.position.data(), r.scale, r.angles[0]);
    return nullptr;
}

// trunc(value): the whole part towards 0. A value that is not a number or
// lies outside the int range counts as 0 (the spawner's default).
static std::int32_t CountOf(const EffectRequest& r) {
    const float v = ValueOf(r);
    // The test is negated so that NaN, which fails both comparisons, also returns 0. Both bounds
    // are powers of two that a float holds exactly, so a value that passes fits the cast. For
    // example 5.9 gives 5 and -2.5 gives -2.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    return static_cast<std::int32_t>(v);
}

CEffect* KnifeComboRow(const EffectRequest& r) {
    SpawnKnifeSkillCombo(r.position.data(), CountOf(r), r.scale, r.height);
    return nullptr;
}

CEffect* KnifeFlurry16Row(const EffectRequest& r) {
    // The size is fixed at 8, so the request's scale has no effect on this row or on the 24-cut
    // one.
    SpawnKnifeSkillHit(r.position.data(), 16, 8.0f, false, 0xa06464c8, 0.03);
    return nullptr;
}

CEffect* KnifeFlurry24Row(const EffectRequest& r) {
    SpawnKnifeSkillHit(r.position.data(), 24, 8.0f, true, 0xa06464c8, 0.03);
    return nullptr;
}

CEffect* KnifeFlurryRow(const EffectRequest& r) {
    SpawnKnifeFlurry(r.position.data(), r.scale);
    return nullptr;
}

CEffect* KnifeFlurrySlowRow(const EffectRequest& r) {
    SpawnKnifeFlurrySlow(r.position.data(), CountOf(r), r.scale, r.height);
    return nullptr;
}

CEffect* KnifeFlurryFastRow(const EffectRequest& r) {
    SpawnKnifeFlurryFast(r.position.data(), CountOf(r), r.scale, r.height);
    return nullptr;
}

CEffect* RotateBlowBurstRow(const EffectRequest& r) {
    SpawnRotateBlowBurst(r.position.data(), r.scale);
    return nullptr;
}

}  // namespace effect_rows
