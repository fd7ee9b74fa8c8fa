// The knife cuts: a short effect that stamps three stretched flashes 0.04 s
// apart at one place and angle, and the spawners that surround such a cut
// with rings, stars, sparks and glitter. The spawners keep nothing; every
// particle and cut plays out by itself. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CKnifeSkill final : public CEffect {
public:
    // Layer 16, registered at once. Each flash starts `size` x `stretch` /
    // 20 high and no wide, and widens to `size` while it thins out.
    CKnifeSkill(const float* position, float size, std::uint32_t colour, float angle,
                float stretch);
    // One flash per 0.04 s of the effect's time; false on the third.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    std::uint32_t colour;
    float angle;  // radians on screen
    float stretch;
    std::int32_t flashCount = 0;
};

}  // namespace efEffect

// The colours a cut derives from its given colour (integer arithmetic on
// the alpha byte A, the RGB kept): the rings take A / 2, the stars
// 4 x (A / 5), the knife flash 3 x (A / 5).
std::uint32_t KnifeRingColour(std::uint32_t colour);
std::uint32_t KnifeStarColour(std::uint32_t colour);
std::uint32_t KnifeFlashColour(std::uint32_t colour);

// The flash's angle in radians from `degrees` and a facing: a negative
// angle gets 360 added, then a negative facing mirrors it to 360 - angle.
float KnifeAimAngle(float degrees, float facing);

// A single cut with rings, two stars, sparks and its sounds.
void SpawnKnifeHit(const float* position, std::uint32_t colour, float size);
void SpawnKnifeHitBlue(const float* position, float size);
// A cut with a burst of glittering balls and arc sparks.
void SpawnKnifeBurst(const float* position, std::uint32_t colour, float size, float knifeSize,
                     float knifeAngle);
// The burst of SpawnKnifeBurst in fixed blue colours, `delay` seconds late,
// without the cut itself.
void SpawnKnifeBurstDelayed(const float* position, float size, double delay);
// The burst inside screen rings, with the ring sounds.
void SpawnKnifeRingBurst(const float* position, std::uint32_t colour, float size, float knifeAngle);
void SpawnKnifeRingBurstBlue(const float* position, float size, float degrees, float facing);
void SpawnKnifeRingBurstOrange(const float* position, float size, float degrees, float facing);
// Two crossing bursts inside a larger ring set.
void SpawnKnifeCrossHit(const float* position, float size);
// The ring set with ball glitter, ring bursts and arc sparks; no cut.
void SpawnShockwaveHit(const float* position, float size);
