// The rising pillar that stands on a point: tubes and streaks climbing from
// it. This build has its construction (fields, sounds, registration) but not
// yet its tubes and streaks: its update ends it at once, so it shows nothing.
#pragma once

#include <array>
#include <cstdint>

#include "effect/effect_list.h"

namespace efEffect {

class CUpper : public CEffect {
public:
    // Registered on layer 16; a speed of 0 is stored as 1.0. With
    // `playSounds`: "ef064", "ef109" and "ef802".
    CUpper(const float* position, float size, std::uint32_t colour, float speed, bool playSounds,
           std::int32_t particleLayer);
    void SetPosition(const float* point) override;
    // Ends the pillar at its first update: its tubes and streaks are not
    // built yet.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    std::uint32_t colour;
    std::int32_t streakCount = 0;
    float speed;
    std::int32_t particleLayer;
};

}  // namespace efEffect
