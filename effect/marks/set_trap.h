// The mark of a trap laid on a floor cell: a dark shadow, a spider web and a
// ring grow out of the ground and stay until the trap is switched off
// (SetParam3 with 0), when the whole mark fades out in half a second. The
// effect owns and draws its three quads itself, the shadow with a darkening
// blend. Also the swirl-and-sparks burst of a trap being set off.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/effect_list.h"
#include "effect/toolkit/billboard_variants.h"

// sqrt(x / 0.15) below 0.15, then 1: the held quads reach full size at 15 %
// of their life.
float CurveTrapGrow(double x);

namespace efEffect {

class CSetTrap : public CEffect {
public:
    static constexpr double kFadeDuration = 0.5;

    // Layer 5, registered at once.
    CSetTrap(const float* position, float size);

    // 0 starts the fade (once); any other value changes nothing.
    void SetParam3(std::uint32_t alpha) override;
    // Ends when the fade has run its time; a trap never switched off stays.
    bool Update(double dt) override;
    // The held quads in order with the world at identity; the shadow darkens
    // what lies under it by its texture's brightness.
    bool Draw() override;

    std::vector<std::unique_ptr<CPrimitive>> held;  // shadow, web, ring
    double fadeDuration = 0;
    double fadeTime = 0;
    std::uint32_t shadowColour = 0x64ffffff;  // the faded colour of layer-6 quads
    std::uint32_t markColour = 0xc86464c8;    // the faded colour of the others
};

}  // namespace efEffect

// `duration` / 0.1 wind swirls 0.1 s apart, twenty sparks thrown up and a
// sound.
void SpawnWindSwirlBurst(const float* point, float size, double duration);
