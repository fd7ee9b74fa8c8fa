// Figures in a field scene: a sprite-animation figure standing in the 3D
// field (`ombrel::CSpriteObj`), which picks a direction picture from its yaw
// as seen from the field camera, and an animated X model
// (`ombrel::CModelObj`). `CreateObject` makes either by kind.
#pragma once

#include <memory>
#include <string>

#include "field/field_object.h"

class ISprite;
class CFieldMap;

namespace ombrel {

// The direction number and mirror flag of a direction mode at a view angle
// of `degrees` in [0, 360).
struct SpriteFacing {
    int number = 0;
    bool mirror = false;
};
SpriteFacing SpriteDirection(int mode, float degrees);

// The view angle snapped to the sprite's pictures with hysteresis: `angle`
// and `last` are radians; `last` is the previous snapped angle.
float SnapViewAngle(float angle, float last);

class CSpriteObj : public CObject {
public:
    ~CSpriteObj() override;
    void Unload() override;
    bool Load(const char* name) override;
    void ClearAnimation() override { current_animation.clear(); }
    void SetAnimation(const char* name, int loop, double start) override;
    double GetAnimationLength(const char* name) override;
    bool HasAnimation(const char* name) override;
    void Update(double frame_time) override;
    void Draw(int sub_pass, int group) override;
    const char* ClassName() const override { return "CSpriteObj"; }

    std::shared_ptr<ISprite> sprite;
    int draw_group = 1;
    float last_view_angle = 0.0f;
    std::string current_animation;
    std::string requested_animation;

private:
    // The sub-pass's draw calls: a translucent sprite draws in sub-pass 1
    // only (its opaque and blended parts).
    void DrawSubPass(int sub_pass);
};

class CModelObj : public CObject {
public:
    ~CModelObj() override;
    void Unload() override;
    bool Load(const char* name) override;
    void ClearAnimation() override { current_animation.clear(); }
    void SetAnimation(const char* name, int loop, double start) override;
    double GetAnimationLength(const char* name) override;
    bool HasAnimation(const char* name) override;
    void Update(double frame_time) override;
    const char* ClassName() const override { return "CModelObj"; }

    std::shared_ptr<CFieldMap> model;
    std::string current_animation;
    std::string requested_animation;
};

// Kind 2 a sprite, kind 3 a model, loaded from `name` and appended to the
// object list; empty for any other kind or when the load fails.
ObjectPtr CreateObject(int kind, const char* name);

// Bytes A, R, G, B of a colour in 0..1.
std::uint32_t ColorToArgb(const float* color);

}  // namespace ombrel
