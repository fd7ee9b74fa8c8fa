/*
 * Sends a discharge of lightning along a bearing and keeps one undrawn billboard to time it and
 * report its area. The constructor starts the runs and sounds at once; after that Update only
 * advances the billboard, whose answer decides when the effect ends. CollectRecords reads the same
 * billboard, so the reported area follows its moving position and changing size, not the runs.
 * SpawnEffect103 puts a flash and a fan of short runs at the start point before it builds the
 * discharge.
 */
#include "effect/thunder_shots/lightning_volt.h"

#include <bit>
#include <cmath>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "platform/gpu/math.h"

// Used as an ease, it starts and ends at 0, so the size it drives opens and closes again within
// one life: 0.25 gives 0.5, 0.6 gives 1, and 0.925 gives 0.5 on the way down.
float RiseHoldFall(double x) {
    if (x < 0.5) return static_cast<float>(2 * x);
    if (x <= 0.85) return 1.0f;
    return static_cast<float>((1 - x) / 0.15);
}

bool UpdateHeldBillboard(const CEffect& effect, CBillboard* billboard, double dt) {
    if (billboard == nullptr) return false;
    // A masked group still updates the billboard, but with a step of 0, so its clock stands still
    // instead of the effect ending.
    const double d = (effect.updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    billboard->time += d;
    return billboard->Update(d);
}

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;

}  // namespace

CLightningVolt::CLightningVolt(const float* start, float width, std::uint8_t registered_,
                               double startTime, float yaw, float length)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, startTime, registered_ != 0 ? 5 : 0),
      registered(registered_) {
    const float end[3] = {start[0] + std::sin(yaw) * length, start[1],
                          start[2] + std::cos(yaw) * length};
    const float middle[3] = {(start[0] + end[0]) / 2, (start[1] + end[1]) / 2,
                             (start[2] + end[2]) / 2};
    // The discharge covers 50 units a second: a length of 25 lasts 0.5 s. Runs and billboard share
    // this life.
    const double life = length * 0.02;

    SBillboardParam param = Start(start, 0, width / 2, 0, 0xffffffff);
    param.anchor = {-yaw, 0};
    timer = std::make_unique<CBillboard>(life, param, kLayer);
    SetChannel(timer->positionChannel, TweenVec3To, EaseLinear, {end[0], end[1], end[2]});
    SetChannel(timer->sizeChannel, TweenVec2To, RiseHoldFall, {length / 2, width / 2});
    SetChannel(timer->anchorChannel, TweenVec2To, EaseLinear, {yaw, 0});

    // The length is cut to a whole number first and then halved as an integer: 15.7 becomes 15,
    // then 7.
    const std::int32_t segments = static_cast<std::int32_t>(std::trunc(length)) / 2;
    for (int k = 0; k < 3; ++k) {
        CLightningRun* run = CLightningRun::Create("thunder_04", start, middle, end,
                                                   (k == 0 ? 0.35f : 0.15f) * width, 0.9f * width,
                                                   segments, life, length / 10);
        if (run != nullptr) run->taperEnds = 1;
    }
    PlaySoundEffect("ef153", 100, 0);
    PlaySoundEffect("ef931", 100, 0);
}

bool CLightningVolt::Update(double dt) {
    return UpdateHeldBillboard(*this, timer.get(), dt);
}

void CLightningVolt::CollectRecords(std::vector<SEffectRect>& records) {
    if (!timer) return;
    SEffectRect rect;
    timer->GetRect(&rect.x0);
    // Half the height goes on at each edge, which doubles it: 10 to 20 becomes 5 to 25.
    const float half = (rect.y1 - rect.y0) / 2;
    rect.y0 -= half;
    rect.y1 += half;
    records.push_back(rect);
}

}  // namespace efEffect

efEffect::CLightningVolt* SpawnEffect103(const EffectRequest& request, std::uint8_t registered) {
    using namespace particle_recipe;
    const float* p = request.position.data();
    const float s = request.scale;
    SpawnShineFlash(p, 0x00c86432, s * 3.0f, 0x00c83232, 0.5, 0);
    // The half turn added here is cancelled by the negative r below, so the fan opens towards the
    // bearing itself. Changing only one of the two would throw it backwards.
    const gpu::Matrix turn = gpu::MatrixRotationY(request.angles[0] + kPi);
    for (int i = 0; i < 4; ++i) {
        // Steps of pi/8 from the bearing: 22.5, 45, 67.5 and 90 degrees, mirrored by side.
        const float a = static_cast<float>(i + 1) * 0.39269909f;
        for (const float side : {-1.0f, 1.0f}) {
            const gpu::Vector3 v =
                gpu::Vec3TransformNormal({side * std::sin(a), 0, 1.7f * std::cos(a)}, turn);
            const float r = -(4 + 2 * U());
            const float end[3] = {p[0] + v.x * r, p[1] + v.y * r, p[2] + v.z * r};
            const float middle[3] = {p[0] + v.x * r / 2, p[1] + v.y * r / 2, p[2] + v.z * r / 2};
            CLightningRun* run =
                CLightningRun::Create("thunder_04", p, middle, end, 0.2f * s, 0.8f * s,
                                      static_cast<std::int32_t>(std::trunc(3 * s)), 0.3, 0.7f * s);
            if (run == nullptr) continue;
            run->taperEnds = 1;
            run->zEnable = 0;
            // A negative start time holds a row back: row 3 starts at -0.06 s.
            run->time = -0.02 * i;
        }
    }
    // The length travels as the bit pattern of a float, so it is reinterpreted, not converted.
    return new efEffect::CLightningVolt(p, s, registered, request.startTime, request.angles[0],
                                        std::bit_cast<float>(request.value));
}
