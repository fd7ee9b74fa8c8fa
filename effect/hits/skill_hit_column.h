// The skill hit column: a piercing burst along one direction (up: a column
// of light rising from the ground) with base shock cones, travelling cones
// and rings, wind streaks, rising light columns and thrown glow balls; the
// spawners that place one column, a ring of columns or a row of them, and
// the glow ball they throw. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CSkillHit10 final : public CEffect {
public:
    static constexpr double kDuration = 0.35;

    // Layer 16, registered at once; `position` and `direction` are copied,
    // `direction` used as given (a unit vector). Reach is 12 x `size`.
    // `loud` plays the burst's sounds with the base shock waves.
    CSkillHit10(const float* position, const float* direction, float size, std::uint8_t loud);
    // False at 0.35 s, or at once when a travelling cone's or a rising
    // column's mesh cannot be made (what was made plays out).
    bool Update(double dt) override;

    std::array<float, 3> position;
    std::array<float, 3> direction;
    float reach;
    float size;
    std::uint8_t loud;

private:
    void SpawnBaseWaves();
    bool SpawnTravellingCone(float progress);
    void SpawnWindStreak(float progress);
    bool SpawnRisingColumn();
    void SpawnGlowBalls(float progress);
};

}  // namespace efEffect

// A small glowing ball thrown out from `position` about `distance` along a
// random direction, fading in and out over `life`; null when refused.
CBillboard* SpawnGlowBall(const float* position, std::uint32_t colour, double life, float size,
                          float distance, bool depthTest);
// One column rising from `position`, with two white puffs; everything starts
// after `delay` seconds.
void SpawnSkillHitColumn(const float* position, float size, double delay);
// Six smaller columns in a ring of radius `size` that rise 0.3 s after a
// central one, with their sounds and puffs.
void SpawnSkillHitColumnRing(const float* position, float size);
// A column with three pairs of smaller ones along the X axis at 5, 10 and
// 15 units, each pair 0.15 s after the one inside it; only the innermost
// pair is loud.
void SpawnSkillHitColumnRow(const float* position, float size);
