// The fixed-function variant key and uniform values of a draw.
#include "platform/gpu/gl_fixed_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/device.h"

namespace gpu {
namespace {

// Turns the device's states into what a fixed-function draw needs: first the key that picks a
// shader variant, then the block of floats that variant reads. FixedKeyOf leaves a setting at its
// default, or folds it to one value, where it cannot affect the draw, so that equivalent draws
// share a variant. FillFixedUniforms takes the finished key and skips the groups it rules out.
// Both walk the light table in index order and stop at kFixedLights, so the key's light count
// agrees with the array elements filled, provided both get the same table.
void ColorOf(const ColorValue& c, float out[4]) {
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// Render states are 32-bit words, and some carry the bits of a float. Copying the bytes reads
// 0x3F800000 as 1.0, where a numeric conversion would give 1065353216.
float FloatOf(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Guards the casts to FogKind in ChooseFog: a word that is none of the three modes counts as no
// mode.
bool IsFogMode(std::uint32_t mode) {
    return mode == kFogExp || mode == kFogExp2 || mode == kFogLinear;
}

// Direct3D takes the fog mode of the table (per pixel) before the vertex
// one; pre-transformed vertices carry their own factor in the specular alpha
// unless the table mode is set.
void ChooseFog(const DeviceState& state, bool pretransformed, FixedFunctionKey& key) {
    const auto& rs = state.render;
    // With fog off the key keeps its default fog fields, so leftover modes do not split variants.
    if (!rs[kRsFogEnable]) return;
    const std::uint32_t table = rs[kRsFogTableMode], vertex = rs[kRsFogVertexMode];
    if (IsFogMode(table)) {
        // The cast needs FogKind's enumerators to have the same numbers as the kFog modes.
        key.fog = FogKind(table);
        // Pre-transformed vertices skip the view matrix and so have no eye-space z; their w serves
        // as the depth.
        key.fog_depth = pretransformed ? FogDepth::kW : FogDepth::kEyeZ;
    } else if (pretransformed) {
        key.fog = FogKind::kVertexAlpha;
    } else if (IsFogMode(vertex)) {
        key.fog = FogKind(vertex);
        // Range fog is looked at for the vertex mode only; a table mode has already been taken
        // above.
        key.fog_depth = rs[kRsRangeFogEnable] ? FogDepth::kEyeDistance : FogDepth::kEyeZ;
    }
}

// The bool of a slot says whether the light is on. The count stops at kFixedLights, so ten enabled
// lights give 8.
int EnabledLights(const LightTable& lights) {
    int count = 0;
    for (const auto& [index, slot] : lights)
        if (slot.second && count < kFixedLights) ++count;
    return count;
}

FixedFunctionKey::Stage StageKey(const std::array<std::uint32_t, kTextureStageStateCount>& t,
                                 std::uint8_t texture) {
    FixedFunctionKey::Stage stage;
    stage.texture = texture;
    // The coordinate fields stay at their defaults without a texture, so they cannot split
    // untextured variants.
    if (texture != 0) {
        stage.coord_index = std::uint8_t(t[kTssTexCoordIndex] & 3);
        stage.coord_transform = (t[kTssTextureTransformFlags] & 0xFF) != 0;
    }
    stage.color_op = std::uint8_t(t[kTssColorOp]);
    stage.color_arg1 = std::uint8_t(t[kTssColorArg1]);
    stage.color_arg2 = std::uint8_t(t[kTssColorArg2]);
    stage.alpha_op = std::uint8_t(t[kTssAlphaOp]);
    stage.alpha_arg1 = std::uint8_t(t[kTssAlphaArg1]);
    stage.alpha_arg2 = std::uint8_t(t[kTssAlphaArg2]);
    // Without a texture the texture reads as opaque white, except that an
    // alpha taken from the texture alone comes from the other argument, so
    // that untextured draws keep their vertex alpha.
    if (texture == 0) {
        // The mask drops modifier bits such as complement, so a modified texture argument still
        // counts as the texture. The second test is an else, since otherwise an operation just
        // switched to the second argument could be switched straight back when both arguments name
        // the texture.
        if (stage.alpha_op == kTopSelectArg1 && (stage.alpha_arg1 & kTaSelectMask) == kTaTexture)
            stage.alpha_op = kTopSelectArg2;
        else if (stage.alpha_op == kTopSelectArg2 &&
                 (stage.alpha_arg2 & kTaSelectMask) == kTaTexture)
            stage.alpha_op = kTopSelectArg1;
    }
    // Arguments an operation does not read do not split variants.
    if (stage.color_op == kTopSelectArg1) stage.color_arg2 = 0;
    if (stage.color_op == kTopSelectArg2) stage.color_arg1 = 0;
    // This has to follow the untextured swap above. A stage that went from SelectArg1 to
    // SelectArg2 must lose alpha_arg1 and keep alpha_arg2, the one it now reads.
    if (stage.alpha_op == kTopSelectArg1) stage.alpha_arg2 = 0;
    if (stage.alpha_op == kTopSelectArg2) stage.alpha_arg1 = 0;
    // Colour needs no such line, because FixedKeyOf stops at the first stage whose colour
    // operation is disabled.
    if (stage.alpha_op == kTopDisable) stage.alpha_arg1 = stage.alpha_arg2 = 0;
    return stage;
}

}  // namespace

// Dividing by 255 maps a full byte to exactly 1: 0x80FF0000 gives red 1, green 0, blue 0 and alpha
// 128/255, about 0.502.
void ColorToFloats(Color c, float out[4]) {
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

FixedFunctionKey FixedKeyOf(const DeviceState& state, const FvfLayout& layout,
                            const StageTextures& textures, const LightTable& lights) {
    const auto& rs = state.render;
    FixedFunctionKey key;
    key.pretransformed = layout.pretransformed;
    // Pre-transformed vertices are never lit, and the light count and material sources then stay
    // at their defaults.
    key.lighting = rs[kRsLighting] != 0 && !layout.pretransformed;
    if (key.lighting) {
        key.light_count = std::uint8_t(EnabledLights(lights));
        const bool colour_vertex = rs[kRsColorVertex] != 0;
        // Gives 0 for the material, 1 for the vertex's diffuse colour and 2 for its specular
        // colour. A vertex colour is chosen only if the layout has it (a negative entry means
        // absent); otherwise the material is used.
        auto source = [&](std::uint32_t s) -> std::uint8_t {
            if (!colour_vertex) return 0;
            if (s == 1 && layout.diffuse >= 0) return 1;
            if (s == 2 && layout.specular >= 0) return 2;
            return 0;
        };
        key.diffuse_source = source(rs[kRsDiffuseMaterialSource]);
        key.ambient_source = source(rs[kRsAmbientMaterialSource]);
        key.emissive_source = source(rs[kRsEmissiveMaterialSource]);
    }
    key.specular = rs[kRsSpecularEnable] != 0;
    key.flat = rs[kRsShadeMode] == kShadeFlat;
    key.clip_plane = !layout.pretransformed && (rs[kRsClipPlaneEnable] & 1) != 0;
    // Only the presence of a bias goes into the key; its amount is a uniform, so changing it needs
    // no new variant.
    key.depth_bias = rs[kRsDepthBias] != 0;
    const std::uint32_t func = rs[kRsAlphaFunc];
    // A disabled test and an out-of-range function both become "always", so they share the variant
    // of draws that pass every pixel.
    key.alpha_func = rs[kRsAlphaTestEnable] && func >= kCmpNever && func <= kCmpAlways
                         ? std::uint8_t(func)
                         : std::uint8_t(kCmpAlways);
    ChooseFog(state, layout.pretransformed, key);
    for (int s = 0; s < kFixedStages; ++s) {
        // The first disabled stage ends the chain, whatever later stages hold: with stage 0 active
        // and stage 1 disabled, stage_count is 1.
        if (state.stage[s][kTssColorOp] == kTopDisable) break;
        key.stages[s] = StageKey(state.stage[s], textures.kind[s]);
        key.stage_count = std::uint8_t(s + 1);
    }
    return key;
}

void FillFixedUniforms(const DeviceState& st, const LightTable& lights, const FixedFunctionKey& key,
                       std::uint32_t target_width, std::uint32_t target_height,
                       FixedUniformValues& v) {
    const auto& rs = st.render;
    v.target_size[0] = float(target_width);
    v.target_size[1] = float(target_height);
    // Clip space is 2 wide, so a pixel of an 800-wide viewport spans 2/800 and half of one is
    // 1/800. The viewport must not be empty.
    v.half_pixel[0] = 1.0f / float(st.viewport.width);
    v.half_pixel[1] = 1.0f / float(st.viewport.height);
    if (!key.pretransformed) {
        // Vectors are rows, so the transform applied first stands on the left. The second product
        // reuses the first.
        v.world_view = MatrixMultiply(st.world, st.view);
        v.world_view_proj = MatrixMultiply(v.world_view, st.projection);
    }
    if (key.lighting) {
        ColorOf(st.material.diffuse, v.mat_diffuse);
        ColorOf(st.material.ambient, v.mat_ambient);
        ColorOf(st.material.emissive, v.mat_emissive);
        ColorOf(st.material.specular, v.mat_specular);
        v.mat_power = st.material.power;
        ColorToFloats(rs[kRsAmbient], v.global_ambient);
        // Counts filled elements, not table indices, so disabled lights leave no gaps: lights
        // enabled at 0 and 5 fill elements 0 and 1, the second starting at float 4.
        int count = 0;
        for (const auto& [index, slot] : lights) {
            if (!slot.second || count == kFixedLights) continue;
            const Light& l = slot.first;
            ColorOf(l.diffuse, v.light_diffuse + count * 4);
            ColorOf(l.ambient, v.light_ambient + count * 4);
            ColorOf(l.specular, v.light_specular + count * 4);
            float* spot = v.light_spot + count * 4;
            float* towards = v.light_direction + count * 4;
            // No cosine is below -1, so with these values every direction lies inside the inner
            // cone. They also differ by 1, which keeps a ramp between them from dividing by zero.
            spot[0] = -2.0f, spot[1] = -3.0f, spot[2] = 1.0f, spot[3] = 0.0f;
            towards[0] = towards[1] = towards[2] = towards[3] = 0.0f;
            if (l.type == LightType::kSpot) {
                // A direction takes only the view's rotation and scale, not its translation. It is
                // made unit length so that its dot products compare with the cone cosines.
                const Vector3 d = Vec3Normalize(
                    Vec3TransformNormal({l.direction[0], l.direction[1], l.direction[2]}, st.view));
                towards[0] = d.x, towards[1] = d.y, towards[2] = d.z;
                // theta and phi are full cone angles in radians: a theta of pi/3 gives cos(pi/6),
                // about 0.866.
                spot[0] = std::cos(l.theta * 0.5f);
                spot[1] = std::cos(l.phi * 0.5f);
                spot[2] = l.falloff;
            }
            float* p = v.light_position + count * 4;
            if (l.type == LightType::kDirectional) {
                // Negated, because this vector points towards the light. The fourth component
                // tells the two cases apart: 0 for a direction, 1 for a position.
                const Vector3 dir = Vec3TransformNormal(
                    {-l.direction[0], -l.direction[1], -l.direction[2]}, st.view);
                p[0] = dir.x, p[1] = dir.y, p[2] = dir.z, p[3] = 0.0f;
            } else {
                const Vector3 pos =
                    Vec3TransformCoord({l.position[0], l.position[1], l.position[2]}, st.view);
                p[0] = pos.x, p[1] = pos.y, p[2] = pos.z, p[3] = 1.0f;
            }
            float* t = v.light_attenuation + count * 4;
            t[0] = l.attenuation0, t[1] = l.attenuation1, t[2] = l.attenuation2, t[3] = l.range;
            ++count;
        }
    }
    for (int s = 0; s < kFixedStages; ++s)
        std::memcpy(v.tex_matrix + s * 16, &st.texture_transform[s].m[0][0], 64);
    ColorToFloats(rs[kRsTextureFactor], v.tfactor);
    for (int s = 0; s < kFixedStages; ++s)
        ColorToFloats(st.stage[s][kTssConstant], v.stage_constant + s * 4);
    // Stays on the 0 to 255 scale, unlike the colours: a reference of 128 is sent as 128.0.
    v.alpha_ref = float(rs[kRsAlphaRef] & 0xFF);
    ColorToFloats(rs[kRsFogColor], v.fog_colour);
    v.fog[0] = FloatOf(rs[kRsFogStart]);
    v.fog[1] = FloatOf(rs[kRsFogEnd]);
    v.fog[2] = FloatOf(rs[kRsFogDensity]);
    if (key.clip_plane) {
        // A world-space plane p keeps x where x . p >= 0; with x = x_eye *
        // inverse(view), the eye-space plane is inverse(view) * p.
        Matrix inverse;
        const auto& p = st.clip_planes[0];
        if (MatrixInverse(&inverse, nullptr, st.view)) {
            // Each row of the inverse is dotted with the plane. If the view moves points by +5 in
            // z, the plane (0, 0, 1, 0) becomes (0, 0, 1, -5), which keeps eye-space z from 5 up.
            for (int j = 0; j < 4; ++j)
                v.clip_plane[j] = inverse.m[j][0] * p[0] + inverse.m[j][1] * p[1] +
                                  inverse.m[j][2] * p[2] + inverse.m[j][3] * p[3];
        } else {
            // A view without an inverse leaves the plane as given, so the uniform still holds
            // defined values.
            std::copy(p.begin(), p.end(), v.clip_plane);
        }
    }
    v.depth_bias = FloatOf(rs[kRsDepthBias]);
}

}  // namespace gpu
