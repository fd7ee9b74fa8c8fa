/*
 * The constructor does nearly all the work: it spawns the bolts, ring, ball, glow and sounds with
 * one shared delay and keeps only the timer. Update then runs that timer, and CollectRecords reads
 * its rectangle, both treating a negative timer clock as the waiting phase.
 */
#include "effect/thunder_shots/thunder_volt.h"

#include <algorithm>

#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
constexpr float kBoltHeight = 40.0f;

}  // namespace

CThunderVolt::CThunderVolt(const float* position_, float scale_, std::uint8_t blue_, double delay_,
                           double startTime)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, startTime, 5),
      scale(scale_),
      blue(blue_),
      delay(delay_) {
    std::copy_n(position_, 3, position.begin());
    const float h = scale * 0.5f;
    const float* p = position.data();

    SBillboardParam timing = Start(p, h, kBoltHeight, 0, 0xffffffff);
    timing.anchor = {0, 1.0f};
    timer = std::make_unique<CBillboard>(1.0, timing, kLayer);
    // Timer, bolts, ring and ball all start at -delay, which keeps them in step; a new piece of
    // the strike needs the same offset.
    timer->time = -delay;

    const float s[3] = {p[0], p[1] + kBoltHeight, p[2]};
    const float m[3] = {(p[0] + s[0]) / 2, (p[1] + s[1]) / 2, (p[2] + s[2]) / 2};
    for (int k = 0; k < 3; ++k) {
        // One bolt of width h and two of half that: scale 2 gives 1, 0.5 and 0.5.
        auto* bolt = new CLightningVolt(s, m, p, (k == 0 ? 1.0f : 0.5f) * h, 0, 0, 1.0);
        bolt->time = -delay;
        bolt->taperEnds = 1;
        if (blue == 0) GetEffectTexture(bolt->texture, "thunder_04");
    }

    if (CBillboard* ring = SpawnBillboardPuff("circle_11", p, 0.7, scale * 6.5f,
                                              blue != 0 ? 0x806464c8 : 0x50c8c88c, kLayer))
        ring->time = -delay;

    if (CThunderBall* ball = CThunderBall::Create(p, scale * 4.0f, h * 0.7f, blue, 1.0))
        ball->time = -delay;

    // The glow starts at once, unlike the other pieces. It swells until the strike and fades over
    // its last 0.5 s: a delay of 1 gives a life of 2 and the fractions 0.5 and 0.75. Without a
    // delay there would be no time to swell.
    if (delay > 0) {
        const double life = delay + 1.0;
        auto* glow = Register(
            "ball_02", new CPrimitive(Start(p, 2 * scale, 0, blue != 0 ? 0xff6464c8 : 0xffc86432),
                                      kLayer, 0, kUpAxis, life));
        if (glow != nullptr) {
            // The announcing glow stands upright (a quad with both switches
            // clear lies on the ground), turned to the eye.
            glow->faceEye = 1;
            Envelope(*glow, static_cast<float>(delay / life),
                     static_cast<float>((life - 0.5) / life));
        }
    }

    PlaySoundEffect("ef153", 100, delay);
    PlaySoundEffect("ef931", 100, delay);
}

bool CThunderVolt::Update(double dt) {
    if (!timer) return false;
    // When the update mask excludes this effect the step becomes zero, so the timer stands still.
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    timer->time += d;
    // During the wait only the clock moves; the timer's own Update, whose false ends the effect,
    // is first called once the clock reaches zero.
    return !(timer->time >= 0 && !timer->Update(d));
}

void CThunderVolt::CollectRecords(std::vector<SEffectRect>& records) {
    if (!timer || timer->time < 0) return;
    SEffectRect rect;
    timer->GetRect(&rect.x0);
    // The width doubles around the same middle: x from 0 to 2 becomes -1 to 3.
    const float w = (rect.x1 - rect.x0) / 2;
    rect.x0 -= w;
    rect.x1 += w;
    records.push_back(rect);
}

}  // namespace efEffect
