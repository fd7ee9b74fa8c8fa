/*
 * Flies an arrow mesh along a two-part curve and, depending on its kind, leaves a trail or ends in
 * a burst. Update turns time into a fraction of the flight, asks PathAt for point and direction,
 * and stores the pose in world; Trail and Draw then read that matrix, so it must be set before
 * either runs. The mesh reference is held from construction to destruction. The glow is not
 * advanced by Update, but placed and drawn in Draw.
 */
#include "effect/thunder_shots/projectile.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "effect/engine/effect_resources.h"
#include "effect/engine/scissor_reach.h"
#include "effect/engine/sound_effect.h"
#include "effect/toolkit/arrow_spawners.h"
#include "effect/toolkit/explosion.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/particle_recipe.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/device_state_records.h"
#include "graphics/device/model_geometry.h"

namespace efEffect {

namespace {

using namespace particle_recipe;

constexpr std::int32_t kParticleLayer = 5;
constexpr double kSoundTime = 0.01;
// Seconds that the kinds without an impact stay at the end point before Update answers false.
constexpr double kRest = 0.2;
constexpr double kTrailInterval = 0.02;
constexpr std::uint32_t kBlueGlow = 0xc86464c8;

// A fresh draw over [0, 1].
float Rand() {
    return vessik::core::random_uniform_float({0.0f, 1.0f});
}

// B(s) of one quadratic half from p0 over the control point k to p2.
gpu::Vector3 Bezier(const gpu::Vector3& p0, const gpu::Vector3& k, const gpu::Vector3& p2,
                    float s) {
    // The curve starts at p0 for s = 0 and reaches p2 for s = 1; k only pulls it and is generally
    // not on it. Values of s above 1 continue the same curve.
    return p0 + (k - p0) * (2 * s) + (p0 - k * 2 + p2) * (s * s);
}

gpu::Vector3 Vec(const std::array<float, 3>& p) {
    return {p[0], p[1], p[2]};
}

}  // namespace

CProjectile::CProjectile(std::int32_t kind_, const float* start_, const float* middle_,
                         const float* end_, float scale_, double duration_)
    : CEffect(kind_ == kGlowing ? kParticleLayer : 0, /*updateMask=*/1, /*drawMask=*/1,
              /*startTime=*/0, /*mode=*/1),
      kind(kind_),
      // A flight of no length (or a duration that is not a number, which
      // would never arrive) lands at once.
      duration(duration_ > 0 ? duration_ : 0),
      scale(scale_) {
    std::copy_n(start_, 3, start.begin());
    std::copy_n(middle_, 3, middle.begin());
    std::copy_n(end_, 3, end.begin());
    // The reference taken here is given back by the destructor, and the users of mesh test it for
    // null.
    GetEffectObject(mesh, "arrow01", "arrow");
    if (kind == kGlowing) {
        glow = std::make_unique<CBillboard>(
            duration, Start(start.data(), 1.5f * scale, 0, 0xff6464c8), kParticleLayer);
        GetEffectTexture(glow->texture, "ball_02");
    }
}

void CProjectile::CreateBetween(const float* start, const float* end, float scale,
                                double duration) {
    const float middle[3] = {(start[0] + end[0]) / 2, (start[1] + end[1]) / 2,
                             (start[2] + end[2]) / 2};
    new CProjectile(kGlowing, start, middle, end, scale * 1.5f, duration);
}

CProjectile::~CProjectile() {
    glow.reset();
    if (mesh != nullptr) ReleaseD3DObject(mesh);
}

void CProjectile::PathAt(float u, gpu::Vector3* point, gpu::Vector3* direction) const {
    // Both control points lie a quarter of the start-to-end line from the middle, on opposite
    // sides, so the halves meet there with the same tangent and the arrow does not kink. With
    // start 0, middle 5 and end 10 they are 2.5 and 7.5, and the flight is even.
    const gpu::Vector3 quarter = (Vec(end) - Vec(start)) * 0.25f;
    const bool second = u >= 0.5f;
    // Each half gets its own 0 to 1 range: u = 0.75 is s = 0.5 of the second half, and u = 0.5 is
    // already its start.
    const float s = second ? 2 * u - 1 : 2 * u;
    const gpu::Vector3 p0 = second ? Vec(middle) : Vec(start);
    const gpu::Vector3 k = second ? Vec(middle) + quarter : Vec(middle) - quarter;
    const gpu::Vector3 p2 = second ? Vec(end) : Vec(middle);
    *point = Bezier(p0, k, p2, s);
    // The same half, extrapolated past its end near the end of it.
    *direction = gpu::Vec3Normalize(Bezier(p0, k, p2, s + 0.1f) - *point);
}

bool CProjectile::Update(double dt) {
    const double prev = time - dt;
    // The sounds belong to the one step that passes 0.01 s, not to the constructor.
    if (time >= kSoundTime && prev < kSoundTime) PlayStartSounds();
    // Tested before the rest below, so this kind ends on arrival, and the false answer keeps the
    // burst from repeating.
    if (kind == kImpact && time >= duration) {
        Impact();
        return false;
    }
    if (time >= duration + kRest) return false;

    // A zero duration skips the division and counts as arrived. The cap at 1 holds the arrow at
    // the end point while it rests.
    const float u = static_cast<float>(duration > 0 ? std::min(time / duration, 1.0) : 1.0);
    gpu::Vector3 point, direction;
    PathAt(u, &point, &direction);
    // n half turns over the whole flight; a flight too long to count keeps
    // the largest count.
    const double halfTurns = std::clamp(std::trunc(duration * 64), 0.0, double(INT_MAX));
    // A whole number of half turns makes the roll finish on a multiple of pi: 0.5 s gives 32 half
    // turns, or 16 full ones.
    const float roll = float(int(halfTurns)) * kPi * u;
    gpu::Vector3 axis;
    float angle = 0;
    // The rotation that takes +y, along which the mesh points, to the flight direction. The roll
    // is about that same +y, so it spins the arrow without changing its heading.
    AxisAngleBetween(&axis, &angle, {0, 1, 0}, direction);
    const gpu::Quaternion q = gpu::QuaternionMultiply(gpu::QuaternionRotationAxis({0, 1, 0}, roll),
                                                      gpu::QuaternionRotationAxis(axis, angle));
    // The lift is applied in the mesh's own space, before scale and rotation, and fades to a
    // fifth: 3 at the start, 0.6 on arrival, both multiplied by the scale.
    world = gpu::MatrixMultiply(gpu::MatrixTranslation(0, (1 - 0.8f * u) * heightOffset, 0),
                                gpu::MatrixTransformation({scale, scale, scale}, q, point));

    // Compares interval numbers, so one update leaves at most one trail step. Glowing arrows go on
    // trailing during the rest.
    if (kind == kGlowing && std::floor(time / kTrailInterval) != std::floor(prev / kTrailInterval))
        Trail(direction);
    return true;
}

void CProjectile::PlayStartSounds() const {
    if (kind != kGlowing && kind != kImpact) return;
    PlaySoundEffect(kind == kGlowing ? "ef933" : "ef044", 100, 0);
    PlaySoundEffect("ef037", 100, 0);
}

void CProjectile::Impact() const {
    SpawnSparkBurst(end.data(), 0xc8c86432, 4 * scale);
    const float above[3] = {end[0], end[1] + scale, end[2]};
    new CExplode(above, /*puffScale=*/2.5f * scale, /*innerRadius=*/0, /*outerRadius=*/0,
                 /*ball=*/0, 0xc8c85032, /*group=*/1, /*depthTest=*/1, /*duration=*/0.1);
    SpawnPrimitivePop("circle_04", end.data(), 0.6, 15 * scale, kBlueGlow, kParticleLayer);
    PlaySoundEffect("ef803", 100, 0);
}

// A shrinking glow and two flickering sparkles thrown forwards and aside
// from the mesh's origin.
void CProjectile::Trail(const gpu::Vector3& direction) const {
    // The mesh's origin carried through world includes the lift, so the trail starts at the drawn
    // arrow and not at the bare path point.
    const gpu::Vector3 tip = gpu::Vec3TransformCoord({0, 0, 0}, world);
    const float at[3] = {tip.x, tip.y, tip.z};
    if (CBillboard* ball =
            NewBillboard("ball_02", 0.7, Start(at, 1.2f * scale, 0, kBlueGlow), kParticleLayer))
        SetChannel(ball->sizeChannel, TweenVec2To, EaseLinear, {0, 0});
    for (int i = 0; i < 2; ++i) {
        const double life = 0.8 + 0.2 * double(Rand());
        const float size = (0.3f + 0.3f * Rand()) * scale;
        CBillboard* spark =
            NewBillboard("cross_00", life, Start(at, size, 0, kBlueGlow), kParticleLayer);
        if (spark == nullptr) continue;
        const float lift = scale * (8 * Rand() - 4);
        const float a = kTwoPi * Rand();
        // Ranges from 4 to 8, so each spark is thrown clear of the path sideways; the lift above
        // ranges from -4 to 4 times the scale.
        const float m = 8 - 4 * Rand();
        SetChannel(
            spark->positionChannel, TweenVec3Ballistic, EaseLinear,
            {6 * scale * direction.x + scale * m * std::cos(a), 6 * scale * direction.y + lift,
             6 * scale * direction.z + scale * m * std::sin(a)},
            {0, -30, 0});
        SetChannel(spark->alphaChannel, TweenFloatTo, EaseRandomOff, {0});
    }
}

bool CProjectile::Draw() {
    if (mesh != nullptr) {
        mesh->root_transform = world;
        mesh->flags &= ~kObjectRebuildRoot;
        mesh->Update(0);
        UpdateFrameMatrices(mesh->frame_root, world);
        vessik::graphic::state_stack_t states;
        states.render(gpu::kRsLighting, 0);
        // The mesh is posed in any case; only the rendering is skipped when it cannot show.
        if (ScissorReach().MayShow(*mesh)) mesh->Render();
    }
    if (glow) {
        // Placed at draw time from the current matrix, so the glow stays on the arrow.
        const gpu::Vector3 at = gpu::Vec3TransformCoord({0, 0, 0}, world);
        glow->position = {at.x, at.y, at.z};
        vessik::graphic::state_stack_t states;
        states.render(gpu::kRsZEnable, 0);
        glow->DrawAlone();
    }
    return true;
}

}  // namespace efEffect
