/*
 * Gives two of the hit effects bodies that spawn nothing.
 */
#include "effect/shot_impacts.h"

void SpawnMapleHit(const float*, float) {}

namespace efEffect {

CEffect* NewRotateHit(const float*, std::uint32_t, double, float) {
    return nullptr;
}

}  // namespace efEffect
