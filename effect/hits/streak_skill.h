// The first skill's flash lines: three glow lines 0.04 s apart that each
// collapse from a thin upright sliver into a long flat streak across the
// impact, and the spawners that frame them with impact bursts (a blue slash,
// an orange or yellow burst with a glitter shell, and two strikes built on
// that burst). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CStreakSkill1 final : public CEffect {
public:
    static constexpr double kLineInterval = 0.04;
    static constexpr std::int32_t kLineCount = 3;

    // Layer 16, registered at once; `position` is copied. `width` is the
    // final length of each line, `angle` (radians) their slant on screen.
    CStreakSkill1(const float* position, float width, std::uint32_t colour, float angle);
    // One line per 0.04 s crossed; false in the update that makes the
    // third line, so a long update makes only the lines still missing.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float width;
    std::uint32_t colour;
    float angle;
    std::int32_t lines = 0;
};

}  // namespace efEffect

// Two "hit1" flashes 0.05 s apart on layer 5 growing from nothing to
// `grow` square, without depth test.
void SpawnTwinHitFlash(const float* position, std::uint32_t colour, float grow);

// A blue slash: a blue hit burst, rings and glitter of size 6 and the flash
// lines of length 70 at `angle`.
void SpawnStreakSlash(const float* position, float angle);
// The orange burst (yellow: a heavy weapon hit of half the size instead),
// a glitter shell and the flash lines of length `width` at `angle`.
void SpawnStreakBurst(const float* position, float size, bool yellow, float width, float angle);
// The burst with lines of length 40; a size of exactly 0 means 6.
void SpawnStreakStrike(const float* position, float size, bool yellow);
// 24 white spark streaks, two rings, a white puff, two sounds and the burst
// with lines of length 80; a size of exactly 0 means 12.
void SpawnStreakSparkStrike(const float* position, float size, bool yellow);
