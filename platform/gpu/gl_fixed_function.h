// What a fixed-function draw needs from the device's states: the key of the
// shader variant that carries it out, and the values of that variant's
// uniforms.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/gpu/fvf.h"
#include "platform/gpu/gl_shaders.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace gpu {

struct DeviceState;
using LightTable = std::map<std::uint32_t, std::pair<Light, bool>>;

// An A8R8G8B8 colour as red, green, blue and alpha from 0 to 1.
void ColorToFloats(Color c, float out[4]);

// What each stage's texture is, as the variant key counts it.
struct StageTextures {
    std::uint8_t kind[kFixedStages] = {};  // 0 none, 1 plain, 2 cube
};

FixedFunctionKey FixedKeyOf(const DeviceState& state, const FvfLayout& layout,
                            const StageTextures& textures, const LightTable& lights);

// Every uniform of the fixed-function variants, laid out as floats. Lights
// are the enabled ones in index order, up to eight; directions and positions
// are in eye space.
struct FixedUniformValues {
    float target_size[2];
    float half_pixel[2];
    Matrix world_view_proj;
    Matrix world_view;
    float mat_diffuse[4], mat_ambient[4], mat_emissive[4], mat_specular[4];
    float mat_power;
    float global_ambient[4];
    float light_diffuse[4 * kFixedLights];
    float light_ambient[4 * kFixedLights];
    float light_position[4 * kFixedLights];
    float light_attenuation[4 * kFixedLights];
    float light_specular[4 * kFixedLights];
    // Spot lights: the eye-space direction the light shines in, and the
    // cosines of half the inner and outer cone angles with the falloff; the
    // inner cosine is -2 for lights without a cone.
    float light_direction[4 * kFixedLights];
    float light_spot[4 * kFixedLights];
    float clip_plane[4];  // eye space
    float depth_bias;
    float tex_matrix[16 * kFixedStages];
    float tfactor[4];
    float stage_constant[4 * kFixedStages];
    float alpha_ref;
    float fog_colour[4];
    float fog[3];  // start, end, density
};

// Fills the uniforms `key` uses from the states (the rest are left as they
// are); `target_width` and `target_height` are the render target's size.
void FillFixedUniforms(const DeviceState& state, const LightTable& lights,
                       const FixedFunctionKey& key, std::uint32_t target_width,
                       std::uint32_t target_height, FixedUniformValues& values);

}  // namespace gpu
