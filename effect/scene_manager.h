// The ambient 3D scene: its settings and camera records, which live for the
// whole run, and its one manager, which fills a box of space around a camera
// at the origin with particles of one kind and turns that camera smoothly
// between orientations. Main thread only.
//
// This is the least of the manager: its active and visible flags, its
// particle picture and the camera turn. It does not yet take part in the
// effect list: it spawns, moves and draws no particle and draws nothing on
// the effect draw layer; the effect engine completes it.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/d3d_texture.h"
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

class CSceneMgr {
public:
    // Adds dt to the camera turn while active, capped at its time.
    void Update(double dt);

    // The camera's rotation now: the turn's spherical interpolation.
    gpu::Quaternion CameraRotation() const;
    // The camera at the origin looking along the rotated axes.
    gpu::Matrix View() const;
    // The field of view (or 60 degrees), `aspect`, near 1 and far 2000.
    gpu::Matrix Projection(float aspect) const;

    bool active = false;
    bool visible = false;
    gpu::Ref<D3DTexture> picture;  // from "bmp\effect"; null without one
};

// The manager; null before the first SceneExec and after SceneRelease.
CSceneMgr* SceneManager();

// Makes the manager when there is none, (re)loads its picture, sets it active
// and visible and, with `prewarm`, runs its update ahead at 0.1 s a frame
// (150, 50, 150, 10 and 10 frames for kinds 0 to 4; none for other kinds).
void SceneExec(bool prewarm);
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

// One frame of the manager, when there is one.
void AdvanceSceneManager(double dt);

// Drops the manager and puts the settings and the camera back (tests).
void reset_scene_manager_for_testing();
