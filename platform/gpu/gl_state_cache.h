// A shadow of the OpenGL state the back end sets for its draws (raster
// states, viewport, sampler parameters, texture and sampler bindings, the
// program in use), so that a draw sends only what differs from the draw
// before. Work that sets GL state behind the cache's back calls Forget().
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

#include "platform/gpu/gl_shaders.h"
#include "platform/gpu/types.h"

namespace gpu {

struct DeviceState;

// The fixed raster states of a draw, in OpenGL's terms.
struct RasterState {
    GLboolean blend = GL_FALSE;
    std::array<GLenum, 4> blend_func{};  // source and destination colour, then alpha
    std::array<GLenum, 2> blend_equation{};
    std::array<float, 4> blend_colour{};
    GLboolean depth_test = GL_FALSE;
    GLenum depth_func = GL_LESS;
    GLboolean depth_mask = GL_FALSE;
    GLboolean stencil = GL_FALSE;
    struct StencilFace {
        GLenum func, fail, depth_fail, pass;
        bool operator==(const StencilFace&) const = default;
    };
    std::array<StencilFace, 2> stencil_faces{};  // front, back
    GLint stencil_ref = 0;
    GLuint stencil_mask = 0, stencil_write_mask = 0;
    GLboolean cull = GL_FALSE;
    GLenum cull_face = GL_BACK;
    GLboolean scissor = GL_FALSE;
    std::array<GLint, 4> scissor_box{};
    std::array<GLboolean, 4> colour_mask{};
    GLenum polygon_mode = GL_FILL;
    std::array<GLint, 4> viewport{};
    std::array<double, 2> depth_range{};
    GLboolean clip_distance0 = GL_FALSE;  // fixed-function user clip plane 0
    // Direct3D's flat shading takes the first vertex's colours.
    GLenum provoking_vertex = GL_FIRST_VERTEX_CONVENTION;
};

// The raster states the device's states ask for; `has_depth` tells whether a
// depth-stencil surface is bound; pre-transformed fixed-function draws cover
// the whole target (`target_width` x `target_height`).
RasterState RasterStateOf(const DeviceState& state, bool has_depth, bool whole_target,
                          std::uint32_t target_width, std::uint32_t target_height);

// Sampler parameters of one fixed-function stage, in OpenGL's terms.
struct SamplerParameters {
    std::array<GLenum, 3> wrap{};  // s, t, r
    GLenum min_filter = GL_NEAREST, mag_filter = GL_NEAREST;
    std::array<float, 4> border{};
    bool operator==(const SamplerParameters&) const = default;
};

SamplerParameters SamplerParametersOf(const std::array<std::uint32_t, kSamplerStateCount>& sampler);

class GlStateCache {
public:
    // Creates the stage samplers; the context must be current.
    void Init();
    void Destroy();

    void ApplyRaster(const RasterState& wanted);
    // Sets the stage's sampler parameters that changed and binds the sampler
    // to its plain and cube texture units.
    void ApplySampler(int stage, const SamplerParameters& wanted);
    void BindTexture(int unit, GLenum target, GLuint texture);
    void BindFramebuffer(GLuint framebuffer);
    void UseProgram(GLuint program);
    // An effect's textures past the device's eight samplers run without a
    // sampler object: their textures' own parameters filter them.
    void UnbindSampler(int unit);

    // Everything set since is unknown: the next Apply sends it all.
    void Forget();
    // Texture and sampler bindings and the active unit are unknown.
    void ForgetBindings() { bindings_known_ = false; }

private:
    static constexpr int kUnits = 16;
    void ActiveUnit(int unit);
    void KnowBindings();

    RasterState raster_{};
    // One sampler object per Direct3D sampler 0 to 7: the fixed stages use
    // the first two, effects one per texture they read.
    static constexpr int kSamplers = kCubeUnitBase;
    std::array<GLuint, kSamplers> samplers_{};
    std::array<SamplerParameters, kSamplers> sampler_params_{};
    std::array<bool, kSamplers> sampler_known_{};
    std::array<GLuint, kUnits> bound_sampler_{};
    std::array<GLuint, kUnits> bound_plain_{}, bound_cube_{};
    int active_unit_ = 0;
    GLuint program_ = 0;
    GLuint framebuffer_ = 0;
    bool framebuffer_known_ = false;
    bool bindings_known_ = false;
};

}  // namespace gpu
