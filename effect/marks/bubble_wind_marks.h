// Bad-status pictures on a unit: a burst of popping bubbles over smoke and
// smoke rings, the blind mark (CBatBlind) that repeats a smoke burst ten
// times over about a second, and a column of wind streaks orbiting a unit.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"
#include "effect/engine/tweens.h"

class CBBSprite;

namespace efEffect {

// Registered on layer 16 (mode 5). One burst on its first update and one
// on every later frame that crosses a 0.1 s boundary, however many it
// crosses; it ends on the frame of its tenth burst.
class CBatBlind final : public CEffect {
public:
    static constexpr std::int32_t kBursts = 10;

    CBatBlind(const float* position, float size, std::uint32_t colour);
    bool Update(double dt) override;

    std::array<float, 3> position;
    float size;
    std::uint32_t colour;    // ARGB of the smoke
    std::int32_t count = 0;  // bursts made so far
};

}  // namespace efEffect

// The bubble sheet's animation: 2 x 2 cells of half the texture, four
// frames from the first, played once over `cycleTime` seconds on `curve`,
// then held at the last.
void AnimateBubbleSheet(CBBSprite& bubble, double cycleTime, EaseFunction curve);

// `count` bubbles (none when 0 or less) filling a disc evenly in the order
// they are made, 0.02 s apart, then two smoke puffs and four smoke rings
// (started 0.4 s into their course), all in `colour`.
void SpawnBubbleBurst(const float* position, std::uint32_t colour, float size, std::int32_t count);
// 60 green bubbles with the poison sounds.
void SpawnGreenBubbleBurst(const float* position, float size);

// One "wind_00" streak lying level that circles `position` at `orbitRadius`
// four times a second from `startYaw`, its size going from `startSize` to
// `endSize`, starting `delay` seconds late. False when it was refused.
bool SpawnWindMark(const float* position, float startSize, float endSize, float orbitRadius,
                   float startYaw, double life, double delay);
// 60 pairs of streaks climbing and descending a column of `height`, widest
// in the middle, then the wind sounds, all after `delay`.
void SpawnWindVortex(const float* position, float size, float height, double delay);
