/*
 * Forwards to the ring hit's constructor, which takes size and colour before life.
 */
#include "effect/thunder_shots/shot_impacts.h"

#include "effect/hits/rotate_hit.h"

namespace efEffect {

CEffect* NewRotateHit(const float* position, std::uint32_t colour, double life, float size) {
    return new CRotateHit(position, size, colour, life);
}

}  // namespace efEffect
