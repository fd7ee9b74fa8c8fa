// The galaxy-ball great spell: sparks gather into a ball of light above the
// target, four spinning discs form around it while lightning crackles from
// it, and when it is full, bolts strike the ground in sixteen directions
// with thunder balls, rings and puffs where they land. The spawner builds
// everything timed from the start (mostly with start delays); the ball
// effect adds the discs and the crackling bolts. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CGalaxyBall final : public CEffect {
public:
    // Layer 16, registered at once, its time starting at -delay.
    // `variant` 1 is the blue ball, 0 the fire one.
    CGalaxyBall(const float* centre, float scale, double duration, std::uint8_t variant,
                double delay);
    // The discs on the frame whose time first reaches 0.01, bolts while the
    // ball grows; false once the time reaches the duration.
    bool Update(double dt) override;

    double duration;
    std::array<float, 3> centre;
    float radius;             // 5 x the scale: the discs' and bolts' base size
    float growEnd = 0.6f;     // fraction of the duration by which the discs are full
    float fadeStart = 0.98f;  // fraction of the duration at which the discs fade
    std::uint8_t variant;

private:
    void Discs();
    void Crackle(float ballRadius);
};

}  // namespace efEffect

// The whole spell at `position` (the target on the ground) for `duration`
// seconds; the ball hangs 12 units above it whatever the scale. Keeps
// nothing.
void SpawnGalaxyBall(const float* position, std::uint8_t variant, float scale, double duration);

// Four spinning discs about a point: disc 0 a dark "circle_02" on layer 2
// under three "galaxy01" discs on layer 5, sized 1.0, 0.8, 1.0 and 1.2 times
// `size`, growing to it by `growEnd` of the life and held there; discs 1 to
// 3 turn by 2, -1.6 and 1.2 turns over the life; all fade out from
// `fadeStart`. Refused discs are null.
struct SpinningDiscs {
    std::array<std::uint32_t, 4> colours;
    float size;
    double life;
    float growEnd;
    float fadeStart;
    std::uint8_t depthTest;
};
std::array<CBillboard*, 4> SpawnSpinningDiscs(const float* position, const SpinningDiscs& discs);
