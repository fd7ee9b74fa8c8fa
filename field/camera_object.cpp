// The orbit camera object.
#include "field/camera_object.h"

#include <algorithm>
#include <cmath>

#include "graphics/field/field_environment.h"
#include "platform/gpu/math.h"

namespace ombrel {

void CCameraObj::SetEye(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetEye(v);
}

// The inverse of GetEye: turns a world point into distance, yaw and pitch about the current
// target. Set the target first, because moving it later carries the eye along with it.
void CCameraObj::SetEye(const float* eye) {
    const float* target = GetTarget();
    const float dx = target[0] - eye[0];
    const float dy = target[1] - eye[1];
    const float dz = target[2] - eye[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Stored before the zero check, so an eye placed on the target still sets the distance to 0.
    SetDistance(distance);
    // At the target itself there is no direction: keep yaw and pitch.
    if (!(distance > 0.0f)) return;
    // Rounding can push the ratio just past ±1, where asin has no value.
    const float pitch = std::asin(std::clamp(-dy / distance, -1.0f, 1.0f));
    // With the target at the origin, an eye at (0, 0, -5) gives yaw 0 and pitch 0; an eye at (0,
    // 5, 0) gives pitch asin(1) = π/2, looking straight down.
    const float yaw = std::atan2(dx, dz);
    SetRotation(yaw, pitch, 0.0f);
}

void CCameraObj::SetTarget(float x, float y, float z) {
    const float v[3] = {x, y, z};
    SetPivot(v);
}

// The first two scale elements are written back unchanged, since the third alone holds the
// distance.
void CCameraObj::SetDistance(float d) {
    const float* s = GetScale();
    SetScale(s[0], s[1], d);
}

const float* CCameraObj::GetEye() {
    static float eye[3];
    const float* target = GetTarget();
    const float* r = GetRotation();
    // The eye starts behind the origin on -z, is pitched about x, turned about y and then moved to
    // the target; another order would swing it about the wrong point. Distance 5, no rotation and
    // target (1, 2, 3) give (1, 2, -2).
    gpu::Matrix m = gpu::MatrixTranslation(0.0f, 0.0f, -*GetDistance());
    m = gpu::MatrixMultiply(m, gpu::MatrixRotationX(r[0]));
    m = gpu::MatrixMultiply(m, gpu::MatrixRotationY(r[1]));
    m = gpu::MatrixMultiply(m, gpu::MatrixTranslation(target[0], target[1], target[2]));
    const gpu::Vector3 e = gpu::Vec3TransformCoord(gpu::Vector3{}, m);
    eye[0] = e.x;
    eye[1] = e.y;
    eye[2] = e.z;
    return eye;
}

// Update adds this to the goal it sends to the environment; GetTarget and GetEye do not include
// it.
void CCameraObj::SetFocusOffset(float x, float y, float z) {
    focus_offset_[0] = x;
    focus_offset_[1] = y;
    focus_offset_[2] = z;
}

void CCameraObj::PullFieldCamera() {
    const SFieldEnvironment& e = FieldEnvironment();
    SetTarget(e.camera[0], e.camera[1], e.camera[2]);
    SetRotation(e.camera[3], e.camera[4], 0.0f);
    SetDistance(e.camera[5]);
    // The environment keeps six lags: slots 0 to 2 for the target's axes, then yaw, pitch and
    // distance. The camera has one lag for all three axes, so slot 0 stands for them.
    SetLags(e.camera_smoothing[0], e.camera_smoothing[3], e.camera_smoothing[4],
            e.camera_smoothing[5]);
}

// Copies the environment's camera, which may still be lagging behind this object's own target and
// angles.
void CCameraObj::SaveState() {
    const SFieldEnvironment& e = FieldEnvironment();
    std::copy_n(e.camera.begin(), 3, saved_target_);
    saved_yaw_ = e.camera[3];
    saved_pitch_ = e.camera[4];
    saved_distance_ = e.camera[5];
    std::copy_n(e.camera_smoothing.begin(), 6, saved_lags_);
}

// Writes to this object, not to the environment, which follows through the blend in later updates.
void CCameraObj::RestoreState() {
    SetTarget(saved_target_);
    SetRotation(saved_yaw_, saved_pitch_, 0.0f);
    SetDistance(saved_distance_);
    SetLags(saved_lags_[0], saved_lags_[3], saved_lags_[4], saved_lags_[5]);
}

void CCameraObj::Update(double frame_time) {
    if ((flags & kObjectActive) == 0) return;
    // The speed scales the track alone; the blend below runs on the plain frame time.
    StepOwnTrack(frame_time * GetSpeed());
    SFieldEnvironment& e = FieldEnvironment();
    const float* target = GetTarget();
    const float* r = GetRotation();
    // The pose takes yaw before pitch, while the rotation holds pitch in r[0] and yaw in r[1],
    // hence the swap.
    const FieldCameraPose goal = {target[0] + focus_offset_[0],
                                  target[1] + focus_offset_[1],
                                  target[2] + focus_offset_[2],
                                  r[1],
                                  r[0],
                                  *GetDistance()};
    const float* lags = GetLags();
    e.camera_smoothing = {lags[0], lags[0], lags[0], lags[1], lags[2], lags[3]};
    BlendFieldCamera(e, frame_time, 1.0 / 60.0, goal);
}

std::shared_ptr<CCameraObj> CreateCameraObject() {
    auto camera = std::make_shared<CCameraObj>();
    SObjectDesc desc;
    desc.kind = kKindCamera;
    camera->ApplyDesc(desc);
    ObjectList().push_back(camera);
    return camera;
}

}  // namespace ombrel
