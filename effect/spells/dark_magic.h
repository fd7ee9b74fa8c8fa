// Dark magic and the fatal hit. The dark magic gathers violet and white
// light into a point over its duration, then bursts: a violet ring, small
// black holes scattered over a disc facing the camera, one large black hole
// and, in its heavier forms, a white ring and more sounds. The fatal hit
// marks a fatal critical hit with glows, two stars and sparks at once, then
// a cross of two long slashes struck three times. Neither owns anything.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CDarkMagic final : public CEffect {
public:
    // Layer 16, registered at once; lays the gathering and its sounds.
    // `thunder` and `heavy` add sounds (and a white ring) to the burst.
    CDarkMagic(const float* position, std::uint8_t thunder, std::int32_t holeCount,
               std::uint8_t heavy, double duration, float size);
    // Nothing until the time crosses the duration; then the burst, and false.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    float size;
    std::uint8_t thunder;
    std::int32_t holeCount;
    std::uint8_t heavy;
};

class CFatalHit final : public CEffect {
public:
    // Layer 16, registered at once.
    CFatalHit(const float* position, float length, std::uint32_t colour, float phase,
              float thickness);
    // One cross of two slashes for every 0.04 s crossed; false with the third.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float length;
    std::uint32_t colour;
    float phase;      // turn of the cross, radians
    float thickness;  // the slashes start length x thickness / 20 thick
    std::int32_t strikeCount = 0;
};

}  // namespace efEffect

// A one-shot violet burst of rings, balls and hit sparks.
void SpawnDarkBurst(const float* position, float size);
// Glows, two "hit1" stars and sparks, then the three-strike slash cross;
// the stars and slashes take 4/5 and 3/5 of the colour's alpha (integer
// steps), the violet glow half of it.
void SpawnFatalHit(const float* position, std::uint32_t colour, float size,
                   std::uint32_t sparkColour);
// 32 "ball_02" balls on layer 5 flying out over a ball of 0.8 x size, each
// starting up to 0.2 s late.
void SpawnBurstBalls(const float* position, std::uint32_t colour, float size);
