// The ambient scene's settings, camera and least manager.
#include "effect/scene_manager.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/gpu/types.h"
#include "vlib/path_table.h"

namespace {

constexpr float kDegree = 0.017453292f;                        // pi / 180 as the scripts' float
constexpr float kDefaultFov = 1.0471976f;                      // 60 degrees
constexpr double kPrewarmStep = 0.1;                           // seconds
constexpr std::array kPrewarmFrames = {150, 50, 150, 10, 10};  // kinds 0 to 4
constexpr float kNear = 1, kFar = 2000;

SSceneSettings g_settings;
SSceneCamera g_camera;
std::unique_ptr<CSceneMgr> g_manager;

// Also guards the index into kPrewarmFrames, which has an entry for just these five kinds.
bool HasParticles(std::int32_t kind) {
    return kind >= 0 && kind <= 4;
}

// The array order is yaw, pitch, roll, in radians, the same order SceneSetCamera stores.
gpu::Quaternion Rotation(const float (&angles)[3]) {
    return gpu::QuaternionRotationYawPitchRoll(angles[0], angles[1], angles[2]);
}

void LoadPicture(CSceneMgr& manager) {
    // Dropped first, so an empty name or a failed load leaves no picture instead of the previous
    // one.
    manager.picture.Reset();
    if (g_settings.picture.empty()) return;
    D3DTexture* texture = nullptr;
    const char* path = CPathTable::Get(path_category::kEffectPicture, g_settings.picture.c_str());
    if (gpu::Succeeded(
            GetTextureByName(path, &texture, 0, 0, gpu::kFmtUnknown, gpu::Pool::kManaged)))
        manager.picture = gpu::Ref<D3DTexture>(texture);
}

}  // namespace

SSceneSettings& SceneSettings() {
    return g_settings;
}

SSceneCamera& SceneCamera() {
    return g_camera;
}

void CSceneMgr::Update(double dt) {
    if (!active) return;
    // The cap keeps elapsed / turn_time from passing 1 in CameraRotation: with a 2 s turn, 1.95 +
    // 0.1 is stored as 2.
    g_camera.elapsed = std::min(g_camera.elapsed + dt, g_camera.turn_time);
}

gpu::Quaternion CSceneMgr::CameraRotation() const {
    // A turn time of 0 means the camera is already at its target; taking 1 here also avoids
    // dividing 0 by 0.
    const double t = g_camera.turn_time == 0 ? 1.0 : g_camera.elapsed / g_camera.turn_time;
    return gpu::QuaternionSlerp(Rotation(g_camera.start), Rotation(g_camera.target),
                                static_cast<float>(t));
}

gpu::Matrix CSceneMgr::View() const {
    const gpu::Matrix turn = gpu::MatrixRotationQuaternion(CameraRotation());
    // Rows 2 and 1 of the rotation matrix are the turned z and y axes, so an unturned camera looks
    // along +z with +y up.
    const gpu::Vector3 ahead{turn.m[2][0], turn.m[2][1], turn.m[2][2]};
    const gpu::Vector3 up{turn.m[1][0], turn.m[1][1], turn.m[1][2]};
    return gpu::MatrixLookAtLH({0, 0, 0}, ahead, up);
}

gpu::Matrix CSceneMgr::Projection(float aspect) const {
    const float fov = g_camera.fov == 0 ? kDefaultFov : g_camera.fov;
    return gpu::MatrixPerspectiveFovLH(fov, aspect, kNear, kFar);
}

CSceneMgr* SceneManager() {
    return g_manager.get();
}

void SceneExec(bool prewarm) {
    // An existing manager is kept, so calling again reloads the picture and sets the flags without
    // replacing the object.
    if (!g_manager) g_manager = std::make_unique<CSceneMgr>();
    LoadPicture(*g_manager);
    g_manager->active = g_manager->visible = true;
    // The kind must be tested before the table is indexed: the starting kind 5 would read past its
    // five entries.
    if (!prewarm || !HasParticles(g_settings.kind)) return;
    for (int i = 0; i < kPrewarmFrames[static_cast<std::size_t>(g_settings.kind)]; ++i)
        g_manager->Update(kPrewarmStep);
}

void SceneRelease() {
    // Settings and camera outlive the manager, so the next SceneExec picks up the same picture
    // name and turn.
    g_manager.reset();
}

void SceneSetInfo(std::int32_t kind, float first, float second, double rate, const char* picture) {
    g_settings.kind = kind;
    g_settings.first = first;
    g_settings.second = second;
    g_settings.rate = rate;
    // Other kinds leave the box as it was. Kind 1 gets y from 20 down to -20, the rest 50 down to
    // -50.
    if (HasParticles(kind)) {
        const float height = kind == 1 ? 20.0f : 50.0f;
        g_settings.half_x = g_settings.half_z = 50;
        g_settings.top = height;
        g_settings.bottom = -height;
    }
    // Only the first character is compared, so a longer name beginning with an asterisk also gets
    // the default. The name is just stored here; SceneExec loads it.
    if (picture == nullptr || picture[0] == '\0' || picture[0] == '*')
        g_settings.picture = kind == 1 ? "firefly" : "ball_02";
    else
        g_settings.picture = picture;
}

void SceneSetArea(float half_size, float top, float bottom) {
    g_settings.half_x = g_settings.half_z = half_size;
    g_settings.top = top;
    g_settings.bottom = bottom;
}

void SceneSetCamera(double time, float yaw, float pitch, float roll) {
    const float angles[3] = {yaw * kDegree, pitch * kDegree, roll * kDegree};
    // With no time, start and target both become the new angles. Otherwise the old target must be
    // copied to start before it is overwritten below.
    if (time == 0)
        std::copy(std::begin(angles), std::end(angles), g_camera.start);
    else
        std::copy(std::begin(g_camera.target), std::end(g_camera.target), g_camera.start);
    std::copy(std::begin(angles), std::end(angles), g_camera.target);
    g_camera.turn_time = time;
    g_camera.elapsed = 0;
}

void SceneSetFov(float degrees) {
    g_camera.fov = degrees * kDegree;
}

void AdvanceSceneManager(double dt) {
    if (g_manager) g_manager->Update(dt);
}

void reset_scene_manager_for_testing() {
    g_manager.reset();
    g_settings = {};
    g_camera = {};
}
