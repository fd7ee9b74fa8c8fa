// A field's environment: camera, its limits and easing, projection, eight
// device lights, ambient colour, fog, shadow and glare settings and the
// background. `SFieldEnvironment` is a plain value; a field environment
// text file fills it through `CFieldExtend`, and the Set* operations write it
// to the device each frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/device/text_loader.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

// Target x, y, z, yaw (rad), pitch (rad), distance.
using FieldCameraPose = std::array<float, 6>;
// Field of view (rad), aspect, near, far.
using FieldProjection = std::array<float, 4>;

struct SFieldEnvironment {
    SFieldEnvironment() { Reset(); }
    // The defaults; the aspect is the game's screen width / height.
    void Reset();

    std::string background_image;
    float background_values[2];
    std::uint32_t background_colour;  // 0: none
    std::int32_t background_form;     // 0 flat, 1 pipe, 2 sphere, 3 landscape
    float landscape_value;
    std::string sky;
    float sky_placement[4];
    float sky_values[2];
    std::int32_t glare_integers[2];  // direction count, step count
    // The 3rd, 1st and 2nd "@glare" values: spread (a share of the back
    // buffer's size), intensity, scene overlay opacity.
    float glare_reals[3];
    float camera_shake;
    FieldCameraPose camera_minimum;
    FieldCameraPose camera_maximum;
    std::array<float, 6> camera_smoothing;
    gpu::Vector3 camera_offset;
    std::array<float, 4> projection_smoothing;
    FieldCameraPose camera;
    FieldProjection projection;
    std::int32_t light_enabled[8];
    gpu::Light lights[8];
    std::uint32_t ambient;
    std::int32_t specular;
    std::int32_t fog;
    std::uint32_t fog_colour;
    float fog_start, fog_end;
    float fog_reference;  // 0: the fog does not follow the camera distance
    float shadow_values[3];
    float shadow_map_values[2];
    float light_intensity;
};

class CFieldExtend : public CTextLoader {
public:
    explicit CFieldExtend(SFieldEnvironment* environment)
        : CTextLoader("CFieldExtend"), environment_(environment) {}
    bool Parse(const char* first) override;

private:
    bool Directive(int row);
    SFieldEnvironment* environment_;
};

// Fills the record from the file (not reset first); false without a message
// when there is no such file, false after the reader's report on an error.
bool LoadFieldEnvironment(SFieldEnvironment* environment, const char* path);

gpu::Vector3 GetFieldCameraEye(const FieldCameraPose& camera);
// The view from the camera; a shaking camera moves its look-at point only.
void SetFieldCameraView(const SFieldEnvironment& environment);
// Ease towards the target; true while a component still differs by more
// than 0.01. A unit of 0 copies the target.
bool BlendFieldCamera(SFieldEnvironment& environment, double elapsed, double unit,
                      const FieldCameraPose& target);
bool BlendFieldPerspective(SFieldEnvironment& environment, double elapsed, double unit,
                           const FieldProjection& target);
void SetFieldLights(const SFieldEnvironment& environment);
void SetFieldAmbient(const SFieldEnvironment& environment);
void SetFieldFog(const SFieldEnvironment& environment);
