// Ice spikes that shoot out of the ground, glow and shatter at the end of
// their life: the recipe of one spike and of its companion swirls, glows and
// flash, and the spawners that place them: one spike, a cluster of five or
// nine, five falling icicles, two ice rocks, and the glaciation starter.
// They keep nothing.
#pragma once

#include <array>
#include <cstdint>

class CEffectModel;
struct EffectRequest;

namespace efEffect {
class CGlaciation;
}

// One spike: a crystal band between the poles growing from `startScale` to
// `finalScale` on EaseQuickSqrt15 and shattering at the end of its life.
struct IceSpike {
    std::array<float, 3> base{};
    double life = 0.8;
    std::uint32_t segments = 3;
    std::uint32_t rings = 2;
    const float* axis = nullptr;  // the up axis the spike lies along; null: none
    float shardValue = 0;         // the shatter's end value (truncated)
    std::int32_t endAlpha = -240;
    std::array<float, 3> startScale{};
    float yaw = 0;
    bool slideTexture = false;  // the frost slides a little over the life
    std::array<float, 3> finalScale{};
    std::array<float, 4> uvRect{};  // the texture rectangle the frost starts from
};
// Null when the model or its mesh cannot be made.
CEffectModel* SpawnIceSpike(const IceSpike& spike);

// The swirls, glows and cross flash around a spike at `base` of radius r
// and height h living `life`.
struct IceSpikeSet {
    std::array<float, 3> base{};
    float radius = 0;
    float height = 0;
    double life = 0.8;
    float swirlWidth = 0;
    std::uint32_t swirlColour = 0xc8ffffff;
    float flashSize = 0;
    double flashDelay = 0;
    double glowDelay = 0;  // every swirl and glow waits this long
};
void SpawnIceSpikeSet(const IceSpikeSet& set);

// Two pairs of wind swirls at `base` on layer 2 of `width` and `colour`.
void SpawnIceSwirls(const float* base, float width, std::uint32_t colour, double delay);

void SpawnEffect488(const float* position, const float* direction, float size);
void SpawnEffect336(const float* position, std::int32_t count, float scale,
                    std::int32_t extraSound);
void SpawnEffect667(const float* position, float scale, std::int32_t extraSound);
void SpawnEffect686(const float* position, float size);
efEffect::CGlaciation* SpawnEffect146(const EffectRequest& request);
