/*
 * Drops a pan onto a point and, at the landing, sets off rings, flashes, sounds and the first of
 * two bursts. The constructor starts the fall as a separate billboard; afterwards the effect works
 * from its own clock, so the bursts come even if the pan could not be made. Update compares that
 * clock with two moments, 0.5 s and 0.62 s, and ends at the second.
 */
#include "effect/hits/morning_shot.h"

#include <algorithm>

#include "effect/engine/sound_effect.h"
#include "effect/engine/tweens.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "vlib/easing.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kParticleLayer = 5;
constexpr float kDropHeight = 40;

// Whether the update that took the time to `t` over `dt` passed `moment`.
bool Passes(double t, double dt, double moment) {
    // The interval is open at its start and closed at its end, so two consecutive frames cannot
    // both claim a moment: going from 0.49 to 0.51 passes 0.5, and the next frame, starting at
    // 0.51, does not. With `dt` = 0 the two tests exclude each other.
    return t >= moment && t - dt < moment;
}

}  // namespace

namespace efEffect {

CMorningShot::CMorningShot(const float* position_, float size_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_) {
    std::copy_n(position_, 3, position.begin());
    const float high[3] = {position[0], position[1] + kDropHeight, position[2]};
    if (CBillboard* pan = Register(
            "frypan", new CBillboard(kFallTime, Start(high, size, 0, 0xffffffff), /*layer=*/0)))
        SetChannel(pan->positionChannel, TweenVec3To, EaseLinear,
                   {position[0], position[1], position[2]});
}

bool CMorningShot::Update(double dt) {
    const float e = 5 * size;
    const float* p = position.data();
    if (Passes(time, dt, duration)) {
        // Negative times hold the rings back by 0, 0.05 and 0.1 s. At size 3, `e` is 15 and a ring
        // gets 33.
        for (int k = 0; k < 3; ++k)
            if (CBillboard* ring =
                    SpawnBillboardPuff("circle_11", p, 0.4, 2.2f * e, 0x50644bc8, kParticleLayer))
                ring->time = -0.05 * k;
        for (const double delay : {0.0, 0.08})
            if (CBillboard* flash =
                    SpawnBillboardPuff("circle_04", p, 0.4, 2.6f * e, 0x50ffffff, kParticleLayer))
                flash->time = -delay;
        Burst();
        for (const char* sound : {"sb005", "sb001", "sb000", "sb006", "ef909", "ef044", "ef703"})
            PlaySoundEffect(sound, 100, 0);
    }
    // A separate test and not an else, so that one long frame can run Burst twice before the
    // effect ends.
    if (Passes(time, dt, duration + kSecondBurst)) {
        Burst();
        return false;
    }
    return true;
}

void CMorningShot::Burst() const {
    const float e = 5 * size;
    const float* p = position.data();
    SpawnBallGlitter(p, 0xc8c86432, e);
    SpawnRingBurst(p, 0xf0c83232, e, /*count=*/2, /*factor=*/1.4f, /*delay=*/0);
    SpawnArcHitSparks(p, 0xf0c83232, 1.2f * e, /*count=*/12, /*spread=*/1.0f, /*life=*/0.8,
                      /*delay=*/0);
}

}  // namespace efEffect

namespace effect_rows {

CEffect* MorningShotRow(const EffectRequest& r) {
    new efEffect::CMorningShot(r.position.data(), 3.0f);
    return nullptr;
}

}  // namespace effect_rows
