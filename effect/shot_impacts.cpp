#include "effect/shot_impacts.h"

void SpawnWeaponHit(const float*, std::int32_t, float, float, float, float, float, std::int32_t,
                    std::int32_t, double) {}

void SpawnMapleHit(const float*, float) {}

namespace efEffect {

CEffect* NewRotateHit(const float*, std::uint32_t, double, float) {
    return nullptr;
}

}  // namespace efEffect
