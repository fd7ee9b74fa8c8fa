/*
 * Builds weapon impacts out of independent particles, ordered in time purely by negative start
 * times. A slash streak crosses the impact point first, and 0.1 s later come the wave rings, star
 * flashes and sparks, with optional screen rings and an extra effect. The weapon, slash and ice
 * spawners share these helpers and differ in palette, extra and sounds, while the graded versions
 * just fix their arguments. Swing angles arrive as clock degrees, are mirrored by facing, and are
 * then turned into a direction on the camera's screen plane. Nothing is kept after a call, so a
 * particle that could not be created is simply skipped.
 */
#include "effect/hits/weapon_hits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "effect/engine/effect_camera.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/wave_models.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/model_geometry.h"
#include "platform/gpu/math.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kHitLayer = 5;
constexpr double kAfterSlash = 0.1;  // the rest of the hit starts this much after the slash

// One colour scheme, packed with alpha in the top byte. The slash colour also tints the smoke
// swirl of SpawnSlashHit.
struct HitColours {
    std::uint32_t slash;     // slash streaks and star flashes
    std::uint32_t waveFrom;  // wave ring start colour
    std::uint32_t waveTo;    // wave ring end colour and "circle_11" rings
    std::uint32_t sparks;
};

constexpr HitColours kSlashRed{0xc8dc4669, 0x50dc4669, 0x64c85032, 0xc8c86432};
constexpr HitColours kSlashBlue{0xc86464c8, 0x506464c8, 0x643250c8, 0xc83264c8};
constexpr HitColours kWeaponGreen{0xc832d732, 0x506464c8, 0x6432c832, 0xc864fa14};
constexpr HitColours kWeaponGold{0xc8a0a032, 0x506464c8, 0x64969632, 0xc8ffd700};
constexpr HitColours kIce{0xc85046f0, 0x506464c8, 0x643232c8, 0xc85a5ae6};

// The rotation that turns the Z axis onto the camera's view direction and
// then Y onto its up vector: the frame of the screen plane.
gpu::Matrix ScreenFrame() {
    // Identity is the fallback result, so the length checks also keep zero vectors out of the
    // alignment below.
    gpu::Matrix frame = gpu::MatrixIdentity();
    // Before a camera is set the screen plane is the world's XY plane.
    if (d3d_app != nullptr && gpu::Vec3Length(d3d_app->view_direction) > 0 &&
        gpu::Vec3Length(d3d_app->up) > 0)
        AlignFrameMatrix(&frame, {0, 0, 1}, {0, 1, 0}, d3d_app->view_direction, d3d_app->up);
    return frame;
}

// The swing of clock angle `radians` across the screen, 1.5 size long.
gpu::Vector3 SwingDirection(float radians, float size) {
    // Sine goes to x and cosine to y, so the angle runs clockwise from up: 0 gives (0, 1, 0) and a
    // quarter turn gives (1, 0, 0) before the screen frame is applied.
    const gpu::Vector3 d =
        gpu::Vec3TransformNormal({std::sin(radians), std::cos(radians), 0}, ScreenFrame());
    return {d.x * 1.5f * size, d.y * 1.5f * size, d.z * 1.5f * size};
}

// The swing angle in radians: one turn added to a negative angle, then
// mirrored for a negative facing.
float SwingRadians(float angle, float facing) {
    // For example, -30 becomes 330, and a negative facing turns that into 30. An upright swing of
    // 0 mirrors to 360, which is the same direction.
    float a = angle;
    if (a < 0) a += 360;
    if (facing < 0) a = 360 - a;
    return a * 0.017453292f;
}

// Accepts null so that a spawner's result can be passed straight in. It overwrites the particle's
// time, so call it before the particle has started to run.
void StartLate(CBillboard* particle, double delay) {
    if (particle != nullptr) particle->time = -delay;
}

// Three "spark_ball" streaks sliding along the swing, 0.05 s apart.
void SpawnSlash(const float* position, float size, float radians, float spread,
                std::uint32_t colour, double delay) {
    // The streak starts as far behind the impact as it ends beyond it: with size 1 and spread 3 it
    // travels from 4.5 before the point to 4.5 past it.
    const gpu::Vector3 d = SwingDirection(radians, size);
    const float from[3] = {position[0] - d.x * spread, position[1] - d.y * spread,
                           position[2] - d.z * spread};
    for (int i = 0; i < 3; ++i) {
        SBillboardParam param = Start(from, 0.06f * size, 0.06f * size * spread, radians, colour);
        param.uvRect = {0.75f, 0, 1, 1};
        CBillboard* streak = NewBillboard("spark_ball", 0.2, param, kHitLayer);
        if (streak == nullptr) continue;
        SetChannel(
            streak->positionChannel, TweenVec3To, EaseLinear,
            {position[0] + d.x * spread, position[1] + d.y * spread, position[2] + d.z * spread});
        SetChannel(streak->sizeChannel, TweenVec2To, EaseLinear, {0.4f * size, 2 * size * spread});
        Envelope(*streak, 0.1f, 0.7f);
        // Without a further delay the streaks start at 0, 0.05 and 0.1 s, so the last one sets off
        // just as the body of the hit begins.
        streak->time = -(0.05 * i + delay);
    }
}

// Wave rings, star flashes and hit sparks, all from `d` on.
void SpawnHitBody(const float* position, float size, const HitColours& colours, double d) {
    for (int j = 0; j < 2; ++j) {
        // The rings start 0.07 s apart; the pointer is tested because the delay is written
        // directly into the new model.
        if (CEffectModel* wave = SpawnWaveModelOnTop(position, colours.waveFrom, 2 * size,
                                                     colours.waveTo, 1.0f, 0.4))
            wave->time = -(0.07 * j + d);
    }
    for (int j = 0; j < 2; ++j) {
        // The star is created with no size and bursts open to 1.4 size through its size channel,
        // so that channel is what makes it visible.
        CBillboard* star =
            NewBillboard("hit1", 0.2, Start(position, 0, 0, 0, colours.slash), kHitLayer);
        if (star == nullptr) continue;
        SetChannel(star->sizeChannel, TweenVec2To, EaseSqrt, {1.4f * size, 1.4f * size});
        Envelope(*star, 0, 0.7f);
        star->time = -(0.05 * j + d);
    }
    SpawnHitSparks(position, colours.sparks, 0.1f, 0.7f * size, 1.0, d);
}

// Two tinted rings 0.08 s apart grow inside a larger white one that starts together with the
// first.
void SpawnScreenRings(const float* position, float size, std::uint32_t colour, double d) {
    for (int j = 0; j < 2; ++j)
        StartLate(SpawnBillboardPuff("circle_11", position, 0.4, 2.8f * size, colour, kHitLayer),
                  0.08 * j + d);
    StartLate(SpawnBillboardPuff("circle_04", position, 0.4, 4 * size, 0x64ffffff, kHitLayer), d);
}

// The sounds of the slash and weapon hits: the first of each pair at once,
// the others after `d`.
void PlayHitSounds(bool heavy, bool rings, double d) {
    // The zero-delay sounds go with the slash, and those given `d` are timed to the body of the
    // hit.
    PlaySoundEffect("ef909", 100, 0);
    PlaySoundEffect("ef060", 100, d);
    PlaySoundEffect("ef061", 100, d);
    if (heavy) {
        PlaySoundEffect("ef933", 100, 0);
        PlaySoundEffect("ef063", 100, d);
        PlaySoundEffect("ef064", 100, d);
    }
    if (rings) {
        PlaySoundEffect("ef082", 100, 0);
        PlaySoundEffect("ef703", 100, d);
        PlaySoundEffect("ef704", 100, d);
    }
}

}  // namespace

void SpawnWeaponHit(const float* position, bool heavy, float size, float angle, float facing,
                    float spread, float extra, bool rings, std::int32_t kind, double delay) {
    // Kind 3 picks green and any other value gold.
    const HitColours& colours = kind == 3 ? kWeaponGreen : kWeaponGold;
    // FLT_MAX stands for no swing. The body still waits the 0.1 s after `delay`, so hits with and
    // without a slash keep the same timing.
    if (angle != FLT_MAX)
        SpawnSlash(position, size, SwingRadians(angle, facing), spread, colours.slash, delay);
    const double d = delay + kAfterSlash;
    SpawnHitBody(position, size, colours, d);
    // Here `extra` is just a switch, its size being ignored. The lead of 0.1 cancels the slash
    // gap: a delay of 0.5 makes d 0.6, and the bolts may start from 0.5 on, along with the slash.
    if (extra > 0) SpawnBoltSparks(position, size, d, 0.1);
    if (rings) SpawnScreenRings(position, size, colours.waveTo, d);
    PlayHitSounds(heavy, rings, d);
}

void SpawnSlashHit(const float* position, bool heavy, float size, float angle, float facing,
                   float spread, float extra, bool rings, bool altPalette) {
    const HitColours& colours = altPalette ? kSlashBlue : kSlashRed;
    const float a = SwingRadians(angle, facing);
    SpawnSlash(position, size, a, spread, colours.slash, 0);
    SpawnHitBody(position, size, colours, kAfterSlash);
    // Unlike the weapon hit, this one uses the value of `extra`, as the swirl's outer radius.
    if (extra > 0) SpawnSmokeSwirl(position, colours.slash, size, a, extra, kAfterSlash);
    if (rings) SpawnScreenRings(position, size, colours.waveTo, kAfterSlash);
    PlayHitSounds(heavy, rings, kAfterSlash);
}

void SpawnIceSlashHit(const float* position, bool heavy, float size, float angle, float facing,
                      float spread, float extra, bool rings) {
    SpawnSlash(position, size, SwingRadians(angle, facing), spread, kIce.slash, 0);
    SpawnHitBody(position, size, kIce, kAfterSlash);
    // The shards get no delay, so they start to fly during the slash rather than with the rings
    // that follow it.
    if (extra > 0) SpawnIceShards(position, size, 0);
    if (rings) SpawnScreenRings(position, size, kIce.waveTo, kAfterSlash);
    PlaySoundEffect("ef909", 100, 0);
    PlaySoundEffect("ef376", 100, 0);
    if (heavy) {
        PlaySoundEffect("ef933", 100, 0);
        PlaySoundEffect("ef095", 100, kAfterSlash);
    }
    if (rings) {
        PlaySoundEffect("ef082", 100, 0);
        PlaySoundEffect("ef703", 100, kAfterSlash);
        PlaySoundEffect("ef806", 100, kAfterSlash);
    }
}

void SpawnSlashHitLight(const float* position, float size, float angle, float facing) {
    SpawnSlashHit(position, false, size, angle, facing, 1.0f, 0, false, false);
}

void SpawnSlashHitMedium(const float* position, float size, float angle, float facing) {
    // The extra scales with size, so the swirl keeps its proportion to the hit: size 2 gives a
    // radius of 3.
    SpawnSlashHit(position, true, size, angle, facing, 1.4f, 1.5f * size, false, false);
}

void SpawnSlashHitHeavy(const float* position, float size, float angle, float facing) {
    SpawnSlashHit(position, true, size, angle, facing, 3.0f, 2 * size, true, false);
}

void SpawnHeavyWeaponHit(const float* position, float size) {
    // Both swing arguments are FLT_MAX, but the facing is never read because the angle already
    // suppresses the slash. Kind 4 selects the gold palette.
    SpawnWeaponHit(position, true, size, FLT_MAX, FLT_MAX, 3.0f, 2 * size, true, 4, 0);
    for (int i = 0; i < 2; ++i) {
        SpawnBallGlitter(position, 0xc8c86432, 0.6f * size);
        SpawnRingBurst(position, 0xf0c83232, 0.6f * size, 2, 1.4f, 0);
        SpawnArcHitSparks(position, 0xf0c83232, 0.72f * size, 12, 1.0f, 0.8, 0);
    }
    PlaySoundEffect("sb005", 100, 0);
    PlaySoundEffect("sb002", 100, 0);
    PlaySoundEffect("sb006", 100, 0);
}

void SpawnSmokeSwirl(const float* position, std::uint32_t colour, float size, float angle,
                     float radius, double delay) {
    // A swing heading down on the Y axis turns the spiral one way, and a level or rising one the
    // other way. With positive size only the sign matters, not the length.
    const float sense = SwingDirection(angle, size).y < 0 ? 1.0f : -1.0f;
    const SEffectCamera& camera = EffectCamera();
    // Yaw, pitch and roll are combined in turn so that the XY plane in which the arms are laid out
    // follows the camera. The rotation is computed once, so the swirl keeps the view it was
    // spawned in.
    const gpu::Matrix facing = gpu::MatrixRotationQuaternion(gpu::QuaternionMultiply(
        gpu::QuaternionMultiply(gpu::QuaternionRotationAxis({0, 1, 0}, camera.yaw),
                                gpu::QuaternionRotationAxis(camera.viewRight, camera.pitch)),
        gpu::QuaternionRotationAxis(camera.viewDir, camera.roll)));
    for (int h = 0; h < 40; ++h) {
        // One fraction drives start time, radius and angle together, which makes the spiral unroll
        // outwards. At h = 20 it is 0.5: the puffs start 0.25 s in, at half the radius, a quarter
        // turn round. It stops at 39/40, just short of the full radius.
        const float m = float(h) / 40;
        const double start = m * 0.5 + delay;
        const float r = m * radius;
        const float p = m * kPi;
        for (int k = 0; k < 4; ++k) {
            // The four arms sit a quarter turn apart; at h = 0 the radius is 0, so their first
            // puffs coincide at the impact.
            const float b = sense * p + float(k) * 1.5707964f;
            const gpu::Vector3 arm =
                gpu::Vec3TransformNormal({std::sin(b), std::cos(b), 0}, facing);
            const float at[3] = {position[0] + r * arm.x, position[1] + r * arm.y,
                                 position[2] + r * arm.z};
            StartLate(SpawnThrownSmoke(at, colour, 0.3, 0.3f * size, 0, 0, 5.0f, kHitLayer), start);
        }
    }
}

void SpawnIceShards(const float* position, float size, double delay) {
    for (int i = 0; i < 12; ++i) {
        const float w = (0.15f + 0.15f * U()) * size;
        const double life = 0.4 + 0.1 * U();
        const float spin = kTwoPi * U();
        CBillboard* shard =
            NewBillboard("ice_01", life, Start(position, w, w, spin, 0xc86464c8), kHitLayer);
        if (shard == nullptr) continue;
        const float b = kTwoPi * U();
        // Each shard flies 1.4 to 2.1 sizes from the impact, and z stays fixed so the burst
        // remains flat.
        const float k = (1.4f + 0.7f * U()) * size;
        SetChannel(shard->positionChannel, TweenVec3To, EaseSqrt,
                   {position[0] + k * std::sin(b), position[1] + k * std::cos(b), position[2]});
        Envelope(*shard, 0.1f, 0.7f);
        shard->time = -(0.2 * U() + delay);
    }
}

void SpawnBoltSparks(const float* position, float size, double delay, double lead) {
    // The clamp keeps the start from moving ahead of the call: a delay of 0.05 with a lead of 0.1
    // gives 0, not -0.05, which would start a run partly played.
    const double late = std::max(0.0, delay - lead);
    for (int i = 0; i < 30; ++i) {
        const double life = 0.15 + 0.1 * U();
        const float jitter = (0.1f + 0.1f * U()) * size;
        const float width = (0.04f + 0.04f * U()) * size;
        float out[3];
        RandomDirection(out);
        const float end[3] = {position[0] + 2 * size * out[0], position[1] + 2 * size * out[1],
                              position[2] + 2 * size * out[2]};
        float bend[3];
        RandomDirection(bend);
        // The bend lies between a quarter and a third of size, so with size 1.2 the run's midpoint
        // is pushed 0.3 to 0.4 off the straight line in a random direction.
        const float q = size / 3 + U() * (size / 4 - size / 3);
        const float through[3] = {(position[0] + end[0]) / 2 + q * bend[0],
                                  (position[1] + end[1]) / 2 + q * bend[1],
                                  (position[2] + end[2]) / 2 + q * bend[2]};
        CLightningRun* run = CLightningRun::Create("thunder_04", position, through, end, width,
                                                   jitter, 15, life, /*trail=*/0.03f);
        if (run == nullptr) continue;
        run->zEnable = 0;
        run->time = -(0.3 * U() + late);
    }
}
