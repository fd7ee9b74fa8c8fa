/*
 * Plays a thrust's impact as many short-lived tubes and billboards, with CThrustHit as the clock
 * that starts them. When Update runs, `time` already includes `dt`, so the step just passed
 * reaches from `time - dt` to `time`, and the cones, travelling rings and flashes are started from
 * what that step crossed. The pieces animate through channels set at creation, and the effect
 * keeps no pointer to them. Position, direction, size and scheme are set by the constructor and
 * read by the Spawn methods. The free functions at the end scatter billboards with random late
 * starts, and one of them adds a blue thrust hit.
 */
#include "effect/hits/thrust_hit.h"

#include <algorithm>
#include <cmath>

#include "core/random_engine.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/effect_tube.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kConeTime = 0.005;
constexpr double kRingInterval = 0.045;
constexpr double kFlashInterval = 0.035;
constexpr float kQuarterPi = kPi / 4;

// Red and blue schemes; ring colours as byte fractions with alpha 0.
struct ThrustColours {
    std::uint32_t cone;
    std::array<float, 4> coneTip;
    std::uint32_t flash;
    std::array<float, 4> flashRing;
    // Packed with alpha in the top byte, unlike the float colours: 0x64c89664 has alpha 0x64,
    // which is 100 of 255.
    std::uint32_t ringBillboard;
};

constexpr std::array<float, 4> Bytes(int r, int g, int b) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 0};
}

constexpr ThrustColours kRed{0xffff6446, Bytes(200, 50, 50), 0xffff6446, Bytes(200, 80, 50),
                             0x64c89664};
constexpr ThrustColours kBlue{0xff87cdeb, Bytes(50, 50, 200), 0xff87cdeb, Bytes(135, 205, 235),
                              0x646464c8};
constexpr std::array<float, 4> kWhite = Bytes(255, 255, 255);
// The travelling rings of the blue scheme end in this blue (and those of
// CHitThrust2 in both schemes).
constexpr std::array<float, 4> kRingBlue = Bytes(30, 145, 255);

}  // namespace

CThrustHit::CThrustHit(const float* position_, const float* direction_, std::uint8_t blue_,
                       float size_, const std::array<float, 4>& ringEnd)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      blue(blue_),
      ringEnd_(ringEnd) {
    // Both vectors are copied, so the caller's arrays need to live only for the call;
    // SpawnIceThrustHit passes a local one.
    std::copy_n(position_, 3, position.begin());
    std::copy_n(direction_, 3, direction.begin());
    LoadTextureList(resources, {"ball_02", "explo_00", "circle_11", "effect06", "effect09"});
}

CHitThrust2::CHitThrust2(const float* position, const float* direction, std::uint8_t blue,
                         float size)
    : CThrustHit(position, direction, blue, size, kRingBlue) {
    PlaySoundEffect("ef704", 100, 0);
    PlaySoundEffect("ef933", 100, 0);
}

CHitThrust3::CHitThrust3(const float* position, const float* direction, std::uint8_t blue,
                         float size)
    : CThrustHit(position, direction, blue, size, blue != 0 ? kRingBlue : Bytes(255, 100, 70)) {}

bool CThrustHit::Update(double dt) {
    const double before = time - dt;
    // True only in the update that crosses 0.005 s, so the cones come once without a flag. At 60
    // updates a second that is the first one: `before` is 0 and `time` about 0.0167. A negative
    // starting `time` postpones them by that much.
    if (time >= kConeTime && before < kConeTime && !SpawnCones()) return false;
    for (std::int64_t n = EmissionTicks(time, dt, kRingInterval); n > 0; --n)
        if (!SpawnTravellingRing()) return false;
    if (flashes < kFlashLimit) {
        for (std::int64_t n = EmissionTicks(time, dt, kFlashInterval); n > 0; --n)
            if (!SpawnFlash()) return false;
    }
    // Tested after the spawning, so the update that passes 0.35 s still makes the rings and
    // flashes due in it.
    return time < kDuration;
}

bool CThrustHit::SpawnCones() {
    const ThrustColours& colours = blue != 0 ? kBlue : kRed;
    for (int i = 0; i < 2; ++i) {
        SEffectModelParam param;
        // The step back is 2.25 x `direction` and does not depend on `size`: for a unit direction
        // both cones start 2.25 units behind the hit, however small it is.
        for (int k = 0; k < 3; ++k) param.position[k] = position[k] - 2.25f * direction[k];
        param.scale = {0, 3, 0};
        param.topColour = param.bottomColour = colours.cone;
        param.uvRect = {0, 0.01f, 2, 1};
        CEffectModel* cone =
            NewEffectTube(0.3, param, kPartLayer, 16, 0.1f, 1.4f, "effect06", direction);
        if (cone == nullptr) return false;
        SetChannel(cone->scaleChannel, TweenVec3To, EaseSqrt, {2 * size, 3, 2 * size});
        // Each cone draws its own twist and the second one's is negated, so the two turn against
        // each other by different amounts.
        const float twist = U() * kQuarterPi;
        SetChannel(cone->angleChannel, TweenFloatTo, EaseLinear, {i == 0 ? twist : -twist});
        SetChannel(cone->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {0.4f});
        SetTubeRings(*cone, kWhite, colours.coneTip, 100, 100);
    }
    return true;
}

bool CThrustHit::SpawnTravellingRing() {
    // Progress along the thrust. The cap matters because a long last update can arrive with `time`
    // above 0.35, and `1 - k` below 0 would make the square root further down NaN. Rings made in
    // the same update share this k and so the same place. With size 0.5 at 0.175 s, k is 0.5, the
    // ring sits 0.75 x `direction` ahead and opens to a width of about 0.71.
    const float k = static_cast<float>(std::min(time / kDuration, 1.0));
    SEffectModelParam param;
    for (int i = 0; i < 3; ++i) param.position[i] = position[i] + direction[i] * 3 * size * k;
    param.scale = {0, 2, 0};
    param.angle = U() * kTwoPi;
    param.uvRect = {0, 0.01f, 6, 1};
    CEffectModel* ring =
        NewEffectTube(0.225, param, kPartLayer, 20, 0.4f, 1.0f, "effect06", direction);
    if (ring == nullptr) return false;
    const float width = std::sqrt(1 - k) * 2 * size;
    SetChannel(ring->scaleChannel, TweenVec3To, EaseSqrt, {width, 2, width});
    SetChannel(ring->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.35f}, {0.4f});
    SetTubeRings(*ring, kWhite, ringEnd_, 150, 100);
    return true;
}

bool CThrustHit::SpawnFlash() {
    const ThrustColours& colours = blue != 0 ? kBlue : kRed;
    SEffectModelParam param;
    param.position = position;
    // The tube starts at full width with no height; its scale channel then narrows it to nothing
    // while stretching it to 6 x `size`.
    param.scale = {size, 0, size};
    param.angle = U() * kTwoPi;
    param.topColour = param.bottomColour = colours.flash;
    param.uvRect = {0, 0.01f, 3, 0.8f};
    CEffectModel* tube =
        NewEffectTube(0.2, param, kPartLayer, 16, 1.0f, 1.0f, "effect01", direction);
    if (tube == nullptr) return false;
    SetChannel(tube->scaleChannel, TweenVec3To, EaseSqrt, {0, 6 * size, 0});
    SetChannel(tube->uvRectChannel, TweenColorTo, EaseSqrt, {0, 0, 1, 1});
    SetChannel(tube->alphaChannel, TweenAlphaEnvelope, EaseLinear, {0.3f}, {0.6f});
    SetTubeRings(*tube, colours.flashRing, colours.flashRing, 50, 100);

    auto* ring =
        Register("circle_11", new CPrimitive(Start(position.data(), 0, 0, colours.ringBillboard),
                                             kPartLayer, 1, direction.data(), double(0.4f)));
    // The billboard is optional: without it the flash still counts and the effect goes on, whereas
    // a missing tube returns false and ends the effect.
    if (ring != nullptr) {
        SetChannel(ring->sizeChannel, TweenVec2To, EaseSqrt, {1.3f * size, 1.3f * size});
        Envelope(*ring, 0.2f, 0.3f);
    }
    ++flashes;
    return true;
}

CFlareBurst::CFlareBurst(const float* position, float facing, float size, double life,
                         double startTime)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, startTime, /*mode=*/0) {
    SBillboardParam param = Start(position, 1.4f * size, 1.2f * size, 0, 0xffffffff);
    param.anchor = {-0.6f * facing, 0};
    billboard = std::make_unique<CBillboard>(life, param, kPartLayer);
}

bool CFlareBurst::Update(double dt) {
    if (!billboard) return false;
    const double d = (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
    // The billboard is in no manager that would advance its clock, so this effect does it, and
    // before the call, because an Update expects `time` to include its step already.
    billboard->time += d;
    return billboard->Update(d);
}

void CFlareBurst::CollectRecords(std::vector<SEffectRect>& records) {
    CollectCarrierRect(billboard.get(), records);
}

}  // namespace efEffect

void SpawnSparkBallBurst(const EffectRequest& request) {
    using namespace particle_recipe;
    const float* p = request.position.data();
    for (int i = 0; i < 24; ++i) {
        const double life = Unit() * 0.09999999999999998 + 0.4;
        // From 0.84 x scale with U() at 0 to about 1.37 x scale with U() at 1; the width below is
        // a fraction of this length, so streaks stay thin at any scale.
        const float length = (U() * 0.99999988f + 1.6f) * 1.5f * 0.35f * request.scale;
        const float angle = U() * kTwoPi;
        const float width = (U() * 0.018f + 0.002f) * length;
        const std::uint32_t v = vessik::core::random_u32();
        const float pivotEnd = U() * 0.5f + 2.7f;
        // The modulo keeps alpha between 160 and 239, so the shift by 24 fits in 32 bits. A null
        // result only loses that streak.
        if (CBillboard* spark = SpawnSparkBall(p, (160 + v % 80) << 24 | 0xffffff, life, length,
                                               width, angle, pivotEnd))
            spark->time = -Unit() * 0.2;
    }
    PlaySoundEffect("ef061", 100, 0);
    PlaySoundEffect("sb006", 100, 0);
}

efEffect::CHitThrust2* SpawnIceThrustHit(const EffectRequest& request) {
    using namespace particle_recipe;
    const float* p = request.position.data();
    const float s = request.scale;
    for (int i = 0; i < 12; ++i) {
        const float half = (U() * 0.1f + 0.1f) * s;
        const double life = Unit() * 0.09999999999999998 + 0.4;
        const float angle = U() * kTwoPi;
        CBillboard* shard = Register(
            "ice_01", new CBillboard(life, Start(p, half, angle, 0xc86464c8), /*layer=*/5));
        if (shard == nullptr) continue;
        const float phi = U() * kTwoPi;
        const float k = U() * 0.40000004f + 0.8f;
        // Targets lie 0.8 to 1.2 x scale from the centre, at a random bearing; z stays as it was.
        SetChannel(shard->positionChannel, TweenVec3To, EaseSqrt,
                   {p[0] + k * std::sin(phi) * s, p[1] + k * std::cos(phi) * s, p[2]});
        Envelope(*shard, 0.1f, 0.7f);
        shard->zEnable = 0;
        shard->time = -Unit() * 0.2;
    }
    PlaySoundEffect("ef703", 100, 0);
    PlaySoundEffect("ef095", 100, 0);
    // This burst and the CHitThrust2 constructor each play two sounds of their own, so the whole
    // hit plays six.
    SpawnSparkBallBurst(request);
    const float direction[3] = {request.angles[0], 0, 0};
    return new efEffect::CHitThrust2(p, direction, /*blue=*/1, 0.5f * s);
}
