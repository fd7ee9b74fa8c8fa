/*
 * Flies fire projectiles by moving an undrawn carrier along a tween and leaving smoke where it is.
 * The constructors work out start, end and duration and then call Launch, which puts a registered
 * trail and the carrier on the same path. Update then goes through Fly, which steps the carrier,
 * emits puffs and reports the end of the flight. The classes differ mainly in how they compute the
 * path; CFireShoot also owns ground flames that can outlive the flight.
 */
#include "effect/fire/fire_shots.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "effect/engine/effect_class_kit.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/ice_wind_stone/wind_effects.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/spray_spawners.h"

using namespace particle_recipe;

namespace efEffect {

namespace {

constexpr std::int32_t kLayer = 5;
constexpr double kSmokeTick = 0.025;

void SetPath(CBillboard& particle, BillboardTween tween, const std::array<float, 3>& argA,
             const std::array<float, 3>& argB) {
    SetChannel(particle.positionChannel, tween, EaseLinear, {argA[0], argA[1], argA[2]},
               {argB[0], argB[1], argB[2]});
}

}  // namespace

CFireProjectile::CFireProjectile(float size_, std::uint32_t colour_, double startTime)
    : CEffect(kLayer, /*updateMask=*/1, /*drawMask=*/1, startTime, 0),
      size(size_),
      colour(colour_) {}

// Reads duration, start, size and colour, so a constructor must have set them before the call.
// What argA and argB mean depends on the tween: an end point for the straight flight, angle and
// radius for the orbit.
void CFireProjectile::Launch(BillboardTween tween, std::array<float, 3> argA,
                             std::array<float, 3> argB, bool trailDepthTest,
                             std::uint32_t carrierColour) {
    auto* trail = new CBBAfter(duration, Start(start.data(), size, 0, colour), kLayer);
    trail->afterInterval = 0.033;
    trail->afterLife = 0.3;
    // A refused trail costs only the visible streak: the carrier is still made below, so the shot
    // flies and puffs as usual.
    if (Register("smoke", trail) != nullptr) {
        SetChannel(trail->sizeChannel, TweenVec2To, EaseLinear, {0, 0});
        Envelope(*trail, 0.1f, 1.0f);
        SetPath(*trail, tween, argA, argB);
        trail->zEnable = trailDepthTest ? 1 : 0;
    }
    PlaySoundEffect("ef064", 100, 0);
    PlaySoundEffect("ef063", 100, 0);
    carrier =
        std::make_unique<CBillboard>(duration, Start(start.data(), size, 0, carrierColour), kLayer);
    SetPath(*carrier, tween, argA, argB);
}

// Gives 0 while the effect's update group is not being updated, which stops the carrier, the
// flames and the puffs together.
double CFireProjectile::FrameStep(double dt) const {
    return (updateMask & EffectUpdateMask()) != 0 ? dt : 0.0;
}

bool CFireProjectile::Fly(double d, bool smokeDepthTest) {
    if (!carrier) return false;
    // The carrier is not registered, so its time has to be advanced here before its Update.
    carrier->time += d;
    if (!carrier->Update(d)) return false;
    // Counts on the effect's own time, which the caller must have advanced before this. If a long
    // frame yields several puffs, they start at the same point, the carrier's current position.
    for (std::int64_t i = EmissionTicks(time, d, kSmokeTick); i > 0; --i) {
        CBillboard* puff = SpawnRisingSmoke(carrier->position.data(), colour,
                                            (0.7f + 0.1f * U()) * size, nullptr, 0.4);
        if (puff != nullptr && !smokeDepthTest) puff->zEnable = 0;
    }
    return true;
}

CFireShoot::CFireShoot(const float* position, std::uint32_t colour_, float speed, double duration_,
                       float arcHeight, bool flames, double startTime, float facing, float size_)
    : CFireProjectile(size_, colour_, startTime) {
    const float d = speed == 0 ? 20.0f : speed;
    duration = duration_ == 0 ? 1.0 : duration_;
    start = {position[0], position[1], position[2] - 1};
    // Facing 1 gives an angle of 0 and facing -1 gives -pi, so the cosine picks the side. A speed
    // of 30 over 0.5 s then lands 15 units away.
    const float theta = (facing - 1) * kPi / 2;
    const auto reach = d * static_cast<float>(duration);
    end = {start[0] + std::cos(theta) * reach, start[1] + std::sin(theta) * reach, start[2]};
    // An arc ends on the ground at height 0 whatever the height of the start; a straight shot
    // keeps its height.
    if (arcHeight > 0) end[1] = 0;
    Launch(TweenFireArc, end, {0, arcHeight, 0}, true, 0xc8c85032);
    if (!flames) return;
    // Two flames at the landing point, one for each side. The shot owns them and has to update
    // them itself.
    for (const float side : {facing, -facing}) {
        EffectRequest request;
        request.id = 116;
        request.position = end;
        request.angles = {side, 0, 0};
        request.scale = size / 2;
        // The request's value field is an integer that carries the bits of a float.
        request.value = std::bit_cast<std::uint32_t>(3.0f);
        std::unique_ptr<CGroundFlame> flame(CreateGroundFlame(request, 0xc8643296, false));
        // Lit 0.1 s before the landing.
        flame->time = -std::max(0.0, duration - 0.1);
        groundFlames.push_back(std::move(flame));
    }
}

bool CFireShoot::Update(double dt) {
    if (!carrier) return false;
    const double d = FrameStep(dt);
    // A waiting flame only has its time advanced until that reaches 0. erase returns the next
    // element, so the iterator moves on only when nothing was removed.
    for (auto it = groundFlames.begin(); it != groundFlames.end();) {
        CGroundFlame& flame = **it;
        flame.time += d;
        if (flame.time >= 0 && !flame.Update(d)) {
            it = groundFlames.erase(it);
        } else {
            ++it;
        }
    }
    // After the landing the shot stays alive until its last flame is out; without flames it ends
    // here.
    if (time >= duration) return !groundFlames.empty();
    if (!Fly(d, true)) return !groundFlames.empty();
    return true;
}

void CFireShoot::CollectRecords(std::vector<SEffectRect>& records) {
    if (time < duration) CollectShrunkCarrierRect(carrier.get(), records);
    for (const auto& flame : groundFlames)
        if (flame->time >= 0) flame->CollectRecords(records);
}

// Sets no path and launches nothing, so that a derived class can work out its path first.
CFireBall::CFireBall(float size_, std::uint32_t colour_, double startTime)
    : CFireProjectile(size_, colour_, startTime) {}

CFireBall::CFireBall(const float* position, float dx, float size_, std::uint32_t colour_, float dy,
                     double startTime)
    : CFireProjectile(size_, colour_, startTime) {
    AimAtGround(position, dx, dy);
}

// The full path is 20 units at 20 units per second, so the fraction of it flown is also the time
// in seconds. From a height of 8 along (3, -4) the fall would be 16, the fraction is 0.5, and the
// ball lands 6 units along x after 0.5 s. Greater heights give fractions above 1.
void CFireBall::AimAtGround(const float* position, float dx, float dy) {
    start = {position[0], position[1], position[2] - 1};
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ny = length > 0 ? dy / length : 0;
    const float nx = length > 0 ? dx / length : 0;
    const float fall = -20 * ny;  // height lost over the 20-unit path
    end = start;
    if (start[1] > 0 && fall > 0) {
        const float fraction = start[1] / fall;
        duration = fraction;
        end = {start[0] + 20 * nx * fraction, 0, start[2]};
    }
    // Also runs when there is no fall, with the end equal to the start, so the launch sounds play
    // in that case too.
    Launch(TweenVec3To, end, {}, false, colour);
}

bool CFireBall::Update(double dt) {
    return Fly(FrameStep(dt), false);
}

void CFireBall::CollectRecords(std::vector<SEffectRect>& records) {
    CollectShrunkCarrierRect(carrier.get(), records);
}

CFireBreath2::CFireBreath2(const float* position, float side, float size_, std::uint32_t colour_,
                           float elevation, double startTime)
    : CFireBall(size_, colour_, startTime) {
    float theta = -kPi * elevation;
    // Mirrors the direction in x and keeps its slope: elevation 0.25 points to (0.71, -0.71), or
    // to (-0.71, -0.71) for a negative side.
    if (side < 0) theta = kPi - theta;
    AimAtGround(position, std::cos(theta), std::sin(theta));
}

CRotateFireBall::CRotateFireBall(const float* position, float turns, float size_, double startTime)
    : CFireBall(size_, 0xc8c85032, startTime) {
    duration = 3.0;
    std::copy_n(position, 3, start.begin());
    end = start;
    const float e0 = kTwoPi * turns;
    // The sign of turns chooses the sense of rotation. 0.25 runs from pi / 2 up to 5 pi / 2, and
    // -0.25 from -pi / 2 down to -5 pi / 2.
    const float e1 = turns >= 0 ? e0 + kTwoPi : e0 - kTwoPi;
    Launch(AnimOrbit, {0, e0, 0}, {0, e1, 5 * size_}, false, colour);
}

}  // namespace efEffect

efEffect::CFireShoot* CreateFireShoot(const EffectRequest& request, std::uint32_t colour, bool arc,
                                      bool flames) {
    const float a = request.angles[0];
    // The angles 22.5, 45, 67.5 and 90 degrees, above and below, make a half circle. The extra 0.7
    // pushes the puffs towards the facing side, so even the 90 degree pair drifts forwards.
    for (int j = 1; j <= 4; ++j) {
        const float phi = static_cast<float>(j) * kPi / 8;
        for (const float sign : {-1.0f, 1.0f}) {
            const float k = 2 + U();
            const float velocity[3] = {(std::cos(phi) * a + 0.7f * a) * k, sign * std::sin(phi) * k,
                                       0};
            CBillboard* puff = SpawnRisingSmoke(request.position.data(), colour,
                                                (0.3f + 0.1f * U()) * request.scale, velocity, 0.4);
            if (puff != nullptr) puff->zEnable = 0;
        }
    }
    const float h = request.height;
    // A height of 8 means 0.8 s on an arc 8 high, or 8 s straight on. A height of 0 gives a
    // duration of 0, which the constructor turns into 1 s.
    return new efEffect::CFireShoot(request.position.data(), colour,
                                    std::bit_cast<float>(request.value), arc ? h / 10 : h,
                                    arc ? h : 0, flames, request.startTime, a, request.scale);
}

efEffect::CFireShoot* CreateFireShootFlash(const EffectRequest& request) {
    SpawnShineFlash(request.position.data(), 0x00c86432, 2 * request.scale, 0x00c83232, 0.5, 0);
    return CreateFireShoot(request, 0xc8c85032, false, false);
}
