// The knife skills built from quick cuts: the whirl and burst of the
// fourth knife skill, a combo of cuts at one point and flurries of cuts
// around a point. Spawners keep nothing; every cut and particle plays out
// by itself, staggered only by its start delay. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CKnifeSkill04 final : public CEffect {
public:
    // Layer 16, registered at once, starting 0.15 s late.
    CKnifeSkill04(const float* position, float size);
    // Makes the whole burst (rings, glitter, sparks, 32 balls, sounds) and
    // ends.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
};

}  // namespace efEffect

// A level wind whirl at `position` that spins one turn backwards while its
// centre orbits, and the burst 0.8 x size ahead along `angle` (radians,
// (sin angle, 0, cos angle)).
void SpawnKnifeSkill04(const float* position, float size, float angle);
// `count` cuts at one point `interval` s apart, each a quarter turn from
// the last; a count or interval of 0 or less takes 2 and 0.2 s.
void SpawnKnifeSkillCombo(const float* position, std::int32_t count, float size, double interval);
// `count` cuts `interval` s apart on a ring round the point; the flashes
// take `colour`, the cuts (and the arc sparks when asked) three quarters of
// its alpha. Nothing at all for a count of 0 or less.
void SpawnKnifeSkillHit(const float* position, std::int32_t count, float size, bool arcSparks,
                        std::uint32_t colour, double interval);
// Sixteen blue cuts 0.03 s apart.
void SpawnKnifeFlurry(const float* position, float size);
// Blue flurries whose count or interval of 0 or less takes the default:
// 6 and 0.06 s for the slow one, 16 and 0.03 s for the fast one.
void SpawnKnifeFlurrySlow(const float* position, std::int32_t count, float size, double interval);
void SpawnKnifeFlurryFast(const float* position, std::int32_t count, float size, double interval);
// A red spinning blow of 0.9 s framed by level rings, 40 rising sparks and
// 40 rising streaks, with its sounds.
void SpawnRotateBlowBurst(const float* position, float size);
