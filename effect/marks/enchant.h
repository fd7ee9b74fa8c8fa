// Enchantment and power-up sparkles: the enchant spark (a streak shooting up
// and out from a ring around a point), the enchant aura that keeps emitting
// them for its holder, the star flash, and the colour burst of rings and
// concentration lines.
#pragma once

#include <cstdint>

#include "effect/engine/effect_class_kit.h"

// One enchant spark from a ring of radius `radius` around `position`,
// `size` scaling the streak. A colour whose RGB part is 0 takes the next
// colour of the process-wide enchant colour cycle (its alpha stays).
void SpawnEffect687(const float* position, std::uint32_t colour, float radius, float size);

// A star flash of size `size`: a cross, two shines, a glow and a late ring
// that swell, hold and shrink together; plays "ef906".
void SpawnEffect177(const float* position, std::uint32_t colour, float size);

// A colour burst chosen by `type` (1 to 6, another type white): two puffs of
// rings three times over and three sets of concentration lines.
void SpawnEffect407(const float* position, std::int32_t type);

// sqrt(x / 0.15) below 0.15, 1 below 0.6, then falling linearly to 0 at 1.
float EaseRiseHoldFall(double x);

// The enchant colour cycle's next index (0 to 6). Never reset by the game.
std::int32_t EnchantColourIndex();
// Puts the cycle back to its first colour (tests).
void reset_enchant_colour_cycle_for_testing();

namespace efEffect {

// An aura of enchant sparks, 20 a second, that never ends by itself. Not
// registered: its holder advances, steers and deletes it.
class CEffectEnchant final : public CPointEffect {
public:
    // Layer 5. `size` is the ring's radius and the sparks' size.
    CEffectEnchant(const float* position, float size, std::uint32_t colour);
    bool Update(double dt) override;

    float size;
    std::uint32_t colour;  // RGB 0 asks for the colour cycle
};

}  // namespace efEffect
