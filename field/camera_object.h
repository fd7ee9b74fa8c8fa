// The orbit camera as a field object: an orbit target (the pivot), yaw and
// pitch (the rotation), a distance (the third scale element) and four
// follow lags (the colour slots). Its position is its eye. Update drives
// the field environment's camera towards these values.
#pragma once

#include <cstdint>

#include "field/field_object.h"

namespace ombrel {

class CCameraObj : public CObject {
public:
    void SetPosition(float x, float y, float z) override { SetEye(x, y, z); }
    void SetPosition(const float* v) override { SetEye(v); }
    const float* GetPosition() override { return GetEye(); }
    void Update(double frame_time) override;
    // Saves and restores the field environment's camera and its lags.
    void SaveState() override;
    void RestoreState() override;
    const char* ClassName() const override { return "CCameraObj"; }

    void SetFollowTarget(std::int32_t target_id) { SetObjectLink(this, 0, target_id); }
    // 0 when the camera follows nothing.
    std::int32_t GetFollowTarget() const { return link_ids.empty() ? 0 : link_ids[0]; }
    void SetEye(float x, float y, float z);
    // Distance, yaw and pitch around the target; at distance 0 the yaw and
    // pitch are kept.
    void SetEye(const float* eye);
    void SetTarget(float x, float y, float z);
    void SetTarget(const float* v) { SetPivot(v); }
    void SetDistance(float d);
    void SetLags(float a, float b, float c, float d) { SetColor(a, b, c, d); }
    void SetLags(const float* v) { SetColor(v); }
    // One static vector, overwritten by the next call.
    const float* GetEye();
    const float* GetTarget() { return GetPivot(); }
    float* GetDistance() { return &scale[2]; }
    const float* GetLags() { return GetColor(); }
    void SetFocusOffset(float x, float y, float z);
    void SetFocusOffset(const float* v) { SetFocusOffset(v[0], v[1], v[2]); }
    const float* GetFocusOffset() const { return focus_offset_; }
    // Takes target, yaw, pitch, distance and lags from the field environment.
    void PullFieldCamera();

private:
    float saved_target_[3] = {0, 0, 0};
    float saved_yaw_ = 0, saved_pitch_ = 0, saved_distance_ = 0;
    float saved_lags_[6] = {0, 0, 0, 0, 0, 0};
    float focus_offset_[3] = {0, 0, 0};
};

// A new camera in the object list (Load is not called).
std::shared_ptr<CCameraObj> CreateCameraObject();

}  // namespace ombrel
