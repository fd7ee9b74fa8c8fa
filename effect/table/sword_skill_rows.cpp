/*
 * Starts sword swings and light pillars at the request's position, some with glow puffs around
 * them. The skill objects are created with a bare new and their pointers dropped, so the effect
 * list has to keep them; a pointer is held only long enough to set its clock. A negative time
 * holds an effect back, while a sound takes its delay as its last argument, so the two must be
 * kept in step by hand.
 */
#include "effect/table/sword_skill_rows.h"

#include <cmath>

#include "effect/engine/sound_effect.h"
#include "effect/hits/sword_skills.h"
#include "effect/hits/sword_spiral.h"
#include "effect/toolkit/particle_spawners.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// The request's scale, or 6 when it gives none.
float SizeOrSix(const EffectRequest& r) {
    // Only an exact 0 falls back to 6; a tiny or negative scale passes through unchanged.
    return r.scale != 0 ? r.scale : 6.0f;
}

// Two glow puffs, the second 0.08 s late, and a white one.
void PillarPuffs(const EffectRequest& r, float glowSize, std::uint32_t colour, float whiteSize) {
    const float* p = r.position.data();
    SpawnBillboardPuff("circle_11", p, 0.4, glowSize, colour, 5);
    // The spawner may return null, so its result is tested before the clock is set back.
    if (CBillboard* late = SpawnBillboardPuff("circle_11", p, 0.4, glowSize, colour, 5))
        late->time = -0.08;
    SpawnBillboardPuff("circle_04", p, 0.4, whiteSize, 0x64ffffff, 5);
}

}  // namespace

namespace effect_rows {

CEffect* SwordSkillRow(const EffectRequest& r) {
    new efEffect::CSwordSkill(r.position.data(), r.scale, r.scale * 1.5f, r.angles[0], 0);
    return nullptr;
}

// Differs from SwordSkillRow in the reach, 2.5 times the scale instead of 1.5, and in the last
// argument, 1 instead of 0.
CEffect* StrongSwordSkillRow(const EffectRequest& r) {
    new efEffect::CSwordSkill(r.position.data(), r.scale, r.scale * 2.5f, r.angles[0], 1);
    return nullptr;
}

CEffect* BeamSwordSkillRow(const EffectRequest& r) {
    PillarPuffs(r, 2 * r.scale, 0x64c85032, 4 * r.scale);
    new efEffect::CSwordSkill04(r.position.data(), r.scale);
    return nullptr;
}

CEffect* SpiralSwordSkillRow(const EffectRequest& r) {
    SpawnSwordSkill05(r.position.data(), r.scale);
    PlaySoundEffect("ef077", 100, 0);
    return nullptr;
}

CEffect* CoolPillarRow(const EffectRequest& r) {
    new efEffect::CPillarSkill7(r.position.data(), r.scale, 1, 0);
    return nullptr;
}

CEffect* DelayedWarmPillarRow(const EffectRequest& r) {
    const double late = ValueOf(r);
    auto* pillar = new efEffect::CPillarSkill7(r.position.data(), r.scale * 1.75f, 0, late);
    // The same delay goes in twice, to the constructor and as the pillar's own negative clock, so
    // a change has to touch both. A value of 0.5 gives a time of -0.5.
    pillar->time = -late;
    return nullptr;
}

CEffect* PillarCircleRow(const EffectRequest& r) {
    const auto& p = r.position;
    for (int k = 0; k <= 7; ++k) {
        // Seven on the circle, the eighth at the centre.
        const float theta = kTwoPi * float(k) / 7;
        // The radius of 15 is fixed and does not follow the scale. At k = 7 the angle is a full
        // turn, but a radius of 0 makes it irrelevant.
        const float ring = k < 7 ? 15.0f : 0.0f;
        const float at[3] = {p[0] + ring * std::cos(theta), p[1], p[2] + ring * std::sin(theta)};
        auto* pillar = new efEffect::CPillarSkill7(at, r.scale, 1, 1.0);
        pillar->time = -1.0;
    }
    PlaySoundEffect("ef077", 100, 0);
    // These two wait the same second as the pillars, while "ef077" above plays at once.
    PlaySoundEffect("ef146b", 100, 1.0);
    PlaySoundEffect("ef930b", 100, 1.0);
    return nullptr;
}

CEffect* GreatPillarRow(const EffectRequest& r) {
    // With the size fixed at 6, 18 and 36 are the same 3 and 6 times that PillarFiveRow uses.
    PillarPuffs(r, 18, 0x646464c8, 36);
    new efEffect::CGreatPillar(r.position.data(), 6);
    return nullptr;
}

CEffect* SizedGreatPillarRow(const EffectRequest& r) {
    new efEffect::CGreatPillar(r.position.data(), SizeOrSix(r));
    return nullptr;
}

CEffect* PillarFiveRow(const EffectRequest& r) {
    const float s = SizeOrSix(r);
    PillarPuffs(r, 3 * s, 0x64c86432, 6 * s);
    const auto& p = r.position;
    for (int i = 0; i < 5; ++i) {
        // The step is a fifth of a full turn in radians. The size s is also the circle's radius: a
        // scale of 0 gives s = 6, puffs of 18 and 36, a circle of radius 6 and a centre pillar of
        // 9.
        const float phi = 1.256637f * float(i);
        const float at[3] = {p[0] + s * std::cos(phi), p[1], p[2] + s * std::sin(phi)};
        new efEffect::CPillarSkill7(at, s, 0, 0.2);
    }
    new efEffect::CPillarSkill7(p.data(), 1.5f * s, 0, 0);
    return nullptr;
}

}  // namespace effect_rows
