// A single lightning strike on a point: three bolts falling from 40 units
// above it, a ground ring and a thunder ball, with the thunder sounds, all
// made at construction and held back by the delay; a delay above 0 also
// swells an upright glow on the point while it runs. The effect object only
// keeps an invisible timing billboard that lasts as long as the strike and
// gives the effect test its rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CThunderVolt : public CEffect {
public:
    // Layer 5, registered at once with the given start time. `blue` set:
    // the engine's bolt picture and cool colours; clear: "thunder_04" and
    // warm colours.
    CThunderVolt(const float* position, float scale, std::uint8_t blue, double delay,
                 double startTime);

    // Advances the timer; false once it has run its life after the delay,
    // or at once without a timer.
    bool Update(double dt) override;
    // The timer's rectangle widened by half its width on each side, once
    // the delay has run out.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> timer;  // never registered nor drawn
    std::array<float, 3> position;
    float scale;
    std::uint8_t blue;
    double delay;
};

}  // namespace efEffect
