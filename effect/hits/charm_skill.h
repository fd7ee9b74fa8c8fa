// A charm skill's piercing thrust: a cone of light that flies forward while
// it stretches, streaks racing along the thrust from a ring about its axis,
// and pairs of flared tubes stepping forward along it; with the spawner that
// adds the ring puffs and the line of sparks ahead of the user.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"
#include "platform/gpu/math.h"

namespace efEffect {

class CCharmSkill7 final : public CEffect {
public:
    static constexpr std::int32_t kTubePairs = 10;

    // Layer 16, registered at once. `direction` is used as given (callers
    // pass a unit vector); `length` scales every part. Makes the cone (left
    // out when its mesh cannot be made) and plays the thrust's sounds.
    CCharmSkill7(const float* position, const float* direction, float length);
    // Streaks every 0.01 s and a tube pair every 0.02 s; false after the
    // tenth pair, or at once when a tube mesh cannot be made.
    bool Update(double dt) override;

    std::array<float, 3> position;
    std::array<float, 3> direction;
    float length;
    std::int32_t stepsMade = 0;
    gpu::Matrix turn;  // turns the up axis onto the direction

private:
    void Streak();
    bool TubePair();
};

}  // namespace efEffect

// The thrust along (sin angle, 0, cos angle) from `position`: ring puffs
// facing it, 256 sparks along the first 5 x size of it (every eighth with a
// smoke puff when `smoke` is set) and a CCharmSkill7 of length 5 x size. A
// size of 0 means 6.
void SpawnCharmSkill7(const float* position, float angle, bool smoke, float size);

// The dispatcher's thrust: the request's value E as the angle, its scale as
// the size; `smoke` adds the smoke puffs. Hands nothing back.
template <bool smoke>
CEffect* CharmSkill7Row(const EffectRequest& request) {
    SpawnCharmSkill7(request.position.data(), request.angles[0], smoke, request.scale);
    return nullptr;
}
