// A patch of ground that keeps burning or smoking: one rising, swelling puff
// every 0.06 s until its owner stops it (SetParam2 with a transparent colour
// or SetParam3 with 0). The dispatcher warms it up and hands it back
// unregistered. Also the rising bubble with its wobbling path and the
// bubble hit.
#pragma once

#include <array>
#include <cstdint>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/tweens.h"

namespace efEffect {

class CGroundFire : public CEffect {
public:
    // Layer 5, not registered.
    CGroundFire(const float* position, float radius, float rise, std::uint32_t colour, bool flames);

    // A colour whose alpha byte is 0 stops the fire; the colour is kept.
    void SetParam2(std::uint32_t colour) override;
    // 0 stops the fire.
    void SetParam3(std::uint32_t alpha) override;
    // Puffs for the ticks passed; false once stopped.
    bool Update(double dt) override;

    // Runs the fire's first `steps` sixtieths at once, each step's puffs
    // aged as if the fire had been burning all along.
    void WarmUp(int steps);

    std::array<float, 3> position;
    float radius;
    float rise;
    std::uint32_t colour;
    std::uint8_t flames;
    std::uint8_t stopped = 0;
    float warmUpAge = 0;  // the age new puffs start at; 0 outside the warm-up
};

}  // namespace efEffect

// One puff on layer 5 (flame) or 2 (smoke), `age` seconds old.
void SpawnGroundFlamePuff(const float* position, std::uint32_t colour, float radius, float rise,
                          double life, double age);
void SpawnGroundSmokePuff(const float* position, std::uint32_t colour, float radius, float rise,
                          double life, double age);

// The position tween of the rising bubble: towards `argA` on the curve,
// swaying by `argB` one and a half times, more widely as it goes.
bool TweenVec3ToWobble(float* out, const float* from, double time, double life, EaseFunction curve,
                       const float* argA, const float* argB);

// A bubble that rises by 4 x `size` from `point`, swaying to one side.
void SpawnRisingBubble(const float* point, float size);

// A hit bursting into three flashes, eight sparks, two rings and twenty
// bubbles at the request's position, sized by its scale.
void SpawnBubbleHit(const EffectRequest& request);

// The dispatcher's fires: flames (warmed up 0.6 s) and smoke (3 s), handed
// back unregistered.
CEffect* GroundFlamesRow(const EffectRequest& request);
CEffect* GroundSmokeRow(const EffectRequest& request);
