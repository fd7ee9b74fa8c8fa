/*
 * Fires one machine-gun shot and keeps an undrawn flash that measures where the shot lies.
 * SpawnMachineGunShot makes the short-lived visuals at the muzzle, then a CMachineGun, whose
 * constructor adds a travelling spark and the kept flash. Update advances only that flash, and
 * CollectRecords derives the reported area from it, so the two must agree on the flash being
 * there.
 */
#include "effect/thunder_shots/machine_gun.h"

#include <algorithm>
#include <bit>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/hits/skill_hit_column.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;

}  // namespace

CMachineGun::CMachineGun(const float* position, float direction_, float height, float length,
                         double life_, double time_)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, time_, /*mode=*/0),
      life(life_),
      direction(direction_) {
    SBillboardParam muzzle = Start(position, 0, height, 0, 0xc8ffffff);
    muzzle.anchor = {-direction, 0};
    flash = std::make_unique<CBillboard>(life, muzzle, kLayer);
    // The height is the same at start and end, so only the width grows, from 0 to the full length
    // over the life.
    SetChannel(flash->sizeChannel, TweenVec2To, EaseLinear, {length, height});

    if (CBillboard* spark = NewBillboard(
            "ball_03", life, Start(position, height, 0.25f * height, 0, 0xc8c86432), kLayer)) {
        SetChannel(spark->positionChannel, TweenVec3To, EaseLinear,
                   {position[0] + direction * length, position[1], position[2]});
        Envelope(*spark, 0.1f, 0.9f);
    }
    PlaySoundEffect("ef044", 100, 0);
}

bool CMachineGun::Update(double dt) {
    if (!flash) return false;
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    // The end is judged by the effect's own time, not by the flash's clock, which lags behind
    // whenever the step was 0.
    if (time >= life) return false;
    flash->time += d;
    return flash->Update(d);
}

void CMachineGun::CollectRecords(std::vector<SEffectRect>& records) {
    if (!flash) return;
    SEffectRect rect;
    flash->GetRect(&rect.x0);
    // The fifth is taken before either edge moves: a height of 0 to 50 shrinks to 10 to 40.
    const float fifth = (rect.y1 - rect.y0) / 5;
    rect.y0 += fifth;
    rect.y1 -= fifth;
    const float middle = (rect.x0 + rect.x1) / 2;
    // The half kept is the one next to the muzzle. With a direction of 1 and x from 0 to 80, only
    // 0 to 40 is reported.
    if (direction < 0)
        rect.x0 = middle;
    else
        rect.x1 = middle;
    records.push_back(rect);
}

}  // namespace efEffect

efEffect::CMachineGun* SpawnMachineGunShot(const EffectRequest& request) {
    using namespace particle_recipe;
    const float* p = request.position.data();
    const float s = request.scale;
    for (const char* texture : {"hit1", "shine_00"}) {
        CBillboard* made = NewBillboard(texture, 0.25, Start(p, 0, kTwoPi * U(), 0xffff5032), 5);
        if (made == nullptr) continue;
        SetChannel(made->sizeChannel, TweenVec2To, EaseRoot4, {s, s});
        Envelope(*made, 0.2f, 0.65f);
    }
    for (int i = 0; i < 5; ++i) {
        const double life = 0.25 + 0.1 * Unit();
        const float distance = 0.1f + 0.1f * U();
        SpawnGlowBall(p, 0xc8c85032, life, s, distance, false);
    }
    if (CBillboard* glow = NewBillboard("ball_02", 0.25, Start(p, 3 * s, 0, 0x46c85032), 5))
        Envelope(*glow, 0.05f, 0.7f);
    // The request's value holds the bits of a float, here the length. The life of 0.25 s matches
    // that of the two flashes above.
    return new efEffect::CMachineGun(p, request.angles[0], 0.25f * s,
                                     std::bit_cast<float>(request.value), 0.25, request.startTime);
}
