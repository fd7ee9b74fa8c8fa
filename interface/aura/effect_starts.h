// How the presentations and auras hand their effects to the effect engine:
// the pull of a point towards the camera, starts in the held update group,
// the refusal of a request that would place an effect nowhere, and the
// zero-time engine pass that plays the start sounds of effects started under
// lowered volumes.
#pragma once

#include "effect/engine/effect_dispatcher.h"
#include "platform/gpu/math.h"

namespace vessik::Interface {

// Moves `point` towards the camera's eye by `distance` (never closer than
// 5.0 units, nor farther than it was) and scales `size` by the same ratio.
// False, and nothing changed, when the distance or the point's distance
// from the eye is 0.
bool pull_toward_eye(gpu::Vector3& point, float& size, float distance);

// Sets the effects' held switch for its lifetime and puts the old value back.
class effect_hold_t {
public:
    explicit effect_hold_t(bool on);
    ~effect_hold_t();
    effect_hold_t(const effect_hold_t&) = delete;
    effect_hold_t& operator=(const effect_hold_t&) = delete;

private:
    unsigned char saved_;
};

// Whether a request places an effect somewhere: a finite position and scale.
bool startable(const EffectRequest& request);

// Starts a startable request with the held switch set, for the effect list
// alone to keep; nothing otherwise.
void start_held(const EffectRequest& request);

// One engine pass of 0 seconds (camera, lights, every effect), so that the
// effects just started play their start sounds now; the camera record's
// refresh flags are cleared afterwards.
void settle_started_effects();

}  // namespace vessik::Interface
