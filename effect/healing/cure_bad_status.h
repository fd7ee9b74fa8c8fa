// The cure of a bad status: a short fountain of spinning star sparkles with
// glowing after-images round the unit (CCureBadStatus), and a curtain of
// blue light streaks that falls onto the unit before its fountain starts.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

// Registered on layer 16; plays "ef109" when made. Holds "ball_03" and
// "cross_00" while it lives (a picture that does not load is left out).
// One star and glow pair per 0.4 / 17 s boundary crossed, three at a time
// from a flat disc when `spread` is above 1, else one at a time from a ball;
// lives 7 / 17 s.
class CCureBadStatus final : public CEffect {
public:
    static constexpr double kTick = 0.4 / 17;
    static constexpr double kLife = 7.0 / 17;

    CCureBadStatus(const float* position, float size, std::uint32_t colour, float spread);
    bool Update(double dt) override;

    SEffectResources resources;
    std::array<float, 3> position;
    float unit;    // a quarter of the size: the picture's length unit
    float spread;  // radius of the disc, when above 1
    std::uint32_t colour;
    // Red, green or blue set: the sparkles draw on layer 5, else on layer 2.
    std::uint8_t coloured;

private:
    void SparklePair();
};

}  // namespace efEffect

// A white fountain from a ball.
void SpawnWhiteCure(const float* position, float size);
// 60 streaks falling 0.01 s apart, then a white fountain from a disc of
// radius `size` that starts 0.6 s later, when they have landed.
void SpawnFallingLightCure(const float* position, float size);
