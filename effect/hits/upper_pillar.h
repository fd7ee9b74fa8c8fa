// The rising pillar that marks an upper-cut: for three tenths of a second it
// stacks flared, textured tubes that sink into the ground and throws sixty
// bright streaks up and outwards around its point.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CUpper : public CEffect {
public:
    // Registered on layer 16; a speed of 0 is stored as 1.0. With
    // `playSounds`: "ef064", "ef109" and "ef802".
    CUpper(const float* position, float size, std::uint32_t colour, float speed, bool playSounds,
           std::int32_t particleLayer);
    void SetPosition(const float* point) override;
    // A tube every 0.05 s and a streak every 0.005 s of effect time; false
    // once the sixtieth streak is out.
    bool Update(double dt) override;

    // A colour with no RGB on particle layer 5 takes the next of these, tubes
    // and streaks on cursors of their own shared by every pillar.
    static constexpr std::array<std::uint32_t, 7> kRainbow = {
        0xc83232, 0xc86432, 0x969632, 0x32c832, 0x5fbeff, 0x3232c8, 0x643296};
    static inline std::int32_t tubeCursor = 0;
    static inline std::int32_t streakCursor = 0;

    std::array<float, 3> position;
    float size;
    std::uint32_t colour;
    std::int32_t streakCount = 0;
    float speed;
    std::int32_t particleLayer;

private:
    std::uint32_t PickColour(std::int32_t& cursor) const;
    void SpawnTube();
    void SpawnStreak();
};

}  // namespace efEffect

// One pillar (speed 1.0, sounds on, particle layer 5) in orange, red or white.
void SpawnOrangeUpper(const float* point, float size);
void SpawnRedUpper(const float* point, float size);
void SpawnWhiteUpper(const float* point, float size);
// Three waves 0.3 s apart, each a black pillar and an orange one on particle
// layer 2, then "ef026" and "ef098".
void SpawnUpperWaves(const float* point, float size);
// As the waves above at speed 0.3 with red for orange, then "ef026", "ef098",
// "sb022" and "sb023".
void SpawnSlowUpperWaves(const float* point, float size);
