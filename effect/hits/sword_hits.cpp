/*
 * Spawns one-shot sword hit effects by placing flashes, smoke, sparks and lightning through the
 * toolkit's spawners. There is no update step here: a call makes all its parts at once, and a part
 * due later gets a delay argument or a negative starting time. The spiral slash builds on the
 * triple flash and hands the delay it returns to its sparks. The triple flash takes its plane from
 * the scene camera, the spiral from the effect camera, each read at the call, so later camera
 * moves do not shift the points chosen here.
 */
#include "effect/hits/sword_hits.h"

#include <cmath>
#include <initializer_list>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_resources.h"
#include "effect/engine/sound_effect.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/hits/rotate_attack.h"
#include "effect/hits/skill_hit_column.h"
#include "effect/toolkit/hit_spawners.h"
#include "effect/toolkit/lightning.h"
#include "effect/toolkit/particle_recipe.h"
#include "effect/toolkit/particle_spawners.h"
#include "effect/toolkit/smoke_effects.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

using namespace particle_recipe;

namespace {

constexpr std::int32_t kPartLayer = 5;
constexpr double kFlashStep = 0.025;  // between the three flashes of a slash

void PlaySounds(std::initializer_list<const char*> names) {
    for (const char* name : names) PlaySoundEffect(name, 100, 0);
}

// The turn about the vertical that brings (0, 0, 1) onto the scene camera's
// horizontal view, so that the XY plane faces the camera. Both lie level, so
// the turn is about the vertical, also when they point apart. A camera
// looking straight down (or none yet) has no horizontal view: no turn then.
gpu::Matrix SlashPlane() {
    if (d3d_app == nullptr) return gpu::MatrixIdentity();
    const gpu::Vector3& view = d3d_app->view_direction;
    if (view.x == 0 && view.z == 0) return gpu::MatrixIdentity();
    // The x part goes first because the turn is measured from +z: a view along +x gives atan2(1,
    // 0), a quarter turn.
    return gpu::MatrixRotationY(std::atan2(view.x, view.z));
}

// The effect camera's facing: a turn about the vertical by its yaw, about
// its right vector by its pitch and about its view by its third angle.
gpu::Matrix CameraFacing() {
    const SEffectCamera& camera = EffectCamera();
    return gpu::MatrixRotationQuaternion(gpu::QuaternionMultiply(
        gpu::QuaternionMultiply(gpu::QuaternionRotationAxis({0, 1, 0}, camera.yaw),
                                gpu::QuaternionRotationAxis(camera.viewRight, camera.pitch)),
        gpu::QuaternionRotationAxis(camera.viewDir, camera.roll)));
}

void Offset(const float* position, const gpu::Vector3& by, float k, float out[3]) {
    out[0] = position[0] + k * by.x;
    out[1] = position[1] + k * by.y;
    out[2] = position[2] + k * by.z;
}

}  // namespace

double SpawnTripleImpactFlash(const float* position, std::uint32_t coreColour, float size,
                              float angle, std::uint32_t haloColour) {
    // At angle 1.2566371 (0.4 of pi) t is 0 and the slash runs straight up; slightly larger angles
    // lean it towards the plane's +x.
    const float t = angle - 1.2566371f;
    const gpu::Vector3 along =
        gpu::Vec3TransformNormal({std::sin(t), std::cos(t), 0}, SlashPlane());
    float before[3], after[3];
    Offset(position, along, -0.6f * size, before);
    Offset(position, along, 0.6f * size, after);
    // The three centres lie 0.6 size apart and the flashes shrink in the order they appear: for
    // size 10 they are 11, 8 and 6 large at -6, 0 and 6 along the slash.
    SpawnImpactFlash(before, coreColour, 1.1f * size, angle, haloColour, 1.0f, true, 0);
    SpawnImpactFlash(position, coreColour, 0.8f * size, angle, haloColour, 1.0f, true, kFlashStep);
    SpawnImpactFlash(after, coreColour, 0.6f * size, angle, haloColour, 1.0f, true, 2 * kFlashStep);
    return kFlashStep;
}

void SpawnSpiralSlash(const float* position, float size, float angle) {
    const gpu::Matrix facing = CameraFacing();
    const float sense = std::cos(angle) < 0 ? 1.0f : -1.0f;
    // t stops at 39/40, so the last puffs start after 0.5875 s at a radius of 1.95 size, a little
    // short of half a turn from where their arm began. All 160 puffs are requested in this one
    // call.
    for (int i = 0; i < 40; ++i) {
        const float t = float(i) / 40;
        const double delay = 0.1 + 0.5 * t;
        const float radius = 2 * size * t;
        const float phase = sense * kPi * t;
        for (int j = 0; j < 4; ++j) {
            const float q = float(j) * kPi / 2 + phase;
            const gpu::Vector3 arm =
                gpu::Vec3TransformNormal({std::sin(q), std::cos(q), 0}, facing);
            float at[3];
            Offset(position, arm, radius, at);
            if (CBillboard* puff =
                    SpawnThrownSmoke(at, 0xc8c85032, 0.3, 0.3f * size, 0, 0, 5.0f, kPartLayer))
                puff->time = -delay;
        }
    }
    // The returned 0.025 s makes both kinds of sparks burst with the middle flash, which has the
    // same delay.
    const double late = SpawnTripleImpactFlash(position, 0x8cc85032, size, angle, 0xc8c85032);
    SpawnBallSparks(position, 0x8cc86432, 0.15f, 1.1f * size, 8, 0.6, late);
    SpawnArcHitSparksEx(position, 0xf0c83232, 1.2f * size, 12, 0.5f, 0.8, late);
    PlaySounds({"sb020", "sb023", "ef063", "ef064"});
}

void SpawnSkillHitSmoke(const float* position, float size) {
    SpawnSkillHitColumn(position, size, 0);
    // Only the smoke is lifted, by an eighth of the size (1.25 for size 10); the column keeps the
    // given foot.
    const float raised[3] = {position[0], position[1] + size / 8, position[2]};
    for (int i = 0; i < 2; ++i) SpawnSmokeBurst(raised, 0x50f0f0f0, size);
}

void SpawnThunderSwordSkill(const float* position, float size) {
    SpawnPrimitivePuff("circle_11", position, 0.4, 2 * size, 0x646464c8, nullptr);
    if (CBillboard* late =
            SpawnPrimitivePuff("circle_11", position, 0.4, 2 * size, 0x646464c8, nullptr))
        late->time = -0.08;
    SpawnPrimitivePuff("circle_04", position, 0.4, 4 * size, 0x64ffffff, nullptr);
    new efEffect::CRotateAttack(position, size, size / 3, 0xc83232c8, 0xc83241c8, 0xc83232c8, 1.3);
    CThunderBall::Create(position, 0.9f * size, 0.7f, 1, 1.5);
    for (int i = 0; i < 30; ++i) {
        const double life = 0.2 + 0.15 * U();
        const float jitter = (0.1f + 0.1f * U()) * size;
        const float width = (0.03f + 0.03f * U()) * size;
        float out[3], bend[3];
        RandomDirection(out);
        float end[3];
        for (int c = 0; c < 3; ++c) end[c] = position[c] + 2 * size * out[c];
        RandomDirection(bend);
        // k lies between size / 4 and size / 3, 3 to 4 for size 12. It pushes the middle point off
        // the straight line in a second random direction, so the runs bow in different ways.
        const float k = size / 3 + U() * (size / 4 - size / 3);
        float through[3];
        for (int c = 0; c < 3; ++c) through[c] = (position[c] + end[c]) / 2 + k * bend[c];
        CLightningRun* run = CLightningRun::Create("thunder_00", position, through, end, width,
                                                   jitter, 20, life, 0.4f);
        // Its ends stay open: no glow closes them.
        run->taperEnds = 0;
        run->time = -0.8 * Unit();
    }
    PlaySounds({"ef060", "ef073", "ef704", "ef810"});
    // With the call above, ef810 sounds three times: at 0, 0.3 and 0.6 s.
    PlaySoundEffect("ef810", 100, 0.3);
    PlaySoundEffect("ef810", 100, 0.6);
    PlaySounds({"ef933", "ef153", "ef930b"});
}
