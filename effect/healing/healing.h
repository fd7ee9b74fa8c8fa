// The healing of one unit: a double spiral of small cross sparkles winds up
// a column around the unit for 7/15 s while narrowing to its axis, then
// bursts from the top into a fountain of 32 sparkles; the stronger grades
// add a large star flash in the middle of the column and pairs of star
// flashes scattered around it, one pair every 0.05 s. Every particle is
// fire-and-forget; the holder may move it (SetPosition) and end it (SetAlpha
// with 0). CHealingBase is the part the area healing shares.
#pragma once

#include <cstdint>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_resources.h"

namespace efEffect {

// What the single-unit and the area healing share: the layout after the
// effect part, the pictures they hold while they live, the sound they start
// with, and the holder's two setters (SetPosition moves later sparkles and
// all flashes; SetAlpha sets the alpha of later sparkles).
class CHealingBase : public CPointEffect {
public:
    // The alpha (0 to 255) of sparkles made from now on.
    void SetAlpha(std::uint32_t alpha);
    void SetParam3(std::uint32_t value) override { SetAlpha(value); }

    SEffectResources resources;  // "cross_00", "cross_01", "circle_01"
    float radius;
    float height;
    float particleSize;  // the size argument, grown by the radius beyond 3
    std::uint32_t rgb;   // alpha byte 0
    std::uint32_t alpha;
    double burstTimer = 0;  // seconds since the flash phase began
    std::int32_t bursts;
    std::int32_t burstsDone = 0;
    float flashSize;

protected:
    // Layer 16, registered at once; plays "ef071". `colour` gives the RGB
    // and the alpha.
    CHealingBase(const float* position, float radius, float height, float size,
                 std::uint32_t colour, std::int32_t bursts, float flashSize);
    // The flicker target: between half and all of the effect's alpha.
    float FlickerAlpha() const;
};

class CHealing final : public CHealingBase {
public:
    // The spiral phase, and its emission tick.
    static constexpr double kSpiralEnd = 7.0 / 15;
    static constexpr double kSpiralTick = 1.0 / 150;
    static constexpr double kPairTick = 0.05;

    // `radius` is the spiral's start radius and the reach of the fountain
    // and flashes, `height` the column's; an alpha of 0 (in `colour` or set
    // later) ends the effect at its next update; `bursts` flash pairs
    // follow the fountain (none: the effect ends there); a `flashSize`
    // above 0 adds the central star flash.
    CHealing(const float* position, float radius, float height, float size, std::uint32_t colour,
             std::int32_t bursts, float flashSize);
    bool Update(double dt) override;

private:
    void SpiralTick(double tickTime);
    // False when the effect ends in the burst's update.
    bool Fountain();
    // False once the last pair is out.
    bool FlashPairs(double dt);
    // A sparkle with its life, size and angle drawn; null when refused.
    CBillboard* Sparkle(const float* at);
};

}  // namespace efEffect
