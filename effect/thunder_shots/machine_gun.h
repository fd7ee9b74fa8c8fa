// One machine-gun shot: flashes and glow balls at the muzzle, a spark that
// travels along the x axis, and the muzzle flash the shot keeps and drives
// itself (never drawn) to report where the flash lies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

struct EffectRequest;

namespace efEffect {

class CMachineGun final : public CEffect {
public:
    // Layer 5, not registered: the caller advances it (adds the frame time
    // to its time, calls Update) and deletes it once Update answers false.
    // The flash lies on the +x side of the position for a `direction` of 0
    // or more, else on the -x side; the spark travels `direction` x
    // `length` along x. Plays "ef044".
    CMachineGun(const float* position, float direction, float height, float length, double life,
                double time);

    // Drives the kept flash (frozen while the effect's update group gets no
    // time); false once the time reaches the life.
    bool Update(double dt) override;
    // The flash's rectangle less a fifth of its height at top and bottom,
    // and only its half at the muzzle: the right half for a negative
    // direction, else the left.
    void CollectRecords(std::vector<SEffectRect>& records) override;

    double life;
    float direction;
    std::unique_ptr<CBillboard> flash;  // owned; no texture, never registered
};

}  // namespace efEffect

// The shot of a request at its position and scale S: two flashes, five glow
// balls and a glow, then the CMachineGun (direction: the first angle,
// length: the value, height 0.25 S, life 0.25 s, the request's start time),
// which is handed back to the caller to own.
efEffect::CMachineGun* SpawnMachineGunShot(const EffectRequest& request);
