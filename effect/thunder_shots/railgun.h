// The railgun: a long horizontal beam shot from a muzzle to one side, which
// for 90 % of its life leaves a ring and a spinning cylinder at the muzzle
// every 0.05 s, and the spawner that charges it with fans of lightning runs,
// flashes and sounds first. A nonzero height in the request selects blue.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

struct EffectRequest;

// x / 0.05 below 0.05, 1 up to 0.9, then down to 0 at 1.
float RailgunCurve(double x);

namespace efEffect {

class CRailgun : public CEffect {
public:
    // Layer 16, registered at once. A negative `direction` shoots one way,
    // zero or positive the other; `length` is half the beam's length.
    CRailgun(const float* position, float width, std::uint8_t blue, double life, float direction,
             float length);

    // Advances the timer and leaves the muzzle rings and cylinders; false
    // once the timer has run its life.
    bool Update(double dt) override;
    // The timer's rectangle widened vertically by half its height each side.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    std::unique_ptr<CBillboard> timer;  // never registered nor drawn
    double life;
    std::array<float, 3> position;
    float direction;
    float length;
    float width;
    std::uint8_t blue;

private:
    void Muzzle();
};

}  // namespace efEffect

// The whole railgun of a request: sounds, flashes, volleys and the beam,
// which is returned.
efEffect::CRailgun* SpawnEffect104(const EffectRequest& request);
