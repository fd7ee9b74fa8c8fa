// A small healing sparkle at one point: for 0.3 s coloured wind streaks
// swirl round it, each in its own random plane, then at 0.4 s a burst of
// sparkles flies out, a star cross (two crosses and a ring when strong)
// swells and a chime sounds, and the effect ends.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CPointCure : public CEffect {
public:
    static constexpr double kWindUntil = 0.3;
    static constexpr double kWindTick = 0.03;
    static constexpr double kBurstAt = 0.4;

    // Layer 16, registered at once; plays "ef70z".
    CPointCure(const float* position, float size, std::uint32_t colour, bool strong,
               float flashScale);

    bool Update(double dt) override;
    void SetPosition(const float* point) override;
    // The colour's alpha byte becomes the value's low byte.
    void SetParam3(std::uint32_t alpha) override;

    std::array<float, 3> position;
    float size;
    std::uint32_t colour;
    std::uint8_t strong;
    float flashScale;

private:
    void SpawnWind();
    void SpawnBurst();
};

}  // namespace efEffect

// The dispatcher's point cures: at the request's point (raised by its scale
// when `Handed`), sized by the scale; the handed ones go back to the caller,
// registered, for it to keep.
template <std::uint32_t Colour, bool Strong, int FlashTenths, bool Handed>
CEffect* PointCureRow(const EffectRequest& r) {
    std::array<float, 3> at = r.position;
    if (Handed) at[1] += r.scale;
    auto* cure = new efEffect::CPointCure(at.data(), r.scale, Colour, Strong,
                                          static_cast<float>(FlashTenths) / 10);
    return Handed ? cure : nullptr;
}
