// The immutable graphic records every scene shares: blend presets, the default
// light, material, camera, field perspective and viewport, and the unit ground
// quad. Nothing changes a preset; a user that needs a variant takes a private
// copy (see device_state_records.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gpu/types.h"

namespace vessik::graphic {

// Source blend, destination blend, blend operation and preset index (-1 for
// a captured record).
struct raw_blend_t {
    std::uint32_t source = 0, destination = 0, operation = 0;
    std::int32_t index = -1;
    bool same_states(const raw_blend_t& other) const {
        return source == other.source && destination == other.destination &&
               operation == other.operation;
    }
};

// Blend render states plus the texture-factor and stage 1 and 2 states that
// some blends need, in the order they are written to the device.
struct raw_blend_ex_t {
    std::uint32_t separate_alpha = 0;
    std::uint32_t operation = 0, source = 0, destination = 0;
    std::uint32_t alpha_operation = 0, alpha_source = 0, alpha_destination = 0;
    std::uint32_t texture_factor = 0;
    std::uint32_t stage1_result = 0, stage1_colour_op = 0, stage1_colour_arg1 = 0,
                  stage1_colour_arg2 = 0, stage1_alpha_op = 0, stage1_alpha_arg1 = 0;
    std::uint32_t stage2_colour_op = 0, stage2_alpha_op = 0;
    std::int32_t index = -1;

    static constexpr int kStateCount = 16;
    std::array<std::uint32_t, kStateCount> states() const;
    void set_states(const std::array<std::uint32_t, kStateCount>& values);
};

// Look-at point, yaw (axis), pitch (angle) and distance of the eye.
struct raw_camera_t {
    float x = 0, y = 0, z = 0;
    float axis = 0, angle = 0, distance = 0;
};

// Field perspective: vertical field of view, aspect, near and far plane.
struct FLDPERS {
    float fov = 0, aspect = 0, near_z = 0, far_z = 0;
};

inline constexpr int kBlendPresetCount = 7;
inline constexpr int kBlendExPresetCount = 6;

const std::shared_ptr<const raw_blend_t>& blend_preset(int index);
const std::shared_ptr<const raw_blend_ex_t>& blend_ex_preset(int index);

const std::shared_ptr<const gpu::Light>& default_light();
const std::shared_ptr<const gpu::Material>& default_material();
const std::shared_ptr<const raw_camera_t>& default_camera();
const std::shared_ptr<const FLDPERS>& field_perspective();
// Origin 0, 0 and the back buffer's size (the screen size before a device
// exists), fixed by the first call.
const std::shared_ptr<const gpu::Viewport>& default_viewport();

// Yaw and pitch of the direction from eye to look-at point, and its length.
void camera_angles(float dx, float dy, float dz, float& axis, float& angle, float& distance);
// The eye of a camera: (0, 0, -distance) rotated by the pitch about x, then
// by the yaw about y, then moved by the look-at point.
std::array<float, 3> camera_eye(const raw_camera_t& camera);

std::shared_ptr<raw_camera_t> make_camera(float axis, float angle, float distance,
                                          const std::array<float, 3>& look_at);

// (x, y, z) corners of a unit square on the ground, stride 24 bytes.
struct ground_vertex_t {
    float x, y, z;
    std::uint32_t pad[3];
};
const std::array<ground_vertex_t, 4>& unit_ground_quad();

}  // namespace vessik::graphic
