// The OpenGL 3.3 core back end (libepoxy over Mesa or a driver), with an SDL
// window and context; without a display it runs through SDL's offscreen
// driver and EGL. Surfaces are kept top row first in GL memory, so that GL
// window coordinates equal Direct3D screen coordinates plus half a pixel.
// Not emulated: fog, multisampling, depth bias, point sprites, clip planes and
// specular lighting; float formats are held with 8 bits per channel.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/format.h"
#include "platform/gpu/fvf.h"
#include "platform/gpu/gl_shaders.h"
#include "platform/win/window_display.h"

namespace gpu {
namespace {

class GlBackend;

// A GL texture (of a texture, a render target, a plain surface or the back
// buffer) or a renderbuffer (depth-stencil surfaces).
class GlObject : public NativeObject {
public:
    GlObject(GlBackend* backend, GLuint texture, GLuint renderbuffer, std::uint64_t bytes);
    ~GlObject() override;
    GLuint texture = 0;
    GLuint renderbuffer = 0;
    std::uint64_t bytes = 0;

private:
    GlBackend* backend_;
};

class GlProgram : public NativeProgram {
public:
    explicit GlProgram(GLuint name) : name(name) {}
    ~GlProgram() override { glDeleteProgram(name); }
    GLuint name;
};

GLuint CompileShader(GLenum kind, const std::string& source, std::string* log) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string text_log(std::max(length, 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text_log.data());
        if (log) *log = text_log.c_str();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(const std::string& vertex, const std::string& fragment, std::string* log) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, log);
    if (!vs) return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, log);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string text_log(std::max(length, 1), '\0');
        glGetProgramInfoLog(program, length, nullptr, text_log.data());
        if (log) *log = text_log.c_str();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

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

GLenum Primitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::kPointList:
            return GL_POINTS;
        case PrimitiveType::kLineList:
            return GL_LINES;
        case PrimitiveType::kLineStrip:
            return GL_LINE_STRIP;
        case PrimitiveType::kTriangleList:
            return GL_TRIANGLES;
        case PrimitiveType::kTriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::kTriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

GLenum FaceTarget(std::uint32_t face) {
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
}

void ColorOf(Color c, float out[4]) {
    out[0] = float((c >> 16) & 255) / 255.0f;
    out[1] = float((c >> 8) & 255) / 255.0f;
    out[2] = float(c & 255) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

struct FixedUniforms {
    GLint pretransformed, target_size, half_pixel, world_view_proj, world_view, lighting;
    GLint mat_diffuse, mat_ambient, mat_emissive, global_ambient;
    GLint diffuse_source, ambient_source, emissive_source;
    GLint light_count, light_diffuse, light_ambient, light_position, light_attenuation;
    GLint tex_index, tex_transform, tex_matrix;
    GLint tex, cube, tex_kind, color_op, color_arg1, color_arg2, alpha_op, alpha_arg1, alpha_arg2;
    GLint tfactor, specular_enable, alpha_func, alpha_ref;
};

class GlBackend : public Backend {
public:
    GlBackend() = default;
    ~GlBackend() override;
    bool Init(std::string* why);

    const AdapterInfo& adapter() const override { return adapter_; }
    Hresult Open(Device& device, const PresentParameters& params) override;
    Hresult Reset(Device& device, const PresentParameters& params) override;
    Hresult Present(Device& device) override;
    Hresult CreateTexture(BaseTexture& texture) override;
    Hresult CreateSurface(Surface& surface) override;
    void Upload(Surface& surface) override;
    void Download(Surface& surface) override;
    std::uint32_t AvailableTextureMem() const override;
    Hresult Clear(Device& device, std::uint32_t count, const Rect* rects, std::uint32_t flags,
                  Color color, float z, std::uint32_t stencil) override;
    Hresult Draw(Device& device, const DrawCall& call) override;
    Hresult CompileProgram(const std::string& vertex, const std::string& fragment,
                           std::unique_ptr<NativeProgram>* program, std::string* log) override;

    void Forget(GLuint texture, GLuint renderbuffer, std::uint64_t bytes);

private:
    void MakeCurrent(Device* device);
    Hresult MakeImplicit(Device& device, const PresentParameters& params);
    // Binds a framebuffer drawing into the surface (and depth surface).
    bool BindTarget(Surface* colour, Surface* depth);
    GLuint TextureOf(Surface& surface, GLenum* target, GLint* level) const;
    void EnsureUploaded(BaseTexture* texture);
    void ApplyStates(const DeviceState& state, bool has_depth);
    void SetFixedUniforms(Device& device, const FvfLayout& layout, const Surface& target);
    void SetEffectUniforms(const DeviceState& state, GLuint program);
    // Copies the vertices into the ring; returns the first vertex's index.
    GLint BindVertices(const DrawCall& call, const FvfLayout& layout);
    // Forgets what the last draw set, after other GL work changed it.
    void Invalidate() { state_valid_ = false; }

    AdapterInfo adapter_;
    SDL_Window* own_window_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint fixed_program_ = 0;
    FixedUniforms u_{};
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    GLuint samplers_[16] = {};
    // Framebuffers by (colour texture, level, face target, depth renderbuffer).
    std::map<std::tuple<GLuint, GLint, GLenum, GLuint>, GLuint> framebuffers_;
    std::uint64_t used_ = 0;
    std::uint64_t video_memory_ = 512ull << 20;
    static constexpr std::size_t kRingBytes = 4u << 20;
    std::size_t ring_size_ = 0, ring_offset_ = 0;
    std::uint32_t layout_fvf_ = ~0u, layout_stride_ = 0;
    // The states and uniforms of the last fixed-function draw, so that a run
    // of draws in one state sets them once.
    bool state_valid_ = false;
    DeviceState last_state_;
    std::uint32_t last_fvf_ = 0;
};

GlObject::GlObject(GlBackend* backend, GLuint texture, GLuint renderbuffer, std::uint64_t bytes)
    : texture(texture), renderbuffer(renderbuffer), bytes(bytes), backend_(backend) {}

GlObject::~GlObject() {
    backend_->Forget(texture, renderbuffer, bytes);
}

GlBackend::~GlBackend() {
    if (context_) {
        for (auto& [key, fbo] : framebuffers_) glDeleteFramebuffers(1, &fbo);
        glDeleteSamplers(16, samplers_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ebo_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteProgram(fixed_program_);
        SDL_GL_DeleteContext(context_);
    }
    if (own_window_) SDL_DestroyWindow(own_window_);
}

// SDL's video and the OpenGL library are started once and kept for the
// process: unloading the driver strands what it allocated.
bool StartVideoOnce(std::string* why) {
    static const std::string failure = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return std::string("SDL video: ") + SDL_GetError();
        if (SDL_GL_LoadLibrary(nullptr) != 0)
            return std::string("OpenGL library: ") + SDL_GetError();
        return std::string();
    }();
    *why = failure;
    return failure.empty();
}

bool GlBackend::Init(std::string* why) {
    if (!StartVideoOnce(why)) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    own_window_ = SDL_CreateWindow("solvenk", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64,
                                   64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!own_window_) {
        *why = std::string("window: ") + SDL_GetError();
        return false;
    }
    window_ = own_window_;
    context_ = SDL_GL_CreateContext(own_window_);
    if (!context_) {
        *why = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    std::string log;
    fixed_program_ = LinkProgram(kFixedVertexShader, kFixedFragmentShader, &log);
    if (!fixed_program_) {
        *why = "built-in shaders: " + log;
        return false;
    }
    const GLuint p = fixed_program_;
    auto loc = [p](const char* name) { return glGetUniformLocation(p, name); };
    u_ = {loc("u_pretransformed"),
          loc("u_target_size"),
          loc("u_half_pixel"),
          loc("u_world_view_proj"),
          loc("u_world_view"),
          loc("u_lighting"),
          loc("u_mat_diffuse"),
          loc("u_mat_ambient"),
          loc("u_mat_emissive"),
          loc("u_global_ambient"),
          loc("u_diffuse_source"),
          loc("u_ambient_source"),
          loc("u_emissive_source"),
          loc("u_light_count"),
          loc("u_light_diffuse"),
          loc("u_light_ambient"),
          loc("u_light_position"),
          loc("u_light_attenuation"),
          loc("u_tex_index"),
          loc("u_tex_transform"),
          loc("u_tex_matrix"),
          loc("u_tex"),
          loc("u_cube"),
          loc("u_tex_kind"),
          loc("u_color_op"),
          loc("u_color_arg1"),
          loc("u_color_arg2"),
          loc("u_alpha_op"),
          loc("u_alpha_arg1"),
          loc("u_alpha_arg2"),
          loc("u_tfactor"),
          loc("u_specular_enable"),
          loc("u_alpha_func"),
          loc("u_alpha_ref")};
    glUseProgram(p);
    const GLint units[2] = {0, 1}, cube_units[2] = {8, 9};
    glUniform1iv(u_.tex, 2, units);
    glUniform1iv(u_.cube, 2, cube_units);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    glGenSamplers(16, samplers_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    GLint max_size = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    AdapterIdentifier& id = adapter_.identifier;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::snprintf(id.description, sizeof id.description, "%s", renderer ? renderer : "OpenGL");
    std::snprintf(id.driver, sizeof id.driver, "OpenGL %s", version ? version : "");
    std::snprintf(id.device_name, sizeof id.device_name, "\\\\.\\DISPLAY1");
    id.driver_version = std::uint64_t(3) << 48 | std::uint64_t(3) << 32;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0) {
        adapter_.desktop = {std::uint32_t(desktop.w), std::uint32_t(desktop.h),
                            std::uint32_t(desktop.refresh_rate), kFmtX8R8G8B8};
    } else {
        adapter_.desktop = {1280, 720, 60, kFmtX8R8G8B8};
    }
    const int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            adapter_.modes.push_back({std::uint32_t(mode.w), std::uint32_t(mode.h),
                                      std::uint32_t(mode.refresh_rate), kFmtX8R8G8B8});
    }
    if (adapter_.modes.empty()) adapter_.modes.push_back(adapter_.desktop);
    FillCommonAdapter(adapter_);
    adapter_.caps.max_texture_width = adapter_.caps.max_texture_height = std::uint32_t(max_size);
    adapter_.caps.num_simultaneous_rts = 1;
    if (win::ColourCursorsAvailable()) adapter_.caps.cursor_caps |= kCursorCapsColor;
    return true;
}

void GlBackend::MakeCurrent(Device* device) {
    SDL_Window* wanted = device ? own_window_ : window_;
    if (device && device->present_parameters().device_window)
        wanted = static_cast<SDL_Window*>(device->present_parameters().device_window);
    if (wanted != window_ || SDL_GL_GetCurrentContext() != context_) {
        SDL_GL_MakeCurrent(wanted, context_);
        window_ = wanted;
    }
}

void GlBackend::Forget(GLuint texture, GLuint renderbuffer, std::uint64_t bytes) {
    SDL_GL_MakeCurrent(window_, context_);
    Invalidate();
    for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
        const bool uses = (texture && std::get<0>(it->first) == texture) ||
                          (renderbuffer && std::get<3>(it->first) == renderbuffer);
        if (uses) {
            glDeleteFramebuffers(1, &it->second);
            it = framebuffers_.erase(it);
        } else {
            ++it;
        }
    }
    if (texture) glDeleteTextures(1, &texture);
    if (renderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
    used_ -= std::min(used_, bytes);
}

Hresult GlBackend::MakeImplicit(Device& device, const PresentParameters& params) {
    MakeCurrent(&device);
    if (own_window_ == window_)
        SDL_SetWindowSize(own_window_, int(params.back_buffer_width),
                          int(params.back_buffer_height));
    if (Hresult hr = CreateSurface(*device.back_buffer()); Failed(hr)) return hr;
    if (device.auto_depth_stencil()) return CreateSurface(*device.auto_depth_stencil());
    return kOk;
}

Hresult GlBackend::Open(Device& device, const PresentParameters& params) {
    return MakeImplicit(device, params);
}

Hresult GlBackend::Reset(Device& device, const PresentParameters& params) {
    return MakeImplicit(device, params);
}

Hresult GlBackend::Present(Device& device) {
    MakeCurrent(&device);
    Invalidate();
    Surface* back = device.back_buffer();
    if (back->cpu_dirty) Upload(*back);
    if (!BindTarget(back, nullptr)) return kErrInvalidCall;
    const auto w = GLint(back->desc().width), h = GLint(back->desc().height);
    int window_w = w, window_h = h;
    SDL_GL_GetDrawableSize(window_, &window_w, &window_h);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    // Our rows run top first; the window's run bottom first.
    glBlitFramebuffer(0, 0, w, h, 0, window_h, window_w, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    return kOk;
}

Hresult GlBackend::CreateTexture(BaseTexture& texture) {
    MakeCurrent(texture.GetDevice());
    Invalidate();
    if (texture.GetPool() == Pool::kSystemMem || texture.GetPool() == Pool::kScratch) return kOk;
    std::uint64_t bytes = 0;
    for (Surface* s : texture.surfaces())
        bytes += std::uint64_t(s->desc().width) * s->desc().height * 4;
    if (texture.GetPool() == Pool::kDefault && used_ + bytes > video_memory_)
        return kErrOutOfVideoMemory;
    const bool cube = texture.GetType() == ResourceType::kCubeTexture;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    for (Surface* s : texture.surfaces()) {
        const GLenum face = cube ? FaceTarget(s->face()) : GL_TEXTURE_2D;
        glTexImage2D(face, GLint(s->level()), GL_RGBA8, GLsizei(s->desc().width),
                     GLsizei(s->desc().height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        s->cpu_dirty = true;
    }
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(texture.GetLevelCount()) - 1);
    used_ += bytes;
    texture.set_native(std::make_unique<GlObject>(this, name, 0, bytes));
    return kOk;
}

Hresult GlBackend::CreateSurface(Surface& surface) {
    MakeCurrent(surface.GetDevice());
    Invalidate();
    const SurfaceDesc& d = surface.desc();
    if (d.pool == Pool::kSystemMem || d.pool == Pool::kScratch) return kOk;
    const std::uint64_t bytes = std::uint64_t(d.width) * d.height * 4;
    if (used_ + bytes > video_memory_) return kErrOutOfVideoMemory;
    const FormatInfo* info = FindFormat(d.format);
    if (info && info->depth) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(d.width),
                              GLsizei(d.height));
        used_ += bytes;
        surface.set_native(std::make_unique<GlObject>(this, 0, rb, bytes));
        return kOk;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(d.width), GLsizei(d.height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    used_ += bytes;
    surface.set_native(std::make_unique<GlObject>(this, name, 0, bytes));
    surface.cpu_dirty = true;
    return kOk;
}

GLuint GlBackend::TextureOf(Surface& surface, GLenum* target, GLint* level) const {
    *level = 0;
    *target = GL_TEXTURE_2D;
    if (BaseTexture* container = surface.container()) {
        auto* object = static_cast<GlObject*>(container->native());
        if (!object) return 0;
        *level = GLint(surface.level());
        if (container->GetType() == ResourceType::kCubeTexture)
            *target = FaceTarget(surface.face());
        return object->texture;
    }
    auto* object = static_cast<GlObject*>(surface.native());
    return object ? object->texture : 0;
}

void GlBackend::Upload(Surface& surface) {
    Invalidate();
    GLenum target;
    GLint level;
    const GLuint name = TextureOf(surface, &target, &level);
    surface.cpu_dirty = false;
    if (!name) return;
    MakeCurrent(surface.GetDevice());
    const SurfaceDesc& d = surface.desc();
    const auto argb =
        ReadArgb(d.format, surface.pixels().data(), surface.pitch(), d.width, d.height);
    const GLenum bind = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    glBindTexture(bind, name);
    glTexSubImage2D(target, level, 0, 0, GLsizei(d.width), GLsizei(d.height), GL_BGRA,
                    GL_UNSIGNED_BYTE, argb.data());
}

void GlBackend::Download(Surface& surface) {
    Invalidate();
    MakeCurrent(surface.GetDevice());
    if (!BindTarget(&surface, nullptr)) return;
    const SurfaceDesc& d = surface.desc();
    std::vector<std::uint32_t> argb(std::size_t(d.width) * d.height);
    glReadPixels(0, 0, GLsizei(d.width), GLsizei(d.height), GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    WriteArgb(d.format, argb.data(), d.width, d.height, surface.pixels().data(), surface.pitch());
}

std::uint32_t GlBackend::AvailableTextureMem() const {
    return std::uint32_t(
        std::min<std::uint64_t>(video_memory_ - std::min(used_, video_memory_), 0xFFFFFFFFu));
}

bool GlBackend::BindTarget(Surface* colour, Surface* depth) {
    GLenum target;
    GLint level;
    const GLuint texture = colour ? TextureOf(*colour, &target, &level) : 0;
    if (!texture) return false;
    GLuint rb = 0;
    if (depth) {
        if (auto* object = static_cast<GlObject*>(depth->native())) rb = object->renderbuffer;
    }
    const auto key = std::make_tuple(texture, level, target, rb);
    auto it = framebuffers_.find(key);
    if (it == framebuffers_.end()) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
        if (rb)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      rb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &fbo);
            return false;
        }
        it = framebuffers_.emplace(key, fbo).first;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, it->second);
    return true;
}

Hresult GlBackend::Clear(Device& device, std::uint32_t count, const Rect* rects,
                         std::uint32_t flags, Color color, float z, std::uint32_t stencil) {
    MakeCurrent(&device);
    Invalidate();
    const DeviceState& st = device.state();
    Surface* target = st.render_targets[0];
    if (target->cpu_dirty) Upload(*target);
    if (!BindTarget(target, st.depth_stencil)) return kErrInvalidCall;
    const Rect area = ClearArea(st);
    float c[4];
    ColorOf(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(z);
    glClearStencil(GLint(stencil));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    GLbitfield mask = 0;
    if (flags & kClearTarget) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & kClearZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & kClearStencil) mask |= GL_STENCIL_BUFFER_BIT;
    glEnable(GL_SCISSOR_TEST);
    const std::uint32_t n = count == 0 ? 1 : count;
    for (std::uint32_t i = 0; i < n; ++i) {
        Rect r = area;
        if (count) {
            r.left = std::max(r.left, rects[i].left);
            r.top = std::max(r.top, rects[i].top);
            r.right = std::min(r.right, rects[i].right);
            r.bottom = std::min(r.bottom, rects[i].bottom);
        }
        if (r.left >= r.right || r.top >= r.bottom) continue;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(mask);
    }
    if (flags & kClearTarget) target->gpu_dirty = true;
    return kOk;
}

void GlBackend::EnsureUploaded(BaseTexture* texture) {
    for (Surface* s : texture->surfaces())
        if (s->cpu_dirty) Upload(*s);
}

void GlBackend::ApplyStates(const DeviceState& st, bool has_depth) {
    const auto& rs = st.render;
    if (rs[kRsAlphaBlendEnable]) {
        glEnable(GL_BLEND);
        const bool separate = rs[kRsSeparateAlphaBlendEnable] != 0;
        glBlendFuncSeparate(BlendFactor(rs[kRsSrcBlend]), BlendFactor(rs[kRsDestBlend]),
                            BlendFactor(separate ? rs[kRsSrcBlendAlpha] : rs[kRsSrcBlend]),
                            BlendFactor(separate ? rs[kRsDestBlendAlpha] : rs[kRsDestBlend]));
        glBlendEquationSeparate(BlendEquation(rs[kRsBlendOp]),
                                BlendEquation(separate ? rs[kRsBlendOpAlpha] : rs[kRsBlendOp]));
        float f[4];
        ColorOf(rs[kRsBlendFactor], f);
        glBlendColor(f[0], f[1], f[2], f[3]);
    } else {
        glDisable(GL_BLEND);
    }
    if (has_depth && rs[kRsZEnable]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[kRsZFunc]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(has_depth && rs[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
    if (has_depth && rs[kRsStencilEnable]) {
        glEnable(GL_STENCIL_TEST);
        const GLint ref = GLint(rs[kRsStencilRef]);
        const GLuint mask = rs[kRsStencilMask];
        glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[kRsStencilFunc]), ref, mask);
        glStencilOpSeparate(GL_FRONT, StencilOperation(rs[kRsStencilFail]),
                            StencilOperation(rs[kRsStencilZFail]),
                            StencilOperation(rs[kRsStencilPass]));
        const bool two = rs[kRsTwoSidedStencilMode] != 0;
        glStencilFuncSeparate(
            GL_BACK, CompareFunc(two ? rs[kRsCcwStencilFunc] : rs[kRsStencilFunc]), ref, mask);
        glStencilOpSeparate(GL_BACK,
                            StencilOperation(two ? rs[kRsCcwStencilFail] : rs[kRsStencilFail]),
                            StencilOperation(two ? rs[kRsCcwStencilZFail] : rs[kRsStencilZFail]),
                            StencilOperation(two ? rs[kRsCcwStencilPass] : rs[kRsStencilPass]));
        glStencilMask(rs[kRsStencilWriteMask]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Direct3D's clockwise triangles are OpenGL's counter-clockwise ones in
    // our top-first rows.
    glFrontFace(GL_CCW);
    if (rs[kRsCullMode] == kCullCw) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
    } else if (rs[kRsCullMode] == kCullCcw) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (rs[kRsScissorTestEnable]) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(st.scissor.left, st.scissor.top, std::max(0, st.scissor.right - st.scissor.left),
                  std::max(0, st.scissor.bottom - st.scissor.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    const std::uint32_t cw = rs[kRsColorWriteEnable];
    glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0);
    glPolygonMode(GL_FRONT_AND_BACK, rs[kRsFillMode] == kFillWireframe ? GL_LINE
                                     : rs[kRsFillMode] == kFillPoint   ? GL_POINT
                                                                       : GL_FILL);
    // Samplers of the bound textures.
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto& s = st.sampler[i];
        const GLuint sampler = samplers_[i];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(Wrap(s[kSampAddressU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(Wrap(s[kSampAddressV])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(Wrap(s[kSampAddressW])));
        const bool mag_linear = s[kSampMagFilter] >= kTexFLinear;
        const bool min_linear = s[kSampMinFilter] >= kTexFLinear;
        GLenum min = min_linear ? GL_LINEAR : GL_NEAREST;
        if (s[kSampMipFilter] == kTexFPoint)
            min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (s[kSampMipFilter] >= kTexFLinear)
            min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(min));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
        float border[4];
        ColorOf(s[kSampBorderColor], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        glBindSampler(i, sampler);
        glBindSampler(8 + i, sampler);
    }
}

void GlBackend::SetFixedUniforms(Device& device, const FvfLayout& layout, const Surface& target) {
    const DeviceState& st = device.state();
    const auto& rs = st.render;
    glUniform1i(u_.pretransformed, layout.pretransformed ? 1 : 0);
    glUniform2f(u_.target_size, float(target.desc().width), float(target.desc().height));
    glUniform2f(u_.half_pixel, 1.0f / float(st.viewport.width), 1.0f / float(st.viewport.height));
    const Matrix world_view = MatrixMultiply(st.world, st.view);
    const Matrix wvp = MatrixMultiply(world_view, st.projection);
    glUniformMatrix4fv(u_.world_view_proj, 1, GL_FALSE, &wvp.m[0][0]);
    glUniformMatrix4fv(u_.world_view, 1, GL_FALSE, &world_view.m[0][0]);
    const bool lighting = rs[kRsLighting] != 0 && !layout.pretransformed;
    glUniform1i(u_.lighting, lighting ? 1 : 0);
    if (lighting) {
        const Material& m = st.material;
        glUniform4f(u_.mat_diffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a);
        glUniform4f(u_.mat_ambient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
        glUniform4f(u_.mat_emissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
        float ambient[4];
        ColorOf(rs[kRsAmbient], ambient);
        glUniform4fv(u_.global_ambient, 1, ambient);
        const bool colour_vertex = rs[kRsColorVertex] != 0;
        auto source = [&](std::uint32_t s) {
            if (!colour_vertex) return 0;
            if (s == 1 && layout.diffuse >= 0) return 1;
            if (s == 2 && layout.specular >= 0) return 2;
            return 0;
        };
        glUniform1i(u_.diffuse_source, source(rs[kRsDiffuseMaterialSource]));
        glUniform1i(u_.ambient_source, source(rs[kRsAmbientMaterialSource]));
        glUniform1i(u_.emissive_source, source(rs[kRsEmissiveMaterialSource]));
        float diffuse[32] = {}, amb[32] = {}, position[32] = {}, attenuation[32] = {};
        int count = 0;
        for (const auto& [index, slot] : device.lights()) {
            if (!slot.second || count == 8) continue;
            const Light& l = slot.first;
            float* d = diffuse + count * 4;
            d[0] = l.diffuse.r, d[1] = l.diffuse.g, d[2] = l.diffuse.b, d[3] = l.diffuse.a;
            float* a = amb + count * 4;
            a[0] = l.ambient.r, a[1] = l.ambient.g, a[2] = l.ambient.b, a[3] = l.ambient.a;
            float* p = position + count * 4;
            if (l.type == LightType::kDirectional) {
                const Vector3 dir = Vec3TransformNormal(
                    {-l.direction[0], -l.direction[1], -l.direction[2]}, st.view);
                p[0] = dir.x, p[1] = dir.y, p[2] = dir.z, p[3] = 0.0f;
            } else {
                const Vector3 pos =
                    Vec3TransformCoord({l.position[0], l.position[1], l.position[2]}, st.view);
                p[0] = pos.x, p[1] = pos.y, p[2] = pos.z, p[3] = 1.0f;
            }
            float* t = attenuation + count * 4;
            t[0] = l.attenuation0, t[1] = l.attenuation1, t[2] = l.attenuation2, t[3] = l.range;
            ++count;
        }
        glUniform1i(u_.light_count, count);
        glUniform4fv(u_.light_diffuse, 8, diffuse);
        glUniform4fv(u_.light_ambient, 8, amb);
        glUniform4fv(u_.light_position, 8, position);
        glUniform4fv(u_.light_attenuation, 8, attenuation);
    }
    GLint tex_index[2], tex_transform[2], tex_kind[2], cop[2], ca1[2], ca2[2], aop[2], aa1[2],
        aa2[2];
    float tex_matrix[32];
    for (int s = 0; s < 2; ++s) {
        const auto& t = st.stage[s];
        tex_index[s] = GLint(t[kTssTexCoordIndex] & 0xFFFF) & 3;
        tex_transform[s] = (t[kTssTextureTransformFlags] & 0xFF) != 0;
        std::memcpy(tex_matrix + s * 16, &st.texture_transform[s].m[0][0], 64);
        BaseTexture* texture = st.textures[s];
        tex_kind[s] = 0;
        glActiveTexture(GL_TEXTURE0 + s);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE8 + s);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        if (texture && texture->native()) {
            EnsureUploaded(texture);
            const bool cube = texture->GetType() == ResourceType::kCubeTexture;
            tex_kind[s] = cube ? 2 : 1;
            glActiveTexture(GL_TEXTURE0 + (cube ? 8 : 0) + s);
            glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                          static_cast<GlObject*>(texture->native())->texture);
        }
        cop[s] = GLint(t[kTssColorOp]);
        ca1[s] = GLint(t[kTssColorArg1]);
        ca2[s] = GLint(t[kTssColorArg2]);
        aop[s] = GLint(t[kTssAlphaOp]);
        aa1[s] = GLint(t[kTssAlphaArg1]);
        aa2[s] = GLint(t[kTssAlphaArg2]);
        // Without a texture the texture reads as opaque white, except that an
        // alpha taken from the texture alone comes from the other argument,
        // so that untextured draws keep their vertex alpha.
        if (tex_kind[s] == 0) {
            if (aop[s] == GLint(kTopSelectArg1) && (aa1[s] & kTaSelectMask) == kTaTexture)
                aop[s] = GLint(kTopSelectArg2);
            else if (aop[s] == GLint(kTopSelectArg2) && (aa2[s] & kTaSelectMask) == kTaTexture)
                aop[s] = GLint(kTopSelectArg1);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glUniform1iv(u_.tex_index, 2, tex_index);
    glUniform1iv(u_.tex_transform, 2, tex_transform);
    glUniformMatrix4fv(u_.tex_matrix, 2, GL_FALSE, tex_matrix);
    glUniform1iv(u_.tex_kind, 2, tex_kind);
    glUniform1iv(u_.color_op, 2, cop);
    glUniform1iv(u_.color_arg1, 2, ca1);
    glUniform1iv(u_.color_arg2, 2, ca2);
    glUniform1iv(u_.alpha_op, 2, aop);
    glUniform1iv(u_.alpha_arg1, 2, aa1);
    glUniform1iv(u_.alpha_arg2, 2, aa2);
    float tfactor[4];
    ColorOf(rs[kRsTextureFactor], tfactor);
    glUniform4fv(u_.tfactor, 1, tfactor);
    glUniform1i(u_.specular_enable, rs[kRsSpecularEnable] ? 1 : 0);
    glUniform1i(u_.alpha_func,
                rs[kRsAlphaTestEnable] ? GLint(rs[kRsAlphaFunc]) : GLint(kCmpAlways));
    glUniform1f(u_.alpha_ref, float(rs[kRsAlphaRef] & 0xFF));
}

void GlBackend::SetEffectUniforms(const DeviceState& st, GLuint program) {
    glUniform2f(glGetUniformLocation(program, "u_solvenk_half_pixel"),
                1.0f / float(st.viewport.width), 1.0f / float(st.viewport.height));
    if (!st.program.constants) return;
    GLint unit = 0;
    for (const ShaderConstant& c : *st.program.constants) {
        const GLint loc = glGetUniformLocation(program, c.name.c_str());
        if (loc < 0) continue;
        const GLsizei count = GLsizei(c.count);
        switch (c.kind) {
            case ShaderConstant::Kind::kTexture: {
                const bool cube = c.texture && c.texture->GetType() == ResourceType::kCubeTexture;
                glActiveTexture(GL_TEXTURE0 + unit);
                glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0);
                if (c.texture && c.texture->native()) {
                    EnsureUploaded(c.texture);
                    glActiveTexture(GL_TEXTURE0 + unit);
                    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                                  static_cast<GlObject*>(c.texture->native())->texture);
                }
                glBindSampler(GLuint(unit), 0);
                glUniform1i(loc, unit);
                ++unit;
                break;
            }
            case ShaderConstant::Kind::kInt: {
                std::vector<GLint> ints(c.values.begin(), c.values.end());
                if (ints.empty()) break;
                if (c.columns == 1)
                    glUniform1iv(loc, count, ints.data());
                else if (c.columns == 2)
                    glUniform2iv(loc, count, ints.data());
                else if (c.columns == 3)
                    glUniform3iv(loc, count, ints.data());
                else
                    glUniform4iv(loc, count, ints.data());
                break;
            }
            case ShaderConstant::Kind::kFloat: {
                if (c.values.empty()) break;
                const float* v = c.values.data();
                // Row-major matrices with row vectors read the same as
                // column-major ones multiplied on the left of a column.
                if (c.rows == 4 && c.columns == 4)
                    glUniformMatrix4fv(loc, count, GL_FALSE, v);
                else if (c.rows == 3 && c.columns == 3)
                    glUniformMatrix3fv(loc, count, GL_FALSE, v);
                else if (c.columns == 1)
                    glUniform1fv(loc, count, v);
                else if (c.columns == 2)
                    glUniform2fv(loc, count, v);
                else if (c.columns == 3)
                    glUniform3fv(loc, count, v);
                else
                    glUniform4fv(loc, count, v);
                break;
            }
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

GLint GlBackend::BindVertices(const DrawCall& call, const FvfLayout& layout) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Vertices go one after another into a ring buffer, so that small draws
    // do not each make the driver allocate; a full ring is orphaned.
    const std::size_t bytes = std::size_t(call.vertex_count) * call.vertex_stride;
    std::size_t offset =
        (ring_offset_ + call.vertex_stride - 1) / call.vertex_stride * call.vertex_stride;
    if (ring_size_ < bytes || offset + bytes > ring_size_) {
        ring_size_ = std::max<std::size_t>(kRingBytes, bytes);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ring_size_), nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    void* where = glMapBufferRange(
        GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes),
        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (where) {
        std::memcpy(where, call.vertices, bytes);
        glUnmapBuffer(GL_ARRAY_BUFFER);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), call.vertices);
    }
    ring_offset_ = offset + bytes;
    const GLint first = GLint(offset / call.vertex_stride);
    if (layout_fvf_ == call.fvf && layout_stride_ == call.vertex_stride) return first;
    layout_fvf_ = call.fvf;
    layout_stride_ = call.vertex_stride;
    for (GLuint i = 0; i <= kAttribBlendWeight; ++i) glDisableVertexAttribArray(i);
    const auto stride = GLsizei(call.vertex_stride);
    auto at = [](std::int32_t offset) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
    };
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, GLint(layout.position_size), GL_FLOAT, GL_FALSE, stride,
                          at(0));
    if (layout.blend_weights) {
        glEnableVertexAttribArray(kAttribBlendWeight);
        glVertexAttribPointer(kAttribBlendWeight, GLint(std::min(layout.blend_weights, 4u)),
                              GL_FLOAT, GL_FALSE, stride,
                              at(std::int32_t(layout.position_size * 4)));
    }
    if (layout.normal >= 0) {
        glEnableVertexAttribArray(kAttribNormal);
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stride, at(layout.normal));
    } else {
        glVertexAttrib3f(kAttribNormal, 0, 0, 0);
    }
    if (layout.diffuse >= 0) {
        glEnableVertexAttribArray(kAttribDiffuse);
        glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(layout.diffuse));
    } else {
        glVertexAttrib4f(kAttribDiffuse, 1, 1, 1, 1);
    }
    if (layout.specular >= 0) {
        glEnableVertexAttribArray(kAttribSpecular);
        glVertexAttribPointer(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(layout.specular));
    } else {
        glVertexAttrib4f(kAttribSpecular, 0, 0, 0, 0);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (i < layout.tex_count) {
            glEnableVertexAttribArray(kAttribTexCoord0 + i);
            glVertexAttribPointer(kAttribTexCoord0 + i, GLint(layout.tex_size[i]), GL_FLOAT,
                                  GL_FALSE, stride, at(layout.tex_offset[i]));
        } else {
            glVertexAttrib4f(kAttribTexCoord0 + i, 0, 0, 0, 1);
        }
    }
    return first;
}

Hresult GlBackend::Draw(Device& device, const DrawCall& call) {
    MakeCurrent(&device);
    const DeviceState& st = device.state();
    Surface* target = st.render_targets[0];
    if (target->cpu_dirty) Upload(*target);
    if (!BindTarget(target, st.depth_stencil)) return kErrInvalidCall;
    const FvfLayout layout = DecodeFvf(call.fvf);
    if (!layout.valid) return kErrInvalidCall;
    // Textures written since they were last used are uploaded first.
    bool textures_dirty = false;
    for (int stage = 0; stage < 2; ++stage)
        if (BaseTexture* t = st.textures[stage])
            for (Surface* surface : t->surfaces()) textures_dirty |= surface->cpu_dirty;
    const bool lighting = st.render[kRsLighting] != 0 && !layout.pretransformed;
    const bool same = state_valid_ && !st.program.program && !textures_dirty && !lighting &&
                      last_fvf_ == call.fvf &&
                      std::memcmp(&last_state_, &st, sizeof(DeviceState)) == 0;
    if (!same) {
        ApplyStates(st, st.depth_stencil != nullptr);
        if (layout.pretransformed && !st.program.program) {
            glViewport(0, 0, GLsizei(target->desc().width), GLsizei(target->desc().height));
            glDepthRange(0.0, 1.0);
        } else {
            glViewport(GLint(st.viewport.x), GLint(st.viewport.y), GLsizei(st.viewport.width),
                       GLsizei(st.viewport.height));
            glDepthRange(st.viewport.min_z, st.viewport.max_z);
        }
        if (st.program.program) {
            const GLuint program = static_cast<GlProgram*>(st.program.program)->name;
            glUseProgram(program);
            SetEffectUniforms(st, program);
            state_valid_ = false;
        } else {
            glUseProgram(fixed_program_);
            SetFixedUniforms(device, layout, *target);
            std::memcpy(static_cast<void*>(&last_state_), &st, sizeof(DeviceState));
            last_fvf_ = call.fvf;
            state_valid_ = true;
        }
    }
    const GLint first = BindVertices(call, layout);
    const GLenum mode = Primitive(call.type);
    if (call.indices) {
        const std::size_t size = call.index_format == kFmtIndex32 ? 4 : 2;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(call.index_count * size), call.indices,
                     GL_STREAM_DRAW);
        glDrawElementsBaseVertex(mode, GLsizei(call.index_count),
                                 size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr,
                                 call.base_vertex + first);
    } else {
        glDrawArrays(mode, first, GLsizei(call.vertex_count));
    }
    target->gpu_dirty = true;
    return kOk;
}

Hresult GlBackend::CompileProgram(const std::string& vertex, const std::string& fragment,
                                  std::unique_ptr<NativeProgram>* program, std::string* log) {
    SDL_GL_MakeCurrent(window_, context_);
    Invalidate();
    // The preamble goes after the "#version" line, which must come first.
    std::string source = vertex;
    std::size_t insert = 0;
    if (source.rfind("#version", 0) == 0) {
        insert = source.find('\n');
        insert = insert == std::string::npos ? source.size() : insert + 1;
    }
    source.insert(insert, kEffectVertexPreamble);
    const GLuint name = LinkProgram(source, fragment, log);
    if (!name) return kErrFail;
    *program = std::make_unique<GlProgram>(name);
    return kOk;
}

}  // namespace

std::shared_ptr<Backend> CreateOpenGlBackend(std::string* why) {
    auto backend = std::make_shared<GlBackend>();
    std::string reason;
    if (!backend->Init(&reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    return backend;
}

}  // namespace gpu
