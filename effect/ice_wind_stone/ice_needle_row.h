// A row of ice needles rising out of the ground one after another along a
// direction: every 0.05 s a needle of two ice crystals shoots up inside two
// glows, two pairs of wind swirls and rings, with a crack; each crystal
// lives half a second and then shatters. Draws nothing itself.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

class CIceNeedle2 final : public CEffect {
public:
    // Layer 5, registered at once. `direction` is used as given (a unit
    // vector from the dispatcher); `count` is at least 1. Holds "ice_00",
    // "cross_00" and "wind_00" while it lives (a picture that does not load
    // is left out).
    CIceNeedle2(const float* position, const float* direction, std::uint32_t count, float size);

    // One needle for each multiple of the interval the update's time
    // crossed, until `count` are made; from the needles' life on the
    // shatter sounds on every update. True until the last needle's crystals
    // have lived out their life.
    bool Update(double dt) override;

    double needleLife = 0.5;  // seconds each crystal, glow and swirl lives
    double interval = 0.05;   // seconds between two needles
    SEffectResources resources;
    std::array<float, 3> position;   // the first needle's foot
    std::array<float, 3> direction;  // along the row
    float size;
    std::uint32_t made = 0;
    std::uint32_t count;

private:
    // Needle `made`; `tick` is its index within this update, which delays
    // its rings.
    void MakeNeedle(std::int64_t tick);
};

}  // namespace efEffect
