// The last curse: dark motes gather into the target from every side while
// two glows swell and streaks whirl under it, three dark rings snap shut,
// then a blast of flashes, rings and an explosion goes off and the screen
// fades to black. Its own clock runs at twice the frame time.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_list.h"

namespace efEffect {

class CLastCurse final : public CEffect {
public:
    // Layer 16, registered at once (mode 5); `scale` sizes every piece.
    CLastCurse(const float* position, float scale);
    // Adds dt to the time once more, then runs what the doubled clock
    // crossed; false once it has reached 6.5 (3.25 s of frames).
    bool Update(double dt) override;

    std::int32_t stage = 0;  // 1 once the whirl has started
    std::array<float, 3> position;
    float scale;

private:
    void Gather(double now, double before);
    void Glows();
    void Whirl(double now, double before);
    void ClosingRing();
    void Blast();
};

}  // namespace efEffect
