// Poison bubbles and blood: a stream of animated bubbles sprayed along a
// direction for one second, a column of tall twisting glow streaks, a shell
// of animated blood drops around a central splash, and a single blood blot.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "platform/gpu/math.h"

struct EffectRequest;

namespace efEffect {

// Ten bubbles every 0.1 s (none in the first update) flying along the
// direction and spread across it; ends at 1.0 s. Layer 16, registered at
// construction, which plays its three sounds.
class CBubblePoison : public CEffect {
public:
    // `direction` a unit vector (the dispatcher passes a level one).
    CBubblePoison(const float* position, const float* direction, float size, std::uint32_t colour);
    bool Update(double dt) override;

    std::array<float, 3> position;
    std::array<float, 3> direction;
    float size;  // length scale of the stream
    std::uint32_t colour;
    // Turns the up axis (0, 1, 0) onto the direction; the ring of spread
    // directions across the stream is the level unit circle turned by it.
    gpu::Matrix turn;
};

}  // namespace efEffect

// The rotation that turns (0, 1, 0) onto `direction`: about up x direction
// by asin |up x direction| (its complement to pi when the direction points
// down); straight up or down, about -x by 0 or pi.
gpu::Matrix TurnUpOnto(const float* direction);

// Twenty twisting streaks rising from s below the request's position, 0.05 s
// apart, and two glows at its foot.
void SpawnTwistColumn(const EffectRequest& request);

namespace battle_effects {

// 24 drops within 3.8 x size / 3 of the position, appearing one by one from
// 0.28 s to 0.74 s, around a central splash of 2.8 x size / 3 shown at once.
void SpawnBloodSplash(const float* position, float size);

}  // namespace battle_effects

// One large blood sprite of 2.8 x size / 3 growing to twice that.
void SpawnBloodBlot(const float* position, float size);
