// The ice burst at a point: wind swirls over the ground, 25 low crystal
// spikes shooting out along a fixed fan of directions one per 0.01 s, each
// with two glows and a cross flash, and at the end of its life every spike
// shattering into shards and ice darts. Also the spikes' shatter routine,
// which the other ice spells share, and the textures every ice effect holds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_resources.h"
#include "platform/gpu/math.h"

class CEffectModel;

namespace efEffect {

class CGlaciation : public CEffect {
public:
    static constexpr std::uint32_t kSpikeCount = 25;

    // Registered at once on layer 5; starts after `delay` seconds, playing
    // its opening sounds with that delay.
    CGlaciation(const float* position, float scale, double life, double delay);
    ~CGlaciation() override;

    bool Update(double dt) override;
    // The timer's rectangle while the effect's time is below its life.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    // The fan of directions, spike i along entry i: straight up, then rings
    // of 3, 6, 9 and 6 lower and lower.
    static const std::array<std::array<float, 3>, kSpikeCount>& SpikeDirections();

    // Never drawn; carries the reported rectangle (null when not made).
    std::unique_ptr<CBillboard> timer;
    SEffectResources resources;
    double life;
    std::array<float, 3> position;
    float scale;
    std::uint32_t spikeCount = 0;

private:
    void MakeSpike(std::uint32_t index);
};

}  // namespace efEffect

// The end routine of every ice spike: breaks the crystal into flying
// triangles and, with a non-zero end value, throws two ice darts from it.
// False: the spike is finished.
bool ShatterIceSpike(CEffectModel* spike);

// The texture transform that maps (0, 0)-(1, 1) onto a model's current
// texture rectangle, and the bare name of its texture (empty when none):
// what the shatter routines hand to ShatterModel.
struct ShatterSource {
    gpu::Matrix world;
    gpu::Matrix texture;
    char name[512];
};
void DescribeShatterSource(const CEffectModel& model, ShatterSource& out);

// Loads "ice_00", "cross_00" and "wind_00" into `resources`, holding each
// that loads for the holder's life.
void HoldIceTextures(SEffectResources& resources);
