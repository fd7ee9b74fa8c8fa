// The laser: a long beam fired level from a muzzle whose texture scrolls
// along it, with a ring and a flame tube left at the muzzle every 0.05 s
// until 90 % of its life. And the paper talisman: a picture that jumps up
// from a point, followed 0.7 s later by two combo flashes, a ring of motes
// and its sounds.
#pragma once

#include <array>

#include "effect/engine/effect_list.h"

// The talisman's jump: with c = min(1, x / 0.6), 3 sqrt(2c) while c < 0.5,
// then 3 - 2 (2c - 1)^2: up to 3 at x = 0.3, settled at 1 from x = 0.6.
float CurveOvershootThree(double x);

namespace efEffect {

class CLaser final : public CEffect {
public:
    // Layer 16, registered at once. `angle` (radians) turns the beam about
    // the vertical: 0 fires along +z, pi / 2 along +x. The beam particle
    // lives `duration` seconds.
    CLaser(const float* position, float angle, float length, float width, double duration);
    // Leaves the muzzle rings and tubes due this frame; false once the time
    // reaches the duration.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> position;
    std::array<float, 3> direction;  // (sin a, 0, cos a)
    float length;
    float width;

private:
    void MuzzleRing();
    void FlameTube();
};

}  // namespace efEffect

// The paper talisman at `position`, jumping `size` high; keeps nothing.
void SpawnShikigami(const float* position, float size);
