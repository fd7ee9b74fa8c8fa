// The trap marker, a lasting coloured magic circle on the floor that its
// holder keeps (it is never put into the effect list): a shadow disc,
// turning rings, a spreading disc with rising sparks (or two glowing domes),
// optionally star twinkles. And the talisman seal, a paper talisman slapped
// onto a point that sticks and flashes or drops away.
#pragma once

#include <cstdint>

#include "effect/effect_class_kit.h"
#include "effect/effect_resources.h"

namespace efEffect {

class CTrap final : public CPointEffect {
public:
    // Layer 16, unregistered; keeps "ball_03" loaded. A colour whose RGB
    // part is 0 becomes white (its alpha byte kept) on particle layer 6.
    CTrap(const float* position, std::uint32_t colour, std::uint8_t twinkle, std::uint8_t dome,
          float size);
    // Size as float bits, colour (ARGB), alpha (0 pauses the emission): each
    // only stores its argument.
    void SetParam1(std::uint32_t sizeBits) override;
    void SetParam2(std::uint32_t colour) override;
    void SetParam3(std::uint32_t alpha) override;
    // Emits for the frame; never ends the marker.
    bool Update(double dt) override;

    SEffectResources resources;
    float size;
    std::uint32_t colour;
    std::int32_t alpha = 255;
    std::int32_t particleLayer = 5;
    std::uint8_t twinkle;
    std::uint8_t dome;
    std::uint8_t tall = 0;  // larger, taller sparks that shrink as they rise
};

}  // namespace efEffect

// The particles of a trap marker for the time between t - dt and t.
void SpawnTrapMarkerParticles(const float* position, std::uint32_t colour, float size,
                              std::int32_t alpha, std::int32_t particleLayer, std::uint8_t twinkle,
                              std::uint8_t dome, std::uint8_t tall, double t, double dt);

// The colour of a talisman of `kind` (1 to 7; any other kind white).
std::uint32_t TalismanColour(std::int32_t kind);
// One talisman seal starting after `delay` seconds; returns delay + 0.7, the
// moment it has landed.
double SpawnTalismanSeal(const float* position, std::int32_t kind, float size, std::uint8_t stick,
                         double delay);
