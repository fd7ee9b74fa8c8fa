// The ambient 3D scene: its settings and camera records, which live for the
// whole run, and its one manager, an effect on layer 5 that fills a box of
// space around a camera at the origin with particles of one kind (drifting
// motes, fireflies, rising sparks or falling streaks) and turns that camera
// smoothly between orientations. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/engine/billboard.h"
#include "effect/engine/effect_list.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/math.h"

// The settings the manager reads every frame.
struct SSceneSettings {
    std::int32_t kind = 5;  // 0 to 4 have particles; 5 (the start) none
    float first = 0, second = 0;
    double rate = 0;  // divides the kind's spawn interval; 0 spawns nothing
    std::string picture;
    // The particle box: half-width x, top y, half-depth z, bottom y.
    float half_x = 0, top = 0, half_z = 0, bottom = 0;
};
SSceneSettings& SceneSettings();

struct SSceneCamera {
    // Yaw, pitch and roll in radians.
    float start[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    double turn_time = 0;  // seconds; 0 jumps
    double elapsed = 0;    // seconds, up to turn_time
    float fov = 0;         // radians; 0 means 60 degrees
};
SSceneCamera& SceneCamera();

// Layer 5, update group 0x80000000 (2 under g_effectHold), draw group
// 0x80000000, in the effect list from its construction; the list (or
// SceneRelease) deletes it.
class CSceneMgr final : public CEffect {
public:
    CSceneMgr();
    ~CSceneMgr() override;

    // While active and dt is not 0: turns the camera on by dt, spawns the
    // particles due between time - dt and time, and ages every particle by
    // dt. Always true.
    bool Update(double dt) override;
    // While visible: the live particles in batches of 256 quads under the
    // scene's camera and picture. Always true.
    bool Draw() override;

    // The camera's rotation now: the turn's spherical interpolation.
    gpu::Quaternion CameraRotation() const;
    // The camera at the origin looking along the rotated axes.
    gpu::Matrix View() const;
    // The field of view (or 60 degrees), `aspect`, near 1 and far 2000.
    gpu::Matrix Projection(float aspect) const;

    // Particles between time - dt and time for the kind's spawn interval:
    // 0.05 s for kinds 0 and 2, 0.1 s for kind 1, 0.005 s for 3 and 4, each
    // divided by the rate. Other kinds spawn nothing.
    static std::int64_t SpawnCount(double time, double dt);

    bool active = false;
    bool visible = false;
    gpu::Ref<D3DTexture> picture;  // from "bmp\effect"; null without one
    // Reused: an entry whose registered bit is clear is free.
    std::vector<std::unique_ptr<CBillboard>> particles;

private:
    void Spawn(const gpu::Vector3& target);
    CBillboard& FreeParticle(double life, const SBillboardParam& param);
};

// The manager; null before the first SceneExec and after SceneRelease.
CSceneMgr* SceneManager();

// Makes the manager when there is none, (re)loads its picture, sets it active
// and visible and, with `prewarm`, runs its update ahead at 0.1 s a frame
// (150, 50, 150, 10 and 10 frames for kinds 0 to 4; none for other kinds).
// Its own time stands still meanwhile, so each of those frames spawns as
// many particles as the first while the earlier ones age.
void SceneExec(bool prewarm);
// Deletes the manager and its particles.
void SceneRelease();
// Kinds 0 to 4 also set their box; an empty, null or "*" picture is
// "firefly" for kind 1 and "ball_02" for the others.
void SceneSetInfo(std::int32_t kind, float first, float second, double rate, const char* picture);
void SceneSetArea(float half_size, float top, float bottom);
// Starts a turn to the angles (degrees) over `time` seconds, from the
// previous turn's target.
void SceneSetCamera(double time, float yaw, float pitch, float roll);
// Degrees; 0 restores the 60-degree default.
void SceneSetFov(float degrees);

// Drops the manager and puts the settings and the camera back (tests).
void reset_scene_manager_for_testing();
