// The OpenGL state shadow of the back end.
#include "platform/gpu/gl_state_cache.h"

#include <algorithm>
#include <limits>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_fixed_function.h"
#include "platform/gpu/gl_shaders.h"

namespace gpu {
namespace {

// Turns Direct3D render and sampler states into OpenGL values and sends those that differ from the
// last ones sent. RasterStateOf and SamplerParametersOf translate without touching OpenGL;
// ApplyRaster, ApplySampler and the bind methods compare the wanted values with the shadow, call
// OpenGL and record what went out. The shadow holds only while no other code changes these states,
// and after such a change Forget must run. Init creates the sampler objects, so it has to come
// before ApplySampler.
GLenum BlendFactor(std::uint32_t blend) {
    switch (blend) {
        case kBlendZero:
            return GL_ZERO;
        case kBlendOne:
            return GL_ONE;
        case kBlendSrcColor:
            return GL_SRC_COLOR;
        case kBlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDestAlpha:
            return GL_DST_ALPHA;
        case kBlendInvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case kBlendDestColor:
            return GL_DST_COLOR;
        case kBlendInvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case kBlendSrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        case kBlendBlendFactor:
            return GL_CONSTANT_COLOR;
        case kBlendInvBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ONE;
    }
}

GLenum BlendEquation(std::uint32_t op) {
    switch (op) {
        case kBlendOpSubtract:
            return GL_FUNC_SUBTRACT;
        case kBlendOpRevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case kBlendOpMin:
            return GL_MIN;
        case kBlendOpMax:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum CompareFunc(std::uint32_t cmp) {
    switch (cmp) {
        case kCmpNever:
            return GL_NEVER;
        case kCmpLess:
            return GL_LESS;
        case kCmpEqual:
            return GL_EQUAL;
        case kCmpLessEqual:
            return GL_LEQUAL;
        case kCmpGreater:
            return GL_GREATER;
        case kCmpNotEqual:
            return GL_NOTEQUAL;
        case kCmpGreaterEqual:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// OpenGL's plain GL_INCR and GL_DECR stop at the ends of the range, so they match the saturating
// operations; the wrapping ones need the _WRAP names.
GLenum StencilOperation(std::uint32_t op) {
    switch (op) {
        case kStencilOpZero:
            return GL_ZERO;
        case kStencilOpReplace:
            return GL_REPLACE;
        case kStencilOpIncrSat:
            return GL_INCR;
        case kStencilOpDecrSat:
            return GL_DECR;
        case kStencilOpInvert:
            return GL_INVERT;
        case kStencilOpIncr:
            return GL_INCR_WRAP;
        case kStencilOpDecr:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLenum Wrap(std::uint32_t address) {
    switch (address) {
        case kTAddressMirror:
            return GL_MIRRORED_REPEAT;
        case kTAddressClamp:
            return GL_CLAMP_TO_EDGE;
        case kTAddressBorder:
            return GL_CLAMP_TO_BORDER;
        case kTAddressMirrorOnce:
            return GL_MIRRORED_REPEAT;
        default:
            return GL_REPEAT;
    }
}

void Enable(GLenum capability, GLboolean on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// What is sent when nothing is known: no value equals it, so every group
// goes out.
RasterState UnknownRaster() {
    constexpr GLenum kNoEnum = 0xFFFFFFFFu;
    // Neither GL_TRUE nor GL_FALSE, so a wanted flag counts as a change whether it is on or off.
    constexpr GLboolean kNoFlag = 2;
    // NaN compares unequal even to itself, so any blend colour wanted differs from it; the depth
    // range below uses the same trick.
    const float no_float = std::numeric_limits<float>::quiet_NaN();
    RasterState r;
    r.blend = r.depth_test = r.depth_mask = r.stencil = r.cull = r.scissor = kNoFlag;
    r.blend_func.fill(kNoEnum);
    r.blend_equation.fill(kNoEnum);
    r.blend_colour.fill(no_float);
    r.depth_func = r.cull_face = r.polygon_mode = kNoEnum;
    r.stencil_faces.fill({kNoEnum, kNoEnum, kNoEnum, kNoEnum});
    r.stencil_ref = -1;
    r.stencil_mask = r.stencil_write_mask = kNoEnum;
    // RasterStateOf clamps width and height to 0 or more, so no box it makes can equal this one.
    r.scissor_box.fill(-1);
    r.colour_mask.fill(kNoFlag);
    r.viewport.fill(-1);
    r.depth_range.fill(std::numeric_limits<double>::quiet_NaN());
    r.clip_distance0 = kNoFlag;
    r.provoking_vertex = kNoEnum;
    return r;
}

}  // namespace

RasterState RasterStateOf(const DeviceState& st, bool has_depth, bool whole_target,
                          std::uint32_t target_width, std::uint32_t target_height) {
    const auto& rs = st.render;
    RasterState r;
    r.blend = rs[kRsAlphaBlendEnable] != 0;
    // With the separate switch off, alpha takes the colour's factors and operation, because the
    // OpenGL calls in ApplyRaster want both sets either way.
    const bool separate = rs[kRsSeparateAlphaBlendEnable] != 0;
    r.blend_func = {BlendFactor(rs[kRsSrcBlend]), BlendFactor(rs[kRsDestBlend]),
                    BlendFactor(separate ? rs[kRsSrcBlendAlpha] : rs[kRsSrcBlend]),
                    BlendFactor(separate ? rs[kRsDestBlendAlpha] : rs[kRsDestBlend])};
    r.blend_equation = {BlendEquation(rs[kRsBlendOp]),
                        BlendEquation(separate ? rs[kRsBlendOpAlpha] : rs[kRsBlendOp])};
    ColorToFloats(rs[kRsBlendFactor], r.blend_colour.data());
    // A target without a depth buffer has depth test, depth writes and stencil off, whatever the
    // render states ask.
    r.depth_test = has_depth && rs[kRsZEnable];
    r.depth_func = CompareFunc(rs[kRsZFunc]);
    r.depth_mask = has_depth && rs[kRsZWriteEnable];
    r.stencil = has_depth && rs[kRsStencilEnable];
    r.stencil_faces[0] = {CompareFunc(rs[kRsStencilFunc]), StencilOperation(rs[kRsStencilFail]),
                          StencilOperation(rs[kRsStencilZFail]),
                          StencilOperation(rs[kRsStencilPass])};
    // ApplyRaster sends face 0 for GL_FRONT and face 1 for GL_BACK. Direct3D's clockwise triangles
    // are the front ones here, so the counter-clockwise states go to face 1; with two-sided mode
    // off, both faces share one set.
    r.stencil_faces[1] = r.stencil_faces[0];
    if (rs[kRsTwoSidedStencilMode])
        r.stencil_faces[1] = {
            CompareFunc(rs[kRsCcwStencilFunc]), StencilOperation(rs[kRsCcwStencilFail]),
            StencilOperation(rs[kRsCcwStencilZFail]), StencilOperation(rs[kRsCcwStencilPass])};
    r.stencil_ref = GLint(rs[kRsStencilRef]);
    r.stencil_mask = rs[kRsStencilMask];
    r.stencil_write_mask = rs[kRsStencilWriteMask];
    r.cull = rs[kRsCullMode] == kCullCw || rs[kRsCullMode] == kCullCcw;
    // Clockwise triangles are OpenGL's front faces under the glFrontFace call in Init, so culling
    // clockwise means culling GL_FRONT. With culling off, GL_BACK is a filler that ApplyRaster
    // does not send.
    r.cull_face = rs[kRsCullMode] == kCullCw ? GL_FRONT : GL_BACK;
    r.scissor = rs[kRsScissorTestEnable] != 0;
    // The top edge serves as OpenGL's y without a flip, because rows are stored top first. An
    // inverted rectangle, say left 100 and right 40, gets width 0 and lets nothing through; a
    // width of -60 would make glScissor fail and leave the old box in force.
    r.scissor_box = {st.scissor.left, st.scissor.top,
                     std::max(0, st.scissor.right - st.scissor.left),
                     std::max(0, st.scissor.bottom - st.scissor.top)};
    const std::uint32_t cw = rs[kRsColorWriteEnable];
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha: a mask of 7 writes the colour and keeps
    // the target's alpha.
    r.colour_mask = {(cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0};
    r.polygon_mode = rs[kRsFillMode] == kFillWireframe ? GL_LINE
                     : rs[kRsFillMode] == kFillPoint   ? GL_POINT
                                                       : GL_FILL;
    // Ignores the device's viewport, its depth range included; the scissor and the other states
    // still come from the device.
    if (whole_target) {
        r.viewport = {0, 0, GLint(target_width), GLint(target_height)};
        r.depth_range = {0.0, 1.0};
    } else {
        r.viewport = {GLint(st.viewport.x), GLint(st.viewport.y), GLint(st.viewport.width),
                      GLint(st.viewport.height)};
        r.depth_range = {st.viewport.min_z, st.viewport.max_z};
    }
    return r;
}

SamplerParameters SamplerParametersOf(const std::array<std::uint32_t, kSamplerStateCount>& s) {
    SamplerParameters p;
    p.wrap = {Wrap(s[kSampAddressU]), Wrap(s[kSampAddressV]), Wrap(s[kSampAddressW])};
    // Filter values above linear count as linear too, since the sampler's basic choice is only
    // between nearest and linear.
    const bool mag_linear = s[kSampMagFilter] >= kTexFLinear;
    const bool min_linear = s[kSampMinFilter] >= kTexFLinear;
    // The two names without a mipmap part read only the base level, which suits a sampler with no
    // mip filter. With linear minification, a point mip filter turns this into
    // GL_LINEAR_MIPMAP_NEAREST: linear within a level, nearest between levels.
    p.min_filter = min_linear ? GL_LINEAR : GL_NEAREST;
    if (s[kSampMipFilter] == kTexFPoint)
        p.min_filter = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (s[kSampMipFilter] >= kTexFLinear)
        p.min_filter = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    p.mag_filter = mag_linear ? GL_LINEAR : GL_NEAREST;
    ColorToFloats(s[kSampBorderColor], p.border.data());
    return p;
}

void GlStateCache::Init() {
    glGenSamplers(GLsizei(samplers_.size()), samplers_.data());
    // Direct3D's clockwise triangles are OpenGL's counter-clockwise ones in
    // our top-first rows: the front face stays GL's own.
    glFrontFace(GL_CCW);
    Forget();
}

void GlStateCache::Destroy() {
    glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
    // OpenGL ignores zero names on deletion, so a second Destroy deletes nothing.
    samplers_ = {};
}

// Texture and sampler bindings are only flagged here; KnowBindings resets their tables at the next
// use. The framebuffer needs a flag of its own because 0 names a real framebuffer, while for
// programs a 0 is enough to make the next real program differ.
void GlStateCache::Forget() {
    raster_ = UnknownRaster();
    sampler_known_ = {};
    bindings_known_ = false;
    program_ = 0;
    framebuffer_known_ = false;
}

// Each group of states is sent when it differs from what was sent last; the
// settings of a switched-off group are left as they are until it is on.
void GlStateCache::ApplyRaster(const RasterState& w) {
    RasterState& a = raster_;
    if (w.blend != a.blend) Enable(GL_BLEND, a.blend = w.blend);
    // While blending is off, the shadow keeps the values last sent, not the ones wanted. Recording
    // a wanted factor without sending it would hide the change, and switching blending on later
    // would find nothing to do.
    if (w.blend) {
        if (w.blend_func != a.blend_func) {
            a.blend_func = w.blend_func;
            glBlendFuncSeparate(w.blend_func[0], w.blend_func[1], w.blend_func[2], w.blend_func[3]);
        }
        if (w.blend_equation != a.blend_equation) {
            a.blend_equation = w.blend_equation;
            glBlendEquationSeparate(w.blend_equation[0], w.blend_equation[1]);
        }
        if (w.blend_colour != a.blend_colour) {
            a.blend_colour = w.blend_colour;
            glBlendColor(w.blend_colour[0], w.blend_colour[1], w.blend_colour[2],
                         w.blend_colour[3]);
        }
    }
    if (w.depth_test != a.depth_test) Enable(GL_DEPTH_TEST, a.depth_test = w.depth_test);
    if (w.depth_test && w.depth_func != a.depth_func) glDepthFunc(a.depth_func = w.depth_func);
    // Sent even with the depth test off, because this mask also governs what glClear does to the
    // depth buffer.
    if (w.depth_mask != a.depth_mask) glDepthMask(a.depth_mask = w.depth_mask);
    if (w.stencil != a.stencil) Enable(GL_STENCIL_TEST, a.stencil = w.stencil);
    if (w.stencil) {
        // glStencilFuncSeparate takes function, reference and mask together, so a change to one of
        // them sends all of them again for both faces.
        if (w.stencil_faces != a.stencil_faces || w.stencil_ref != a.stencil_ref ||
            w.stencil_mask != a.stencil_mask) {
            a.stencil_faces = w.stencil_faces;
            a.stencil_ref = w.stencil_ref;
            a.stencil_mask = w.stencil_mask;
            const GLenum faces[2] = {GL_FRONT, GL_BACK};
            for (int i = 0; i < 2; ++i) {
                const RasterState::StencilFace& f = w.stencil_faces[i];
                glStencilFuncSeparate(faces[i], f.func, w.stencil_ref, w.stencil_mask);
                glStencilOpSeparate(faces[i], f.fail, f.depth_fail, f.pass);
            }
        }
        if (w.stencil_write_mask != a.stencil_write_mask)
            glStencilMask(a.stencil_write_mask = w.stencil_write_mask);
    }
    if (w.cull != a.cull) Enable(GL_CULL_FACE, a.cull = w.cull);
    if (w.cull && w.cull_face != a.cull_face) glCullFace(a.cull_face = w.cull_face);
    if (w.scissor != a.scissor) Enable(GL_SCISSOR_TEST, a.scissor = w.scissor);
    if (w.scissor && w.scissor_box != a.scissor_box) {
        a.scissor_box = w.scissor_box;
        glScissor(w.scissor_box[0], w.scissor_box[1], w.scissor_box[2], w.scissor_box[3]);
    }
    if (w.colour_mask != a.colour_mask) {
        a.colour_mask = w.colour_mask;
        glColorMask(w.colour_mask[0], w.colour_mask[1], w.colour_mask[2], w.colour_mask[3]);
    }
    if (w.polygon_mode != a.polygon_mode)
        glPolygonMode(GL_FRONT_AND_BACK, a.polygon_mode = w.polygon_mode);
    if (w.viewport != a.viewport) {
        a.viewport = w.viewport;
        glViewport(w.viewport[0], w.viewport[1], w.viewport[2], w.viewport[3]);
    }
    if (w.depth_range != a.depth_range) {
        a.depth_range = w.depth_range;
        glDepthRange(w.depth_range[0], w.depth_range[1]);
    }
    // The gl_ClipDistance[0] written by clip-plane variants has no effect until this is enabled.
    if (w.clip_distance0 != a.clip_distance0)
        Enable(GL_CLIP_DISTANCE0, a.clip_distance0 = w.clip_distance0);
    // Picks the vertex whose colours a `flat` output carries over the whole primitive.
    if (w.provoking_vertex != a.provoking_vertex)
        glProvokingVertex(a.provoking_vertex = w.provoking_vertex);
}

// Sends the changed parameters of the stage's sampler object, which needs no binding for that,
// then binds it to the stage's two units. `stage` must index samplers_, and kCubeUnitBase + stage
// must index bound_sampler_.
void GlStateCache::ApplySampler(int stage, const SamplerParameters& w) {
    const GLuint sampler = samplers_[std::size_t(stage)];
    SamplerParameters& a = sampler_params_[std::size_t(stage)];
    // Read before the flag is set: until the first send the stored parameters say nothing about
    // the object, so each comparison below is bypassed.
    const bool known = sampler_known_[std::size_t(stage)];
    sampler_known_[std::size_t(stage)] = true;
    const GLenum wrap_names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    for (int i = 0; i < 3; ++i)
        if (!known || w.wrap[i] != a.wrap[i])
            glSamplerParameteri(sampler, wrap_names[i], GLint(a.wrap[i] = w.wrap[i]));
    if (!known || w.min_filter != a.min_filter)
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(a.min_filter = w.min_filter));
    if (!known || w.mag_filter != a.mag_filter)
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(a.mag_filter = w.mag_filter));
    if (!known || w.border != a.border) {
        a.border = w.border;
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, w.border.data());
    }
    KnowBindings();
    // Stage 1 uses unit 1 for plain textures and unit 9 for cube ones; both get the same sampler,
    // so either kind is filtered alike.
    for (int unit : {stage, kCubeUnitBase + stage}) {
        if (bound_sampler_[std::size_t(unit)] == sampler) continue;
        glBindSampler(GLuint(unit), sampler);
        bound_sampler_[std::size_t(unit)] = sampler;
    }
}

void GlStateCache::KnowBindings() {
    if (bindings_known_) return;
    // Nothing is known of any unit: bind from scratch from here on.
    bound_plain_.fill(~0u);
    // A 0 here would mean that nothing is bound, so unknown needs another value; with ~0u a wanted
    // 0 still goes out.
    bound_cube_.fill(~0u);
    bound_sampler_.fill(~0u);
    active_unit_ = -1;
    bindings_known_ = true;
}

// With sampler 0 bound, the unit filters by the texture's own parameters instead of a sampler
// object's.
void GlStateCache::UnbindSampler(int unit) {
    KnowBindings();
    if (bound_sampler_[std::size_t(unit)] == 0) return;
    glBindSampler(GLuint(unit), 0);
    bound_sampler_[std::size_t(unit)] = 0;
}

// After a Forget, active_unit_ is out of date until KnowBindings has run, which is why BindTexture
// calls that first.
void GlStateCache::ActiveUnit(int unit) {
    if (active_unit_ == unit) return;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    active_unit_ = unit;
}

void GlStateCache::BindTexture(int unit, GLenum target, GLuint texture) {
    KnowBindings();
    // A unit holds a separate binding for each target, so a cube texture does not displace a plain
    // one. Targets other than GL_TEXTURE_CUBE_MAP share the plain slot.
    GLuint& bound = target == GL_TEXTURE_CUBE_MAP ? bound_cube_[std::size_t(unit)]
                                                  : bound_plain_[std::size_t(unit)];
    // A texture already bound leaves the active unit where it was, so a caller must not count on
    // `unit` being active afterwards.
    if (bound == texture) return;
    ActiveUnit(unit);
    glBindTexture(target, texture);
    bound = texture;
}

// A program made after a Forget may reuse a deleted program's name; it is
// either made through CompileProgram, which forgets, or put in use when it
// is linked, so a name that matches is the one in use.
void GlStateCache::UseProgram(GLuint program) {
    if (program == program_) return;
    glUseProgram(program);
    program_ = program;
}

// GL_FRAMEBUFFER sets both the draw and the read binding, so one shadow value covers the two.
void GlStateCache::BindFramebuffer(GLuint framebuffer) {
    if (framebuffer_known_ && framebuffer == framebuffer_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebuffer_ = framebuffer;
    framebuffer_known_ = true;
}

}  // namespace gpu
