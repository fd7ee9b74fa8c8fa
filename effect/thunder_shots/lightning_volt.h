// The horizontal discharge: three lightning runs shooting from a point along
// a bearing over a length, with the thunder sounds, and the lightning fan
// built around it (a red flash and eight short runs fanned out in four
// staggered rows). The effect object only holds an invisible billboard that
// slides from the start to the end and gives the effect test its rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

struct EffectRequest;

// 2x in the first half, 1 up to 0.85, then down to 0 at 1.
float RiseHoldFall(double x);

namespace efEffect {

class CLightningVolt : public CEffect {
public:
    // Yaw 0 runs along +z, pi/2 along +x. In the effect list (layer 5) only
    // when `registered`; else its taker owns it, and its runs and sounds
    // play all the same.
    CLightningVolt(const float* start, float width, std::uint8_t registered, double startTime,
                   float yaw, float length);

    // The held billboard's frame.
    bool Update(double dt) override;
    // The billboard's rectangle widened vertically by half its height on
    // each side.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> timer;  // never registered nor drawn
    std::uint8_t registered;
};

}  // namespace efEffect

// Advances a held billboard by dt while the effect's update group runs (by 0
// otherwise); false without a billboard or once it has finished.
bool UpdateHeldBillboard(const CEffect& effect, CBillboard* billboard, double dt);

// The lightning fan of a request, ending with the volt it builds, which is
// returned.
efEffect::CLightningVolt* SpawnEffect103(const EffectRequest& request, std::uint8_t registered);
