// The trap marker, a lasting coloured magic circle on the floor that its
// holder keeps (it is never put into the effect list): a shadow disc,
// turning rings, a spreading disc with rising sparks (or two glowing domes),
// optionally star twinkles. And the talisman seal, a paper talisman slapped
// onto a point that sticks and flashes or drops away.
#pragma once

#include <cstdint>

#include "effect/engine/effect_resources.h"
#include "effect/marks/trap_markers.h"

namespace efEffect {

class CTrap final : public CMarker {
public:
    // Layer 16, unregistered; keeps "ball_03" loaded. A colour whose RGB
    // part is 0 becomes white (its alpha byte kept) on particle layer 6.
    // The marker's setters only store their argument; alpha 0 pauses the
    // emission.
    CTrap(const float* position, std::uint32_t colour, std::uint8_t twinkle, std::uint8_t dome,
          float size);
    // Emits for the frame; never ends the marker.
    bool Update(double dt) override;

    SEffectResources resources;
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
