// The spinning ring hit: two flat textured rings open around the target and
// turn against each other while white wind streaks shoot up from it; the
// wind streak on its own; and the cone thrusts and blasts that end in a ring
// hit. Everything but the ring hit object is fire-and-forget. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/toolkit/billboard_variants.h"

namespace efEffect {

class CRotateHit final : public CEffect {
public:
    // Layer 16, registered at once; builds the two rings (0.6 s each, they
    // outlive the effect). Streaks come one per 0.025 s of its time until
    // the time reaches `duration` (seconds), which ends it.
    CRotateHit(const float* position, float size, std::uint32_t colour, double duration);
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;            // scale of rings and streaks
    std::uint32_t colour;  // ARGB of the rings
    double duration;
};

}  // namespace efEffect

// The ring hit's two banded rings turning opposite ways at `position`,
// widening over 0.6 s to `reach` × `size` while fading out; the band's
// bottom edge keeps `bottomAlpha`.
void SpawnTurningRings(const float* position, float size, std::uint32_t colour, float reach,
                       std::uint8_t bottomAlpha);

// A "wind_00" streak on layer 5 growing from `startSize` to `endSize` over
// `life` seconds. With a direction it is spun by `angle` about its own
// normal, which is turned onto the direction; without one (null, or a
// direction of no length) it lies flat, spun about (0, 1, 0). Null when its
// layer refuses it.
CPrimitive* SpawnWindStreak(const float* position, float startSize, float endSize, float angle,
                            std::uint32_t colour, const float* direction, double life);

// Two sounds and a red ring hit of size 9.
void SpawnRedRotateHit(const float* position);
// Two cones shot along `direction` (any length; only its bearing counts),
// the second 0.1 s after the first, all `delay` seconds late, with their
// sound. A direction of no length (or not finite) has no bearing: no cones
// are made, the sound still plays.
void SpawnThrustCones(const float* position, const float* direction, double delay);
// Four cones shot one after another along the bearing `yaw` (radians,
// (sin yaw, 0, cos yaw)), their sounds and a red ring hit of size 12.
void SpawnConeBlast(const float* position, float yaw);
