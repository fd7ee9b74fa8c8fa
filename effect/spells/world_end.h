// The world-end great spell: light gathers into a point, spinning pillars of
// light rise around it, three rings collapse onto it, a burst of streaks
// and rings follows and a full-screen flash in a second colour closes it.
// The effect draws nothing itself: its update spawns the particles, ring
// meshes and the screen fade on a time line that runs at twice the frame
// time. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CWorldEnd final : public CEffect {
public:
    // Layer 16, registered at once; plays "ef075" and "ef104". `scale`
    // multiplies every size and distance; only the low three bytes of the
    // colours are read (each recipe sets its own alpha).
    CWorldEnd(const float* position, float scale, std::uint32_t colour, std::uint32_t flashColour);
    // Adds dt to the time once more, then plays the time line; false from
    // 6.5 s of the doubled clock (3.25 s of frames) on.
    bool Update(double dt) override;

    std::int32_t phase = 0;  // 1 once the pillars rise
    std::array<float, 3> position;
    float scale;
    std::uint32_t colour;
    std::uint32_t flashColour;

private:
    bool Gather(double t, double d);
    bool Finale(double t, double d);
    void GatherSpark();
    void Pillar(float s, std::int64_t index);
    void CollapsingRing();
    void Burst();
};

}  // namespace efEffect
