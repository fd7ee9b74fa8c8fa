// Blessings built from the same pieces: twin light pillars hanging above a
// point, "cross_00" sparkles that fall, spin and twinkle, and cross flashes.
// The revival adds a burst of flashes and ten pairs of wind swirls and then
// ends; the fortune shifts its pillars from one colour to another. Both own
// nothing: every particle ages on its own.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CRevival final : public CEffect {
public:
    // Layer 16, registered at once. Lays the two pillars and plays "ef107".
    // `flashSize` 0 or less: no central white flash; `pale` picks the white
    // and light-blue colours over the blue ones.
    CRevival(const float* position, float size, std::int32_t flashWaves, float flashSize,
             std::uint8_t pale);
    // Sparkles for the first second, flashes at 1.2 s, then a swirl pair
    // every 0.1 s; false as soon as the tenth pair is out.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    std::int32_t swirlCount = 0;
    std::int32_t flashWaves;
    float flashSize;
    std::uint8_t pale;

private:
    void Flashes();
};

class CFortune final : public CEffect {
public:
    // Layer 16, registered at once, starting `startTime` (below 0 a delay).
    CFortune(const float* position, std::uint32_t firstColour, std::uint32_t secondColour,
             double duration, float size, double startTime = 0);
    // Pillars and "ef107" on the first run, sparkles until 0.4 s; false once
    // the time reaches the longer of the duration and 0.4 s (nothing is left
    // to do then, and the effect would otherwise stay listed for good).
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    float size;
    std::uint32_t firstColour, secondColour;
    // Red, green, blue as byte / 255 + 0.3, alpha as byte / 255.
    std::array<float, 4> firstSparkle, secondSparkle;
    std::uint8_t started = 0;
};

}  // namespace efEffect

// Three fortunes of 0.8 s 0.3 s apart: red to yellow, blue to red, yellow
// to blue.
void SpawnFortuneTrio(const float* position, float size);
// A white ring, a white cross flash and 32 star streaks with after-images
// bursting out towards the camera; "ef906", then "se070" after 0.08 s.
void SpawnStarBurst(const float* position, float size);

// The byte of one colour channel between two sparkle colours (fractions that
// may pass 1): 255 at 1 or more, 0 at 0 or less, else value x 255 + 0.5
// truncated.
std::uint32_t SparkleChannelByte(float value);
