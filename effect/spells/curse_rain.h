// The curse rain: for two seconds 350 slanted black streaks a second fall at
// random points of a disc of radius 22 around its centre, each landing with
// ripple rings, thrown-up droplets and dark swirl tubes. Only the rain lives
// in the effect list; every drop is fire-and-forget.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CCurseRain : public CEffect {
public:
    // Registered on layer 16 in a free slot.
    CCurseRain(const float* position, float scale);
    // False once the 700th drop is made.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float scale;             // each drop's size factor; the disc's radius is fixed
    std::int32_t count = 0;  // drops made so far
    bool mirrored = false;   // slant side: 1.6 pi when set, else 1.4 pi
};

}  // namespace efEffect

// One drop landing at `point`: a streak falling along (cos slant, sin slant, 0)
// over `fallTime`, then six ripple rings, four droplets and four swirl tubes
// where it lands. Everything starts `delay` seconds late.
void SpawnCurseDrop(const float* point, float dropSize, float slant, double fallTime, double delay);

// The rain at `position` with drops of size factor `scale`, and its storm of
// sounds over three seconds.
void SpawnCurseRain(const float* position, float scale);
