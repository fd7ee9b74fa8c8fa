// Sources of the built-in shader programs that emulate the fixed-function
// stages on OpenGL 3.3 core, and the preamble given to effect programs. Each
// combination of the states that select the fixed-function work (texture
// stages, lighting, fog, alpha test) is its own program variant, written out
// with those states as constants, so that no pixel branches on them.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace gpu {

// How the fog factor of a fixed-function variant is found.
enum class FogKind : std::uint8_t {
    kNone,
    kExp,          // exp(-density * depth)
    kExp2,         // exp(-(density * depth)^2)
    kLinear,       // (end - depth) / (end - start)
    kVertexAlpha,  // the factor is the vertex's specular alpha (pre-transformed vertices)
};

// Where the fog depth comes from.
enum class FogDepth : std::uint8_t {
    kEyeZ,         // the eye-space z
    kEyeDistance,  // the eye-space distance (range fog)
    kW,            // 1 / rhw of a pre-transformed vertex
};

// The states that select a fixed-function variant, normalised so that states
// without effect on the result (the arguments of a disabled stage, the
// material sources with lighting off) do not split variants.
struct FixedFunctionKey {
    struct Stage {
        std::uint8_t texture = 0;  // 0 none, 1 plain, 2 cube
        std::uint8_t coord_index = 0;
        std::uint8_t coord_transform = 0;  // texture matrix on
        std::uint8_t color_op = 0, color_arg1 = 0, color_arg2 = 0;
        std::uint8_t alpha_op = 0, alpha_arg1 = 0, alpha_arg2 = 0;
        auto operator<=>(const Stage&) const = default;
    };
    std::uint8_t pretransformed = 0;
    std::uint8_t lighting = 0;
    std::uint8_t light_count = 0;  // 0 to 8
    // Material colour sources: 0 the material, 1 the vertex diffuse colour,
    // 2 the vertex specular colour.
    std::uint8_t diffuse_source = 0, ambient_source = 0, emissive_source = 0;
    std::uint8_t specular = 0;    // SPECULARENABLE: lit specular, or the vertex's added
    std::uint8_t flat = 0;        // SHADEMODE FLAT: the first vertex's colours
    std::uint8_t clip_plane = 0;  // user clip plane 0 (not for pre-transformed vertices)
    std::uint8_t depth_bias = 0;  // DEPTHBIAS set
    std::uint8_t alpha_func = 8;  // a comparison; 8 (always) when the test is off
    FogKind fog = FogKind::kNone;
    FogDepth fog_depth = FogDepth::kEyeZ;
    std::uint8_t stage_count = 0;  // stages before the first disabled one, at most 2
    Stage stages[2];
    auto operator<=>(const FixedFunctionKey&) const = default;
};

inline constexpr int kFixedStages = 2;
inline constexpr int kFixedLights = 8;
// Texture units of the fixed-function stages: plain textures on units 0 and
// 1, cube textures on units 8 and 9.
inline constexpr int kCubeUnitBase = 8;

std::string FixedVertexShader(const FixedFunctionKey& key);
std::string FixedFragmentShader(const FixedFunctionKey& key);

// Inserted after the "#version" line of an effect's vertex shader: declares
// the attribute locations and SolvenkClip(), which turns a Direct3D clip
// position into OpenGL's with Direct3D's pixel centres.
extern const char* const kEffectVertexPreamble;

// Attribute locations shared by both kinds of program.
enum AttributeLocation : unsigned {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribDiffuse = 2,
    kAttribSpecular = 3,
    kAttribTexCoord0 = 4,  // four sets: 4 to 7
    kAttribBlendWeight = 8,
    kAttribTangent = 9,  // effect programs only
    kAttribBinormal = 10,
};

}  // namespace gpu
