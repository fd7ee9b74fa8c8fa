// Heavy blows: a smash into the ground (wave ring, explosion cloud, a
// fountain of orange balls and, for big hits, spark streaks flung out and
// up), an impact along a horizontal direction (a flame cone, four blue tube
// flashes and eight cones fired in a row), two wave rings 0.1 s apart, two
// rings of fire bursts around a smash and a purple flash burst. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CDownHitEx final : public CEffect {
public:
    // From this size on the hit is big: two more sounds and the streaks.
    static constexpr float kBigSize = 2.5f;

    // Layer 16, registered at once; builds the wave, the cloud and the 24
    // balls and plays the sounds. `position` is copied.
    CDownHitEx(const float* position, float size);
    // A small hit ends at its first update. A big one throws a streak per
    // 0.01 s crossed while the previous update was before 0.25 s, and ends
    // at 0.5 s.
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
};

class CDirImpact final : public CEffect {
public:
    static constexpr std::int32_t kFlashCount = 4;
    static constexpr std::int32_t kConeCount = 8;

    // Layer 16, registered at once; `direction` is used as given (a unit
    // vector). Builds the first cone and plays the sounds.
    CDirImpact(const float* position, const float* direction, float size);
    // A tube flash per 0.07 s crossed until four, a cone per 0.04 s crossed;
    // false with the eighth cone, or at once when a mesh cannot be made.
    bool Update(double dt) override;

    std::array<float, 3> position;
    std::array<float, 3> direction;
    float size;
    std::int32_t cones = 0;
    std::int32_t flashes = 0;

private:
    bool SpawnFlash();
    bool SpawnCone();
};

class CWaveImpact final : public CEffect {
public:
    // Layer 16, registered by mode 5; makes no wave.
    CWaveImpact(double waveLife, double interval, const float* position, float scale,
                std::uint32_t startColour, std::uint32_t endColour, std::int32_t waveCount,
                std::int32_t wavesMade);
    // A wave per interval crossed; false once the waves made reach the
    // count. An interval of 0 makes nothing and never ends.
    bool Update(double dt) override;
    // One wave ring, counted in `wavesMade`.
    void SpawnWave();

    SEffectResources resources;
    double waveLife;
    double interval;
    std::array<float, 3> position;
    float scale;
    std::uint32_t startColour;
    std::uint32_t endColour;
    std::int32_t waveCount;
    std::int32_t wavesMade;
};

}  // namespace efEffect

// Two rings of eight fire bursts about a smash of half the size, radius
// `size` after 0.15 s and 2 x `size` (turned by pi/8) after 0.3 s, with a
// burst at the centre at once; a size of exactly 0 means 6.
void SpawnDownHitRings(const float* position, float size);
// A purple flash burst with a glitter shell, arc sparks, two waves on top
// and three sounds.
void SpawnPurpleHitBurst(const float* position, float size);
