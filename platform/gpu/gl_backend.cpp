// The OpenGL 3.3 core back end (libepoxy over Mesa or a driver), with an SDL
// window and context; without a display it runs through SDL's offscreen
// driver and EGL. Surfaces are kept top row first in GL memory, so that GL
// window coordinates equal Direct3D screen coordinates plus half a pixel.
// The fixed-function stages run as shader variants compiled on first use;
// GL state is sent only where it changed, and consecutive draws in one state
// (fixed-function or an effect pass with equal parameters) go out as one GL
// draw call.
// Not emulated: multisampling, point sprites, and clip planes and depth bias
// in effect passes (the fixed-function variants have both). R32F surfaces are
// kept as 32-bit floats; the other float formats are held with 8 bits per
// channel.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/format.h"
#include "platform/gpu/fvf.h"
#include "platform/gpu/gl_fixed_function.h"
#include "platform/gpu/gl_present_quad.h"
#include "platform/gpu/gl_programs.h"
#include "platform/gpu/gl_resident_buffers.h"
#include "platform/gpu/gl_shaders.h"
#include "platform/gpu/gl_state_cache.h"
#include "platform/gpu/gl_vertex_stream.h"
#include "platform/gpu/gl_video.h"
#include "platform/win/debug_output.h"
#include "platform/win/window_display.h"

namespace gpu {
namespace {

class GlBackend;

// A display as an adapter: 32-bit modes as X8R8G8B8, 16-bit ones as R5G6B5
// (others are not offered); without an answer from the display, its desktop
// counts as 1280 x 720 at 60 Hz.
DisplayOutput ReadDisplay(int display) {
    DisplayOutput output;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w > 0) {
        output.desktop = {std::uint32_t(desktop.w), std::uint32_t(desktop.h),
                          std::uint32_t(desktop.refresh_rate), kFmtX8R8G8B8};
    } else {
        output.desktop = {1280, 720, 60, kFmtX8R8G8B8};
    }
    const int modes = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        const int bits = int(SDL_BITSPERPIXEL(mode.format));
        const Format format = bits >= 24 ? kFmtX8R8G8B8 : bits == 16 ? kFmtR5G6B5 : kFmtUnknown;
        if (format != kFmtUnknown)
            output.modes.push_back({std::uint32_t(mode.w), std::uint32_t(mode.h),
                                    std::uint32_t(mode.refresh_rate), format});
    }
    if (output.modes.empty()) output.modes.push_back(output.desktop);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0)
        output.monitor = {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    else
        output.monitor = {0, 0, std::int32_t(output.desktop.width),
                          std::int32_t(output.desktop.height)};
    return output;
}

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

GLenum FaceTarget(std::uint32_t face) {
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
}

const std::vector<ShaderConstant> kNoConstants;

// A8R8G8B8 pixels as GL names them: one 32-bit word each, alpha in the top
// byte, blue in the bottom one. Textures are made in this layout, so that
// uploads and read-backs copy without swizzling.
constexpr GLenum kArgbType = GL_UNSIGNED_INT_8_8_8_8_REV;

// The GL layout of a surface format whose system-memory pixels GL reads and
// writes as they are (32 bits a pixel); format 0 for the others, which go
// through A8R8G8B8.
struct HeldLayout {
    GLenum format = 0;
    GLenum type = 0;
};

HeldLayout HeldLayoutOf(Format format) {
    if (format == kFmtA8R8G8B8) return {GL_BGRA, kArgbType};
    if (format == kFmtR32F) return {GL_RED, GL_FLOAT};
    return {};
}

bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Whether two sets of effect parameters send the same uniforms; values are
// compared bit for bit.
bool SameConstants(const std::vector<ShaderConstant>& a, const std::vector<ShaderConstant>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ShaderConstant& x, const ShaderConstant& y) {
                          return x.kind == y.kind && x.rows == y.rows && x.columns == y.columns &&
                                 x.count == y.count && x.texture == y.texture &&
                                 std::equal(x.values.begin(), x.values.end(), y.values.begin(),
                                            y.values.end(), SameBits) &&
                                 x.name == y.name;
                      });
}

// Whether a clear of `count` rectangles (none: the whole area) inside
// `area` sets the colour of every pixel of a target of `desc`.
bool CoversWholeTarget(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                       const Rect& area, const SurfaceDesc& desc) {
    if ((flags & kClearTarget) == 0) return false;
    if (area.left > 0 || area.top > 0 || area.right < std::int32_t(desc.width) ||
        area.bottom < std::int32_t(desc.height)) {
        return false;
    }
    if (count == 0) return true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        if (r.left <= 0 && r.top <= 0 && r.right >= std::int32_t(desc.width) &&
            r.bottom >= std::int32_t(desc.height)) {
            return true;
        }
    }
    return false;
}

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
    void ReleaseResident(std::uint64_t id) override;
    Hresult CompileProgram(const std::string& vertex, const std::string& fragment,
                           std::unique_ptr<NativeProgram>* program, std::string* log) override;

    void Forget(GLuint texture, GLuint renderbuffer, std::uint64_t bytes);

private:
    using EnabledLights = std::vector<std::pair<std::uint32_t, Light>>;

    void MakeCurrent(Device* device);
    Hresult MakeImplicit(Device& device, const PresentParameters& params);
    // Binds a framebuffer drawing into the surface (and depth surface).
    bool BindTarget(Surface* colour, Surface* depth);
    GLuint TextureOf(Surface& surface, GLenum* target, GLint* level) const;
    void EnsureUploaded(BaseTexture* texture);
    // Whether the draw's states are those of the last fixed-function draw.
    bool SameState(const Device& device) const;
    Hresult ApplyFixedFunction(Device& device, const FvfLayout& layout, const Surface& target);
    void ApplyEffect(const Device& device, const Surface& target);
    void SetEffectUniforms(const DeviceState& state, EffectProgram& program);
    // Draws what is pending and forgets all GL state, after work that set
    // GL state behind the cache.
    void Invalidate();
    // Draws what is pending and forgets the texture bindings, after work
    // that bound textures or framebuffers.
    void InvalidateBindings();

    AdapterInfo adapter_;
    SDL_Window* own_window_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    FixedPrograms programs_;
    GlPresentQuad present_;
    GlStateCache gl_;
    GlVertexStream stream_;
    GlResidentBuffers resident_;
    FixedUniformValues uniforms_{};
    // Framebuffers by (colour texture, level, face target, depth renderbuffer).
    std::map<std::tuple<GLuint, GLint, GLenum, GLuint>, GLuint> framebuffers_;
    std::uint64_t used_ = 0;
    std::uint64_t video_memory_ = 512ull << 20;
    // The states of the last draw, so that a run of draws in one state sets
    // them once and goes out as one batch: its lights when fixed-function,
    // its effect parameters (which change in place) when an effect pass.
    bool state_valid_ = false;
    const Device* last_device_ = nullptr;
    DeviceState last_state_;
    EnabledLights last_lights_;
    std::vector<ShaderConstant> last_constants_;
};

GlObject::GlObject(GlBackend* backend, GLuint texture, GLuint renderbuffer, std::uint64_t bytes)
    : texture(texture), renderbuffer(renderbuffer), bytes(bytes), backend_(backend) {}

GlObject::~GlObject() {
    backend_->Forget(texture, renderbuffer, bytes);
}

GlBackend::~GlBackend() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        for (auto& [key, fbo] : framebuffers_) glDeleteFramebuffers(1, &fbo);
        programs_.Clear();
        present_.Destroy();
        gl_.Destroy();
        stream_.Destroy();
        resident_.Destroy();
        SDL_GL_DeleteContext(context_);
    }
    if (own_window_) SDL_DestroyWindow(own_window_);
}

bool GlBackend::Init(std::string* why) {
    if (!CreateGlWindow(64, 64, &own_window_, &context_, why)) return false;
    window_ = own_window_;
    // The variant of the device's first states shows that the built-in
    // shaders compile here.
    std::string log;
    if (!programs_.Get(FixedFunctionKey{}, &log)) {
        *why = "built-in shaders: " + log;
        return false;
    }
    if (!present_.Init(&log)) {
        *why = "present shaders: " + log;
        return false;
    }
    gl_.Init();
    stream_.Init();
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
    const int displays = std::max(1, SDL_GetNumVideoDisplays());
    for (int display = 0; display < displays; ++display) {
        const DisplayOutput output = ReadDisplay(display);
        if (display == 0) {
            adapter_.desktop = output.desktop;
            adapter_.modes = output.modes;
            adapter_.monitor = output.monitor;
        } else {
            adapter_.other_outputs.push_back(output);
        }
    }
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
    GLenum target;
    GLint level;
    const GLuint picture = TextureOf(*back, &target, &level);
    if (picture == 0) return kErrInvalidCall;
    // The quad binds its own program, vertex array, texture, sampler and
    // framebuffer, and sets raster states of its own.
    gl_.Forget();
    const auto w = int(back->desc().width), h = int(back->desc().height);
    int window_w = w, window_h = h;
    SDL_GL_GetDrawableSize(window_, &window_w, &window_h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    present_.Draw(picture, w, h, window_w, window_h);
    SDL_GL_SwapWindow(window_);
    return kOk;
}

Hresult GlBackend::CreateTexture(BaseTexture& texture) {
    MakeCurrent(texture.GetDevice());
    InvalidateBindings();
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
        if (s->desc().format == kFmtR32F)
            glTexImage2D(face, GLint(s->level()), GL_R32F, GLsizei(s->desc().width),
                         GLsizei(s->desc().height), 0, GL_RED, GL_FLOAT, nullptr);
        else
            glTexImage2D(face, GLint(s->level()), GL_RGBA8, GLsizei(s->desc().width),
                         GLsizei(s->desc().height), 0, GL_BGRA, kArgbType, nullptr);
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
    InvalidateBindings();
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
    if (d.format == kFmtR32F)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, GLsizei(d.width), GLsizei(d.height), 0, GL_RED,
                     GL_FLOAT, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(d.width), GLsizei(d.height), 0, GL_BGRA,
                     kArgbType, nullptr);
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
    InvalidateBindings();
    GLenum target;
    GLint level;
    const GLuint name = TextureOf(surface, &target, &level);
    surface.cpu_dirty = false;
    if (!name) return;
    MakeCurrent(surface.GetDevice());
    const SurfaceDesc& d = surface.desc();
    const GLenum bind = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    glBindTexture(bind, name);
    // R32F and A8R8G8B8 surfaces hold their pixels as GL takes them: they go
    // up from system memory as they are, rows a pitch apart.
    if (const HeldLayout held = HeldLayoutOf(d.format); held.format != 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(surface.pitch() / 4));
        glTexSubImage2D(target, level, 0, 0, GLsizei(d.width), GLsizei(d.height), held.format,
                        held.type, surface.pixels().data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    const auto argb =
        ReadArgb(d.format, surface.pixels().data(), surface.pitch(), d.width, d.height);
    glTexSubImage2D(target, level, 0, 0, GLsizei(d.width), GLsizei(d.height), GL_BGRA, kArgbType,
                    argb.data());
}

void GlBackend::Download(Surface& surface) {
    InvalidateBindings();
    MakeCurrent(surface.GetDevice());
    if (!BindTarget(&surface, nullptr)) return;
    const SurfaceDesc& d = surface.desc();
    if (const HeldLayout held = HeldLayoutOf(d.format); held.format != 0) {
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(surface.pitch() / 4));
        glReadPixels(0, 0, GLsizei(d.width), GLsizei(d.height), held.format, held.type,
                     surface.pixels().data());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    std::vector<std::uint32_t> argb(std::size_t(d.width) * d.height);
    glReadPixels(0, 0, GLsizei(d.width), GLsizei(d.height), GL_BGRA, kArgbType, argb.data());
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
        gl_.BindFramebuffer(fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
        if (rb)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      rb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glDeleteFramebuffers(1, &fbo);
            gl_.Forget();
            return false;
        }
        it = framebuffers_.emplace(key, fbo).first;
    }
    gl_.BindFramebuffer(it->second);
    return true;
}

Hresult GlBackend::Clear(Device& device, std::uint32_t count, const Rect* rects,
                         std::uint32_t flags, Color color, float z, std::uint32_t stencil) {
    MakeCurrent(&device);
    Invalidate();
    const DeviceState& st = device.state();
    Surface* target = st.render_targets[0];
    const Rect area = ClearArea(st);
    // Pixels written into the target in system memory go up first, unless
    // this clear paints over all of them.
    if (target->cpu_dirty) {
        if (CoversWholeTarget(count, rects, flags, area, target->desc()))
            target->cpu_dirty = false;
        else
            Upload(*target);
    }
    if (!BindTarget(target, st.depth_stencil)) return kErrInvalidCall;
    float c[4];
    ColorToFloats(color, c);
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
    // Every depth format is made with stencil bits, which a format without
    // stencil never shows: they are cleared with the depth, so that the
    // renderer fills the buffer rather than keeping the stencil's bits.
    if ((flags & kClearZBuffer) && st.depth_stencil && !HasStencil(st.depth_stencil->desc().format))
        mask |= GL_STENCIL_BUFFER_BIT;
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

void GlBackend::Invalidate() {
    stream_.Flush();
    gl_.Forget();
    state_valid_ = false;
}

void GlBackend::InvalidateBindings() {
    stream_.Flush();
    gl_.ForgetBindings();
    state_valid_ = false;
}

bool GlBackend::SameState(const Device& device) const {
    const DeviceState& st = device.state();
    if (!state_valid_ || &device != last_device_) return false;
    if (std::memcmp(&last_state_, &st, sizeof(DeviceState)) != 0) return false;
    if (st.program.program)
        return SameConstants(st.program.constants ? *st.program.constants : kNoConstants,
                             last_constants_);
    if (!st.render[kRsLighting]) return true;
    // Lights are the device's, apart from its states.
    auto last = last_lights_.begin();
    for (const auto& [index, slot] : device.lights()) {
        if (!slot.second) continue;
        if (last == last_lights_.end() || last->first != index ||
            std::memcmp(&last->second, &slot.first, sizeof(Light)) != 0)
            return false;
        ++last;
    }
    return last == last_lights_.end();
}

Hresult GlBackend::ApplyFixedFunction(Device& device, const FvfLayout& layout,
                                      const Surface& target) {
    const DeviceState& st = device.state();
    StageTextures textures;
    for (int s = 0; s < kFixedStages; ++s)
        if (BaseTexture* t = st.textures[s]; t && t->native())
            textures.kind[s] = t->GetType() == ResourceType::kCubeTexture ? 2 : 1;
    const FixedFunctionKey key = FixedKeyOf(st, layout, textures, device.lights());
    std::string log;
    FixedProgram* program = programs_.Get(key, &log);
    if (!log.empty()) {
        const std::string text = "OpenGL: a fixed-function shader variant does not link: " + log;
        win::OutputDebugText(std::wstring(text.begin(), text.end()));
    }
    if (!program) return kErrInvalidCall;
    const std::uint32_t width = target.desc().width, height = target.desc().height;
    RasterState raster =
        RasterStateOf(st, st.depth_stencil != nullptr, layout.pretransformed, width, height);
    raster.clip_distance0 = key.clip_plane ? GL_TRUE : GL_FALSE;
    gl_.ApplyRaster(raster);
    gl_.UseProgram(program->name());
    FillFixedUniforms(st, device.lights(), key, width, height, uniforms_);
    program->Send(uniforms_);
    for (int s = 0; s < key.stage_count; ++s) {
        if (textures.kind[s] == 0) continue;
        const bool cube = textures.kind[s] == 2;
        gl_.ApplySampler(s, SamplerParametersOf(st.sampler[s]));
        gl_.BindTexture(cube ? kCubeUnitBase + s : s, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                        static_cast<GlObject*>(st.textures[s]->native())->texture);
    }
    last_device_ = &device;
    std::memcpy(static_cast<void*>(&last_state_), &st, sizeof(DeviceState));
    last_lights_.clear();
    for (const auto& [index, slot] : device.lights())
        if (slot.second) last_lights_.emplace_back(index, slot.first);
    state_valid_ = true;
    return kOk;
}

void GlBackend::ApplyEffect(const Device& device, const Surface& target) {
    const DeviceState& st = device.state();
    gl_.ApplyRaster(RasterStateOf(st, st.depth_stencil != nullptr, /*whole_target=*/false,
                                  target.desc().width, target.desc().height));
    auto& program = *static_cast<EffectProgram*>(st.program.program);
    gl_.UseProgram(program.name());
    SetEffectUniforms(st, program);
    last_device_ = &device;
    std::memcpy(static_cast<void*>(&last_state_), &st, sizeof(DeviceState));
    last_constants_ = st.program.constants ? *st.program.constants : kNoConstants;
    state_valid_ = true;
}

void GlBackend::SetEffectUniforms(const DeviceState& st, EffectProgram& program) {
    program.SendHalfPixel(1.0f / float(st.viewport.width), 1.0f / float(st.viewport.height));
    if (!st.program.constants) return;
    GLint unit = 0;
    for (const ShaderConstant& c : *st.program.constants) {
        if (!program.Has(c.name)) continue;
        if (c.kind != ShaderConstant::Kind::kTexture) {
            program.SendValues(c);
            continue;
        }
        const bool cube = c.texture && c.texture->GetType() == ResourceType::kCubeTexture;
        const auto* object = c.texture ? static_cast<GlObject*>(c.texture->native()) : nullptr;
        gl_.BindTexture(unit, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                        object ? object->texture : 0);
        // The device's sampler states (which a pass's "sampler" lines set)
        // filter and address the effect's n-th texture as Direct3D's
        // sampler n, never the texture's own defaults (mipmapped filtering
        // of levels nothing filled).
        if (unit < kCubeUnitBase)
            gl_.ApplySampler(unit, SamplerParametersOf(st.sampler[std::size_t(unit)]));
        else
            gl_.UnbindSampler(unit);
        program.SendUnit(c.name, unit);
        ++unit;
    }
}

Hresult GlBackend::Draw(Device& device, const DrawCall& call) {
    const FvfLayout layout = call.declared_layout ? *call.declared_layout : DecodeFvf(call.fvf);
    if (!layout.valid) return kErrInvalidCall;
    MakeCurrent(&device);
    const DeviceState& st = device.state();
    Surface* target = st.render_targets[0];
    // Pictures written since they were last drawn go up first (which draws
    // what is pending).
    if (target->cpu_dirty) Upload(*target);
    for (int stage = 0; stage < kFixedStages; ++stage)
        if (BaseTexture* t = st.textures[stage]; t && t->native()) EnsureUploaded(t);
    if (st.program.program && st.program.constants)
        for (const ShaderConstant& c : *st.program.constants)
            if (c.texture && c.texture->native()) EnsureUploaded(c.texture);

    const bool same = SameState(device);
    // A resident draw goes out on its own, from its own buffers.
    if (!same || call.resident || !stream_.Joins(call)) stream_.Flush();
    if (!same) {
        if (!BindTarget(target, st.depth_stencil)) return kErrInvalidCall;
        if (st.program.program) {
            ApplyEffect(device, *target);
        } else if (Hresult hr = ApplyFixedFunction(device, layout, *target); Failed(hr)) {
            return hr;
        }
    }
    if (call.resident)
        resident_.Draw(call, layout);
    else
        stream_.Append(call, layout);
    target->gpu_dirty = true;
    return kOk;
}

void GlBackend::ReleaseResident(std::uint64_t id) {
    SDL_GL_MakeCurrent(window_, context_);
    resident_.Release(id);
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
    *program = std::make_unique<EffectProgram>(name);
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
