// The morning shot: a frying pan that drops 40 units onto a point in half a
// second and bursts there into rings, glitter and sparks, bursting a second
// time 0.12 s later.
#pragma once

#include <array>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"

namespace efEffect {

class CMorningShot final : public CEffect {
public:
    static constexpr double kFallTime = 0.5;      // seconds
    static constexpr double kSecondBurst = 0.12;  // seconds after the landing

    // Layer 16, update group 1, draw mask 1, in a free slot. The pan is
    // `size` across; the bursts work at 5 x `size`.
    CMorningShot(const float* position, float size);
    // Lands when the time reaches the fall time and ends with the second
    // burst; one long frame does both, the landing first. Its time never
    // moves while its group gets no frame time, and it never ends then.
    bool Update(double dt) override;

    double duration = kFallTime;
    std::array<float, 3> position;  // the landing point
    float size;

private:
    void Burst() const;
};

}  // namespace efEffect

namespace effect_rows {

// The pan at size 3 whatever the request's scale.
CEffect* MorningShotRow(const EffectRequest& request);

}  // namespace effect_rows
