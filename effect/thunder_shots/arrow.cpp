/*
 * Flies an arrow along a two-part curve from start over an apex to target, with an optional model,
 * glow, beam and trail, and sets off its impact on arrival. Update drives a flight in order:
 * launch sounds, impact, beam, trail, pose, sparks; Pose leaves the world matrix and heading that
 * FlightSparks and Draw then use. The spawn functions at the end choose between two families:
 * charged shots, which fly straight and carry a glow but skip the impact, and arched shots, which
 * have no charge and burst on the target by level.
 */
#include "effect/thunder_shots/arrow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "effect/engine/effect_resources.h"
#include "effect/engine/scissor_reach.h"
#include "effect/engine/sound_effect.h"
#include "effect/thunder_shots/shot_impacts.h"
#include "effect/toolkit/arrow_spawners.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/device_state_guards.h"
#include "graphics/device/model_geometry.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kPartLayer = 5;
constexpr double kSoundTime = 0.01;
constexpr double kTrailInterval = 0.03;
constexpr double kSparkInterval = 0.02;
constexpr double kAfterImpact = 0.2;

// Counts the multiples of the interval passed in this step, so that the rate does not depend on
// the frame rate. With interval 0.03, going from 0.05 to 0.10 gives 3 - 1 = 2.
std::int64_t TicksPassed(double now, double prev, double interval) {
    return static_cast<std::int64_t>(std::trunc(now / interval) - std::trunc(prev / interval));
}

gpu::Vector3 Towards(const std::array<float, 3>& from, const std::array<float, 3>& to) {
    return gpu::Vec3Normalize({to[0] - from[0], to[1] - from[1], to[2] - from[2]});
}

// The arrow model points along its own +y, so this rotation lays it along the flight direction.
gpu::Quaternion TurnUpOnto(const gpu::Vector3& direction) {
    gpu::Vector3 axis;
    float angle = 0;
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, direction);
    return gpu::QuaternionRotationAxis(axis, angle);
}

// Alpha 200 and the channels, each clamped to a byte.
std::uint32_t Opaque200(int r, int g, int b) {
    return 200u << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

}  // namespace

// The plain arrow goes on layer 0; a beam or a charge moves it to the layer of its particles. The
// three points are copied, so the caller's arrays need not outlive the call.
CArrow::CArrow(const float* start_, const float* apex_, const float* target_, float size_,
               float beamWidth_, float trailWidth_, std::int32_t charge_, std::int32_t impactLevel_,
               std::uint8_t blue_, double life_)
    : CEffect(beamWidth_ > 0 || charge_ >= 1 ? kPartLayer : 0, /*updateMask=*/1,
              /*drawMask=*/1, 0, 5),
      life(life_),
      size(size_),
      beamWidth(beamWidth_),
      trailWidth(trailWidth_),
      blue(blue_),
      charge(charge_),
      impactLevel(impactLevel_) {
    std::copy_n(start_, 3, start.begin());
    std::copy_n(apex_, 3, apex.begin());
    std::copy_n(target_, 3, target.begin());
    // A blue shot loads no model, which is why Draw and the destructor test for null.
    if (blue == 0) GetEffectObject(model, "arrow01", "arrow");
    if (charge >= 1) {
        glow = std::make_unique<CBillboard>(life, Start(start.data(), 1.5f * size, 0, 0xff6464c8),
                                            kPartLayer);
        GetEffectTexture(glow->texture, "ball_02");
    }
    if (beamWidth > 0) {
        const std::uint32_t headColour = blue != 0 ? 0xff6464c8 : 0xff969632;
        // The arrow owns the beam and runs it by hand: it is taken off the effect list, and Update
        // and Draw here advance its clock and draw it.
        beam = std::make_unique<CEffectBeam>(0x96ffffff, 0, 0.2, beamWidth, -20.0f);
        beam->flags |= kKept;
        GetEffectTexture(beam->texture, blue != 0 ? "beam_00" : "beam_02");
        // The two colours use different quarters of the texture width: 0 to 0.25 for blue, 0.75 to
        // 1 otherwise.
        beam->uMin = blue != 0 ? 0.0f : 0.75f;
        beam->uMax = beam->uMin + 0.25f;
        beam->zEnable = 0;
        beam->Unregister();
        for (const char* texture : {"shine_00", "ball_02"}) {
            SBillboardParam param;
            const float half[2] = {4 * beamWidth, 4 * beamWidth};
            const float rect[4] = {0, 0, 1, 1};
            SBillboardParam::Set(param, 0, start.data(), half, headColour, rect);
            // The heads live half as long again as the flight. They are handed to the beam's list,
            // and Update keeps the beam going until that list is empty, unless the arrow's own end
            // comes first.
            auto* head = new CBillboard(1.5 * life, param, kPartLayer);
            GetEffectTexture(head->texture, texture);
            Envelope(*head, 0.1f, 0.8f);
            head->zEnable = 0;
            beam->headBillboards.push_back(head);
        }
    }
}

CArrow::~CArrow() {
    beam.reset();
    glow.reset();
    if (model != nullptr) ReleaseD3DObject(model);
}

// Two quadratic Bezier pieces meet at the apex at f = 0.5. Their inner control points lie a
// quarter of the start-to-target vector before and after the apex, so the direction is continuous
// there. With start 0, apex 5 and target 10, f = 0.25 gives u = 0.5, controls 0, 2.5, 5 and the
// point 2.5. Values of f above 1 run on past the target, which the look-ahead in Pose and AddTrail
// relies on.
std::array<float, 3> CArrow::Curve(float f) const {
    std::array<float, 3> point;
    const bool first = f < 0.5f;
    const float u = first ? 2 * f : 2 * f - 1;
    for (std::size_t i = 0; i < 3; ++i) {
        const float quarter = (target[i] - start[i]) / 4;
        const float b0 = first ? start[i] : apex[i];
        const float b1 = first ? apex[i] - quarter : apex[i] + quarter;
        const float b2 = first ? apex[i] : target[i];
        point[i] = b0 + 2 * (b1 - b0) * u + (b2 - 2 * b1 + b0) * u * u;
    }
    return point;
}

// The time already includes dt, so the step covers prev to age. Returning false ends the arrow.
bool CArrow::Update(double dt) {
    const double age = time;
    const double prev = age - dt;
    if (age >= kSoundTime && prev < kSoundTime) PlayLaunchSounds();
    // The flag makes arrival count once although later updates also satisfy the age test. A
    // charged shot is marked as arrived too but shows no impact.
    if (impacted == 0 && age >= life) {
        impacted = 1;
        if (charge == 0) Impact();
    }
    if (beam) {
        const bool finished = beam->allExpired != 0 && beam->headBillboards.empty();
        if (finished) return false;
        // The beam is off the effect list, so its time has to be advanced here. It is updated
        // before AddTrail, so points added in this step are not aged by the same step.
        beam->time += dt;
        beam->Update(dt);
        if (beam->allExpired != 0 && beam->headBillboards.empty()) return false;
    }
    // The arrow stays on its target for 0.2 s after arrival, and this limit also cuts off a beam
    // that is still fading.
    if (age >= life + kAfterImpact) return false;
    if (beam) AddTrail(prev);
    Pose(static_cast<float>(std::min(1.0, age / life)));
    // However many intervals a long frame spans, it gives one burst of sparks. This must follow
    // Pose, whose matrix places them.
    if (charge >= 1 && TicksPassed(age, prev, kSparkInterval) >= 1) FlightSparks();
    return true;
}

// The charge levels add up: level 3 plays its own three sounds on top of the two of level 1 and
// the two of level 2. An uncharged shot chooses by impact level instead.
void CArrow::PlayLaunchSounds() {
    std::vector<const char*> sounds;
    if (charge >= 1) sounds = {"ef933", "ef037"};
    if (charge >= 2) sounds.insert(sounds.end(), {"ef044", "ef048"});
    if (charge >= 3) sounds.insert(sounds.end(), {"ef082", "ef703", "ef931"});
    if (charge == 0)
        sounds = impactLevel != 0 ? std::vector{"ef044", "ef037"} : std::vector{"ef037"};
    for (const char* sound : sounds) PlaySoundEffect(sound, 100, 0);
}

void CArrow::Impact() {
    const float* at = target.data();
    const float sz = 4 * size;
    const bool isBlue = blue != 0;
    // The weapon hit replaces the level effects and the maple hit alike, hence the early return.
    if (weaponHit != 0) {
        SpawnWeaponHit(at, 1, 3 * size, FLT_MAX, FLT_MAX, 3.0f, 6 * size, 1, 4, 0);
        return;
    }
    // Levels are cumulative: level 3 runs the three blocks in turn, and level 0 none of them.
    if (impactLevel >= 1) {
        SpawnPlainImpactFlash(at, isBlue ? 0xdc3232c8 : 0xdcc85032, sz, 0);
        SpawnBallSparks(at, isBlue ? 0x8c6464c8 : 0x8cc86432, 0.15f, 1.1f * sz, 8, 0.6, 0);
        SpawnArcHitSparks(at, isBlue ? 0xf03232c8 : 0xf0c85032, 1.2f * sz, 12, 0.5f, 0.8, 0);
        SpawnDoubleRing(at, 0x506464c8, sz, 0);
        PlaySoundEffect("sb023", 100, 0);
    }
    if (impactLevel >= 2) {
        SpawnSparkBurst(at, isBlue ? 0xc86464c8 : 0xc8c86432, sz);
        const float above[3] = {at[0], at[1] + size, at[2]};
        // Fire puffs on the impact point: a puff scale of 0 would leave them
        // without size, so 2.5 x size is the puffs' scale and both radii 0.
        new CExplode(above, /*puffScale=*/2.5f * size, /*innerRadius=*/0, /*outerRadius=*/0,
                     /*ball=*/0, isBlue ? 0xdc3232c8 : 0xc8c85032, /*group=*/1, /*depthTest=*/1,
                     /*duration=*/0.1);
        SpawnPrimitivePop("circle_04", at, 0.6, 15 * size, 0xc86464c8, kPartLayer);
        PlaySoundEffect("ef060", 100, 0);
    }
    if (impactLevel >= 3) {
        NewRotateHit(at, isBlue ? Opaque200(135, 205, 235) : Opaque200(255, 100, 70), 0.3,
                     7 * size);
        PlaySoundEffect("ef803", 100, 0);
    }
    if (mapleHit != 0) SpawnMapleHit(at, 5 * size);
}

// Needs a beam, which Update checks first. Points start at prev and follow 0.03 s apart: a step
// from 0.05 to 0.10 has two ticks and places them at 0.05 and 0.08. A long frame therefore still
// leaves an evenly spaced trail.
void CArrow::AddTrail(double prev) {
    const std::int64_t ticks = TicksPassed(time, prev, kTrailInterval);
    const EffectColour colour =
        blue != 0 ? EffectColour{50 / 255.0f, 50 / 255.0f, 200 / 255.0f, 200 / 255.0f}
                  : EffectColour{200 / 255.0f, 80 / 255.0f, 50 / 255.0f, 200 / 255.0f};
    for (std::int64_t i = 0; i < ticks; ++i) {
        const double t = prev + kTrailInterval * double(i);
        const float f = static_cast<float>(std::min(1.0, t / life));
        const std::array<float, 3> point = Curve(f);
        beam->AddPoint(point.data());
        // The beam gets its point in either case, but wisps and tubes stop one interval before
        // arrival and are left out when the trail has no width.
        if (trailWidth <= 0 || t + kTrailInterval >= life) continue;
        // The heading comes from the curve a tenth of the flight further on; near the end that
        // point lies beyond the target, so the difference does not shrink to zero on arrival.
        const gpu::Vector3 d = Towards(point, Curve(f + 0.1f));
        const EffectVector heading{d.x, d.y, d.z};
        for (int k = 0; k < 3; ++k)
            SpawnTrailWisp(point, heading, colour, 2 * beamWidth, trailWidth);
        if (charge >= 3)
            SpawnTrailTube(point, heading, {colour[0], colour[1], colour[2], 0}, trailWidth);
    }
}

void CArrow::Pose(float f) {
    const std::array<float, 3> point = Curve(f);
    if (beam) beam->MovePoint(point.data());
    const gpu::Vector3 d = Towards(point, Curve(f + 0.1f));
    heading_ = {d.x, d.y, d.z};
    const gpu::Quaternion turn = TurnUpOnto(d);
    // Truncation gives a whole number of half turns over the flight: a life of 0.5 s makes 32 half
    // turns, or 16 full ones.
    const float spin = std::trunc(static_cast<float>(life) * 64) * kPi * f;
    const gpu::Quaternion q =
        gpu::QuaternionMultiply(gpu::QuaternionRotationAxis({0, 1, 0}, spin), turn);
    const gpu::Matrix placed =
        gpu::MatrixTransformation({size, size, size}, q, {point[0], point[1], point[2]});
    // The shift is applied in model space, so it runs along the arrow and grows with size. It
    // shrinks from 3 units at launch to 0.6 at the target: for size 2, from 6 to 1.2.
    world = gpu::MatrixMultiply(gpu::MatrixTranslation(0, (1 - 0.8f * f) * 3.0f, 0), placed);
}

// Sparks leave from the model's origin in the current pose. They fly outwards at 4 to 8 and up or
// down by at most 4, plus 6 along the heading, all times size; the fall of 30 is not scaled.
void CArrow::FlightSparks() {
    const gpu::Vector3 tip = gpu::Vec3TransformCoord({0, 0, 0}, world);
    const float at[3] = {tip.x, tip.y, tip.z};
    if (CBillboard* ball =
            NewBillboard("ball_02", 0.7, Start(at, 1.2f * size, 0, 0xc86464c8), kPartLayer))
        SetChannel(ball->sizeChannel, TweenVec2To, EaseLinear, {0, 0});
    for (int i = 0; i < 2; ++i) {
        const double sparkLife = 0.8 + 0.2 * U();
        const float k = (0.3f + 0.3f * U()) * size;
        CBillboard* spark =
            NewBillboard("cross_00", sparkLife, Start(at, k, 0, 0xc86464c8), kPartLayer);
        const float theta = U() * kTwoPi;
        const float v = 8 - 4 * U();
        const float lift = 8 * U() - 4;
        // The test comes after the random draws, so a spark that could not be made uses up as many
        // numbers as one that was.
        if (spark == nullptr) continue;
        SetChannel(spark->positionChannel, TweenVec3Ballistic, EaseLinear,
                   {size * (v * std::cos(theta) + 6 * heading_[0]), size * (lift + 6 * heading_[1]),
                    size * (v * std::sin(theta) + 6 * heading_[2])},
                   {0, -30, 0});
        SetChannel(spark->angleChannel, TweenFloatTo, EaseRandomOff, {0});
    }
}

// The beam is drawn under the same condition that keeps it alive in Update. The frame matrices are
// brought up to the new pose before the scissor test, which would otherwise judge the model at its
// old place.
bool CArrow::Draw() {
    if (beam && (beam->allExpired == 0 || !beam->headBillboards.empty())) beam->Draw();
    if (model != nullptr) {
        model->root_transform = world;
        model->flags &= ~kObjectRebuildRoot;
        model->Update(0);
        UpdateFrameMatrices(model->frame_root, world);
        device_guard::RenderStateGuard<gpu::kRsLighting> lighting(0);
        if (ScissorReach().MayShow(*model)) model->Render();
    }
    if (glow) {
        const gpu::Vector3 at = gpu::Vec3TransformCoord({0, 0, 0}, world);
        // The glow follows the model's origin, shift included, rather than the bare curve point.
        glow->position = {at.x, at.y, at.z};
        if (glow->layer == 0) {
            glow->DrawAlone();
        } else {
            // The guard turns the depth test off for this draw and puts the old value back at the
            // end of the block.
            device_guard::RenderStateGuard<gpu::kRsZEnable> depth(0);
            glow->DrawAlone();
        }
    }
    return true;
}

}  // namespace efEffect

namespace {

using namespace particle_recipe;

// Both widths are multiples of the shot's size; flashSize is used as it stands.
struct ChargedShot {
    float beamWidth, trailWidth;
    std::int32_t charge;
    float flashSize;
};

void SpawnChargedShot(const float* s, const float* e, float size, std::uint8_t blue, double life,
                      const ChargedShot& shot) {
    // With the midpoint as apex both halves of the curve become straight and evenly paced, so the
    // shot flies in a line at constant speed.
    const float middle[3] = {(s[0] + e[0]) / 2, (s[1] + e[1]) / 2, (s[2] + e[2]) / 2};
    new efEffect::CArrow(s, middle, e, size, shot.beamWidth * size, shot.trailWidth * size,
                         shot.charge, 0, blue, life);
    const std::uint32_t flash = blue != 0 ? 0x646464c8 : 0x64c86432;
    for (int i = 0; i < 4; ++i) {
        // The flashes start at size zero and open out at random angles to flashSize.
        CBillboard* hit = NewBillboard("hit1", 0.2, Start(s, 0, U() * kTwoPi, flash), 5);
        if (hit == nullptr) continue;
        SetChannel(hit->sizeChannel, TweenVec2To, EaseSqrt, {shot.flashSize, shot.flashSize});
        Envelope(*hit, 0, 0.7f);
    }
    const gpu::Vector3 d = gpu::Vec3Normalize({e[0] - s[0], e[1] - s[1], e[2] - s[2]});
    const float axis[3] = {d.x, d.y, d.z};
    SpawnPrimitivePuff("circle_11", s, 0.4, 10.0f, flash, axis);
    // A second ring like the first is held back by its negative time and starts 0.08 s later.
    if (CBillboard* late = SpawnPrimitivePuff("circle_11", s, 0.4, 10.0f, flash, axis))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", s, 0.4, 20.0f, 0x64ffffff, axis);
}

efEffect::CArrow* SpawnArchedShot(const float* s, const float* e, float height, float size,
                                  float beamWidth, float trailWidth, std::int32_t level,
                                  double life) {
    // The curve passes exactly through the apex, so height is the rise above the midpoint of the
    // line between start and target. Charge 0 is what lets the impact run.
    const float apex[3] = {(s[0] + e[0]) / 2, (s[1] + e[1]) / 2 + height, (s[2] + e[2]) / 2};
    return new efEffect::CArrow(s, apex, e, size, beamWidth * size, trailWidth * size, 0, level, 0,
                                life);
}

}  // namespace

// Trail width 0 means a beam without wisps; the next two shots have wisps, and the charge of 3 in
// the last adds tubes.
void SpawnEffect069(const float* start, const float* target, float size, std::uint8_t blue,
                    double life) {
    SpawnChargedShot(start, target, size, blue, life, {0.7f, 0, 1, 4});
}

void SpawnEffect070(const float* start, const float* target, float size, std::uint8_t blue,
                    double life) {
    SpawnChargedShot(start, target, size, blue, life, {0.7f, 4, 2, 6});
}

void SpawnEffect071(const float* start, const float* target, float size, std::uint8_t blue,
                    double life) {
    SpawnChargedShot(start, target, size, blue, life, {2.1f, 6, 3, 8});
}

// The unnamed byte is ignored here and in the next function; arched shots are built with blue 0.
void SpawnEffect074(const float* start, const float* target, float height, float size, std::uint8_t,
                    double life) {
    SpawnArchedShot(start, target, height, size, 0.2f, 0, 1, life);
}

void SpawnEffect075(const float* start, const float* target, float height, float size, std::uint8_t,
                    double life) {
    SpawnArchedShot(start, target, height, size, 0.3f, 0, 2, life);
}

void SpawnEffect076(const float* start, const float* target, float height, float size,
                    std::uint8_t weaponHit, double life) {
    // The flag can be set after construction because it is first read on impact, in a later
    // update.
    SpawnArchedShot(start, target, height, size, 0.4f, 3, 3, life)->weaponHit = weaponHit;
}
