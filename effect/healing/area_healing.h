// The healing that covers an area: for 7/15 s small blue sparkles appear
// all over a disc on the ground and float up, then a star flash lights the
// middle of the column and six pairs of star flashes follow on a ring around
// it, 0.05 s apart. With the spawners that start it and the weaker
// single-unit healings for the healing effect numbers, and the curtain of
// falling light before a violet healing.
#pragma once

#include <cstdint>

#include "effect/healing/healing.h"

namespace efEffect {

// Layout and setters of CHealingBase: the colour is fixed (0x6464c8, alpha
// 200), six flash pairs. Unlike CHealing, an alpha of 0 does not end it: its
// later sparkles are then invisible while the flashes, which ignore the
// alpha, still come.
class CAreaHealing final : public CHealingBase {
public:
    // The scatter phase, and its sparkle tick (two sparkles a tick).
    static constexpr double kScatterEnd = 7.0 / 15;
    static constexpr double kSparkleTick = 1.0 / 150;
    static constexpr double kPairTick = 0.05;

    // Plays "ef071". `radius` is the disc's and the unit of the flash ring,
    // `height` the column's; a `flashSize` of 0 or less means no central
    // flash ("ef108" sounds instead of "ef112").
    CAreaHealing(const float* position, float radius, float height, float size, float flashSize);
    bool Update(double dt) override;

private:
    void Sparkle();
    void Burst();
    // False once the last pair is out (ticks left in the frame are dropped).
    bool FlashPairs(double dt);
};

}  // namespace efEffect

// Single-unit healings of the weak grade (spiral and fountain only, size
// 0.9), in blue and in violet.
void SpawnWeakBlueHealing(const float* position, float radius, float height);
void SpawnWeakVioletHealing(const float* position, float radius, float height);
// A CAreaHealing of size 1.0 whose central flash is 1.2 x the radius.
void SpawnAreaHealing(const float* position, float radius, float height);
// Forty streaks of light sinking to the ground over a disc of 1.3 x the
// radius and forty star twinkles following them down, one of each every
// 0.02 s; then a violet healing 0.3 s later.
void SpawnFallingLightHealing(const float* position, float radius, float height);
