/*
 * Times and draws a two-cut critical blow. The constructor loads the texture and starts the
 * gathering sparks, Update watches for the two cut times, and MakeCut aims a cut by the camera and
 * adds its quads, flash and ball scatter. `hits` ties these together: it tells MakeCut which cut
 * it is making and tells Update when to finish. The flash and the scatter are free functions, so
 * the scatter needs no CCriticalHit.
 */
#include "effect/hits/critical_hit.h"

#include <algorithm>

#include "core/random_engine.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_class_kit.h"
#include "effect/marks/concentrate.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/particle_recipe.h"
#include "platform/gpu/math.h"

namespace {

using namespace particle_recipe;

constexpr std::int32_t kLayer = 5;
// All in radians: tilts of -25 and -15 degrees, a pitch jitter of 5, a roll of 45 and a roll
// jitter of 15.
constexpr float kTiltFirst = -0.43633232f;
constexpr float kTiltSecond = -0.2617994f;
constexpr float kPitchJitter = 0.08726646f;
constexpr float kRollFirst = 0.7853982f;
constexpr float kRollJitter = 0.2617994f;

// A unit vector from two fresh angles in [0, 2 pi), the first drawn first.
void RandomAngleDirection(float out[3]) {
    // Two statements, because drawing both angles inside the call's argument list would leave
    // their order to the compiler.
    const float first = kTwoPi * U();
    const float second = kTwoPi * U();
    DirectionFromAngles(first, second, out);
}

// A streak or ring of a cut: a quad across `direction`, growing to `reach`.
void SpawnCutQuad(const char* texture, const float* position, std::uint32_t colour,
                  const std::array<float, 4>& uv, const float* direction, float reach) {
    SBillboardParam param = Start(position, 0, 0, colour);
    param.uvRect = uv;
    auto* quad =
        Register(texture, new CPrimitive(param, kLayer, /*lieAcrossAxis=*/1, direction, 0.5));
    if (quad == nullptr) return;
    // Without the depth test the cut shows even where it passes behind scenery.
    quad->zEnable = 0;
    SetChannel(quad->sizeChannel, TweenVec2To, EaseRoot4, {reach, reach});
    Envelope(*quad, 0, 0.7f);
}

}  // namespace

namespace efEffect {

CCriticalHit::CCriticalHit(const float* position_, float size_, std::uint32_t slashColour_,
                           std::uint32_t flashColour_)
    : CEffect(/*layer=*/16, /*updateMask=*/1, /*drawMask=*/1, /*startTime=*/0, /*mode=*/1),
      size(size_),
      slashColour(slashColour_),
      flashColour(flashColour_) {
    std::copy_n(position_, 3, position.begin());
    LoadTextureList(resources, {"recite_0"});
    new CConcentrate(position.data(), 40 * size, 0.2f, 0x786464c8, kLayer, 0.15, 0.005);
}

CCriticalHit::~CCriticalHit() {
    resources.Clear();
}

// Each cut time the frame carries the time past makes its own cut, so a long
// frame that passes both still ends the hit.
bool CCriticalHit::Update(double dt) {
    // `time` already includes this frame. A frame from 0.008 to 0.024 s passes 0.01 and makes the
    // first cut; a cut time met exactly belongs to the frame ending on it, so it is neither missed
    // nor made twice.
    const double previous = time - dt;
    for (const double at : {kFirstCut, kSecondCut}) {
        if (hits < 2 && time >= at && previous < at) MakeCut();
    }
    return hits < 2;
}

void CCriticalHit::MakeCut() {
    const bool first = hits == 0;
    const SEffectCamera& camera = EffectCamera();
    const float tilt = first ? kTiltFirst : kTiltSecond;
    // Tilt and jitter are added to the camera's pitch, so the first cut lies 20 to 30 degrees off
    // the view and the second 10 to 20.
    const float pitch = (2 * U() - 1) * kPitchJitter + tilt + camera.pitch;
    const gpu::Quaternion base =
        gpu::QuaternionMultiply(gpu::QuaternionRotationAxis({0, 1, 0}, camera.yaw),
                                gpu::QuaternionRotationAxis(camera.viewRight, pitch));
    float roll = 0;
    // The first cut leans 45 degrees to a random side; the second has only the jitter and stays
    // within 15 degrees of upright.
    if (first) roll = RawBit() ? kRollFirst : -kRollFirst;
    roll += (2 * U() - 1) * kRollJitter;
    // The roll is applied to the up axis before the camera turn, so it happens in the plane of the
    // view. Swapping the two steps would roll about the world's z axis instead.
    const gpu::Vector3 rolled = gpu::Vec3TransformNormal({0, 1, 0}, gpu::MatrixRotationZ(roll));
    const gpu::Vector3 d = gpu::Vec3TransformNormal(rolled, gpu::MatrixRotationQuaternion(base));
    const float direction[3] = {d.x, d.y, d.z};

    // 40.5 to 49.5 x size for the first cut, and 1.2 times that for the second; the ring below
    // takes 0.87 of the same draw.
    const float length = (0.9f + 0.2000000477f * U()) * 45 * size * (first ? 1.0f : 1.2f);
    SpawnCutQuad("recite_0", position.data(), slashColour, {0.6f, 0.1f, 0.9f, 0.4f}, direction,
                 length);
    SpawnCutQuad("circle_01", position.data(), slashColour, {0, 0, 1, 1}, direction,
                 0.87f * length);
    SpawnCriticalFlash(*this);
    SpawnBallScatter(position.data(), 0xffc86432, 8 * size);
    ++hits;
}

}  // namespace efEffect

void SpawnCriticalFlash(const efEffect::CCriticalHit& hit) {
    struct Flash {
        double life;
        std::int32_t layer;
        bool ownColour;
        std::array<float, 4> uv;
        float reach;
    };
    // The first two flashes take the hit's flash colour; the third is a faint white, one layer up.
    // The reaches are multiplied by the hit's size, and each flash shows its own part of the
    // shared texture.
    const Flash flashes[] = {{0.4, 5, true, {0.5f, 0.5f, 1, 1}, 7.5f},
                             {0.28, 5, true, {0, 0.5f, 0.5f, 1}, 12},
                             {0.4, 6, false, {0.5f, 0.5f, 1, 1}, 12}};
    for (const Flash& f : flashes) {
        SBillboardParam param =
            Start(hit.position.data(), 0, 0, f.ownColour ? hit.flashColour : 0x3cffffffu);
        param.uvRect = f.uv;
        CBillboard* flash = NewBillboard("recite_0", f.life, param, f.layer);
        // A refused flash is skipped without dropping the rest.
        if (flash == nullptr) continue;
        const float reach = f.reach * hit.size;
        SetChannel(flash->sizeChannel, TweenVec2To, EaseSqrt, {reach, reach});
        Envelope(*flash, 0, 0.7f);
    }
}

void SpawnBallScatter(const float* position, std::uint32_t colour, float spread) {
    for (int i = 0; i < 24; ++i) {
        const double life = 0.3 + 0.2 * U();
        const float size = (0.3f + 0.4f * U()) * 0.7f;
        // The remainder is 0 to 126, so the alpha lies between 128 and 254.
        const std::uint32_t alpha = 128 + vessik::core::random_u32() % 127;
        CBillboard* spark = NewBillboard(
            "ball_03", life, Start(position, size, 0, WithAlpha(colour, alpha)), kLayer);
        if (spark == nullptr) continue;
        spark->colour &= 0x00ffffffu;  // shown from alpha 0, the envelope brings it up
        // With the factor 1.5 below, sparks end 0.9 to 1.8 x `spread` away. A critical hit passes
        // 8 x its size, so they travel 7.2 to 14.4 x that size.
        const float reach = (0.6f + 0.6f * U()) * spread;
        float u[3];
        RandomAngleDirection(u);
        SetChannel(spark->positionChannel, TweenVec3To, EaseSqrt,
                   {position[0] + 1.5f * reach * u[0], position[1] + 1.5f * reach * u[1],
                    position[2] + 1.5f * reach * u[2]});
        Envelope(*spark, 0.2f, 0.8f);
    }
}
