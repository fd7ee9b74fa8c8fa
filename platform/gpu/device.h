// The device, shaped after the Direct3D 9 device: resources, render targets,
// every render, sampler and texture-stage state, transforms, lights, streams
// and draw calls. Every state set can be read back. A back end (recording or
// OpenGL) carries out the work. Device loss can be provoked for tests.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/math.h"
#include "platform/gpu/program_cache.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"
#include "platform/gpu/vertex_declaration.h"

namespace gpu {

class Backend;
class NativeProgram;
struct DrawCall;
struct ResidentSource;

// Behaviour flags of device creation.
inline constexpr std::uint32_t kCreateFpuPreserve = 0x2;
inline constexpr std::uint32_t kCreateMultithreaded = 0x4;
inline constexpr std::uint32_t kCreatePureDevice = 0x10;
inline constexpr std::uint32_t kCreateSoftwareVertexProcessing = 0x20;
inline constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;

// A value of an effect parameter handed to the shader program of a pass.
struct ShaderConstant {
    enum class Kind { kFloat, kInt, kTexture };
    std::string name;
    Kind kind = Kind::kFloat;
    std::vector<float> values;  // floats or ints (as floats), row-major matrices
    std::uint32_t rows = 1, columns = 1, count = 1;
    BaseTexture* texture = nullptr;
};

struct ActiveProgram {
    NativeProgram* program = nullptr;
    const std::vector<ShaderConstant>* constants = nullptr;
};

// Everything a draw depends on, as plain values (textures and targets as
// pointers the device holds references to).
inline constexpr std::uint32_t kMaxClipPlanes = 6;

struct DeviceState {
    std::array<std::uint32_t, kRenderStateCount> render{};
    std::array<std::array<std::uint32_t, kSamplerStateCount>, kMaxSamplers> sampler{};
    std::array<std::array<std::uint32_t, kTextureStageStateCount>, kMaxTextureStages> stage{};
    std::array<BaseTexture*, kMaxSamplers> textures{};
    Matrix world, view, projection;
    std::array<Matrix, kMaxTextureStages> texture_transform;
    Viewport viewport;
    Rect scissor;
    // User clip planes (a, b, c, d) in world space; a point p is kept where
    // a*x + b*y + c*z + d >= 0 for each plane CLIPPLANEENABLE switches on.
    std::array<std::array<float, 4>, kMaxClipPlanes> clip_planes{};
    Material material;
    std::uint32_t fvf = 0;
    // Set by SetVertexDeclaration, cleared by SetFVF; draws use it when set.
    VertexDeclaration* declaration = nullptr;
    std::array<Surface*, 4> render_targets{};
    Surface* depth_stencil = nullptr;
    ActiveProgram program;
};

class Device : public Unknown {
public:
    // ---- device life
    // kOk, kErrDeviceLost while lost, kErrDeviceNotReset once it can be reset.
    Hresult TestCooperativeLevel() const;
    Hresult Reset(PresentParameters* params);
    Hresult ResetEx(PresentParameters* params, const DisplayMode* fullscreen_mode);
    Hresult Present(const Rect* source, const Rect* dest, WindowHandle window, const void* dirty);
    Hresult GetDeviceCaps(Caps* caps) const;
    Hresult GetDisplayMode(std::uint32_t swap_chain, DisplayMode* mode) const;
    std::uint32_t GetAvailableTextureMem() const;
    const PresentParameters& present_parameters() const { return params_; }
    std::uint32_t behavior() const { return behavior_; }

    // ---- resources (`shared` handles are not supported and must be null)
    Hresult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, Format format, Pool pool, Texture** texture,
                          void* shared = nullptr);
    Hresult CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                              Format format, Pool pool, CubeTexture** texture,
                              void* shared = nullptr);
    Hresult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               Pool pool, VertexBuffer** buffer, void* shared = nullptr);
    Hresult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                              IndexBuffer** buffer, void* shared = nullptr);
    Hresult CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                               std::uint32_t multisample, std::uint32_t quality,
                               std::int32_t lockable, Surface** surface, void* shared = nullptr);
    Hresult CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                      std::uint32_t multisample, std::uint32_t quality,
                                      std::int32_t discard, Surface** surface,
                                      void* shared = nullptr);
    Hresult CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format,
                                        Pool pool, Surface** surface, void* shared = nullptr);

    // ---- copies between surfaces
    Hresult UpdateSurface(Surface* source, const Rect* source_rect, Surface* dest,
                          const std::array<std::int32_t, 2>* dest_point);
    Hresult UpdateTexture(BaseTexture* source, BaseTexture* dest);
    Hresult GetRenderTargetData(Surface* render_target, Surface* dest);
    Hresult StretchRect(Surface* source, const Rect* source_rect, Surface* dest,
                        const Rect* dest_rect, TextureFilter filter);
    Hresult ColorFill(Surface* surface, const Rect* rect, Color color);

    // ---- targets
    Hresult GetBackBuffer(std::uint32_t swap_chain, std::uint32_t index, std::uint32_t type,
                          Surface** surface);
    Hresult SetRenderTarget(std::uint32_t index, Surface* surface);
    Hresult GetRenderTarget(std::uint32_t index, Surface** surface);
    Hresult SetDepthStencilSurface(Surface* surface);
    Hresult GetDepthStencilSurface(Surface** surface);

    // ---- frame
    Hresult BeginScene();
    Hresult EndScene();
    Hresult Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, Color color, float z,
                  std::uint32_t stencil);

    // ---- states (Get fails with kErrInvalidCall on a pure device)
    Hresult SetTransform(std::uint32_t type, const Matrix* matrix);
    Hresult GetTransform(std::uint32_t type, Matrix* matrix) const;
    Hresult MultiplyTransform(std::uint32_t type, const Matrix* matrix);
    Hresult SetViewport(const Viewport* viewport);
    Hresult GetViewport(Viewport* viewport) const;
    Hresult SetMaterial(const Material* material);
    Hresult GetMaterial(Material* material) const;
    Hresult SetLight(std::uint32_t index, const Light* light);
    Hresult GetLight(std::uint32_t index, Light* light) const;
    Hresult LightEnable(std::uint32_t index, std::int32_t enable);
    Hresult GetLightEnable(std::uint32_t index, std::int32_t* enable) const;
    Hresult SetRenderState(std::uint32_t state, std::uint32_t value);
    Hresult GetRenderState(std::uint32_t state, std::uint32_t* value) const;
    Hresult SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value);
    Hresult GetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t* value) const;
    Hresult SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
    Hresult GetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                 std::uint32_t* value) const;
    Hresult SetTexture(std::uint32_t stage, BaseTexture* texture);
    // Adds a reference to the texture returned (null when none is bound).
    Hresult GetTexture(std::uint32_t stage, BaseTexture** texture) const;
    Hresult SetClipPlane(std::uint32_t index, const float* plane);
    Hresult GetClipPlane(std::uint32_t index, float* plane) const;
    Hresult SetScissorRect(const Rect* rect);
    Hresult GetScissorRect(Rect* rect) const;
    Hresult SetFVF(std::uint32_t fvf);
    Hresult GetFVF(std::uint32_t* fvf) const;
    // `elements` ends with kDeclEnd.
    Hresult CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration);
    // Replaces the vertex format: GetFVF then answers the equivalent format,
    // or 0 when the declaration has none.
    Hresult SetVertexDeclaration(VertexDeclaration* declaration);
    // Adds a reference to the declaration returned (null when none is set).
    Hresult GetVertexDeclaration(VertexDeclaration** declaration) const;
    Hresult SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                            std::uint32_t stride);
    Hresult GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                            std::uint32_t* stride) const;
    Hresult SetIndices(IndexBuffer* buffer);
    Hresult GetIndices(IndexBuffer** buffer) const;

    // ---- drawing
    Hresult DrawPrimitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count);
    Hresult DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex,
                                 std::uint32_t min_index, std::uint32_t vertex_count,
                                 std::uint32_t start_index, std::uint32_t count);
    Hresult DrawPrimitiveUP(PrimitiveType type, std::uint32_t count, const void* vertices,
                            std::uint32_t stride);
    Hresult DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t min_index,
                                   std::uint32_t vertex_count, std::uint32_t count,
                                   const void* indices, Format index_format, const void* vertices,
                                   std::uint32_t stride);
    // DrawIndexedPrimitiveUP from data the back end may keep resident:
    // `count` primitives from `start_index` of the source's indices, over
    // `vertex_count` vertices `stride` bytes apart.
    Hresult DrawIndexedResident(const ResidentSource& source, PrimitiveType type,
                                std::uint32_t vertex_count, std::uint32_t count,
                                std::uint32_t start_index, Format index_format,
                                std::uint32_t stride);

    // ---- hardware cursor (kept as state and handed to the window layer,
    // which shows it where the window system can make colour cursors)
    Hresult SetCursorProperties(std::uint32_t hot_x, std::uint32_t hot_y, Surface* image);
    void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags);
    std::int32_t ShowCursor(std::int32_t show);
    struct CursorState {
        std::uint32_t hot_x = 0, hot_y = 0;
        std::int32_t x = 0, y = 0;
        bool shown = false;
        std::uint32_t width = 0, height = 0;
        std::vector<std::uint32_t> argb;
    };
    const CursorState& cursor() const { return cursor_; }

    // ---- for effects and back ends
    void SetActiveProgram(const ActiveProgram& program) { state_.program = program; }
    const DeviceState& state() const { return state_; }
    Backend& backend() const { return *backend_; }
    // The effect programs linked on this device, shared by their sources.
    ProgramCache& effect_programs() { return effect_programs_; }
    // For objects that must reach the back end after the device is gone.
    std::weak_ptr<Backend> backend_handle() const { return backend_; }
    bool in_scene() const { return in_scene_; }
    Surface* back_buffer() const { return back_buffer_.Get(); }
    Surface* auto_depth_stencil() const { return auto_depth_.Get(); }
    const std::map<std::uint32_t, std::pair<Light, bool>>& lights() const { return lights_; }

    // Resources of the default pool the program made and still holds;
    // Reset fails while any exists.
    std::size_t live_default_resources() const { return default_resources_.size(); }

    // ---- provoking device loss (tests and the window layer)
    // The device becomes lost: TestCooperativeLevel answers kErrDeviceLost.
    void SimulateDeviceLoss();
    // The loss is over: the device answers kErrDeviceNotReset until reset.
    void SimulateDeviceRegained();
    // The next Reset fails with `result` without touching anything.
    void FailNextReset(Hresult result) { fail_next_reset_ = result; }

    static Hresult Create(std::shared_ptr<Backend> backend, std::uint32_t behavior,
                          const PresentParameters& params, Device** device);

private:
    friend class Resource;
    Device(std::shared_ptr<Backend> backend, std::uint32_t behavior);
    ~Device() override;

    void SetDefaultStates();
    void ReleaseBindings();
    Hresult MakeImplicitSurfaces();
    Hresult Submit(const DrawCall& call);
    Hresult DrawIndexedFrom(PrimitiveType type, std::uint32_t vertex_count, std::uint32_t count,
                            const void* indices, Format index_format, const void* vertices,
                            std::uint32_t stride, const ResidentSource* resident);
    bool pure() const { return (behavior_ & kCreatePureDevice) != 0; }

    std::shared_ptr<Backend> backend_;
    // After the back end, so that the programs go before it.
    ProgramCache effect_programs_;
    std::uint32_t behavior_;
    PresentParameters params_;
    DeviceState state_;
    std::array<Ref<BaseTexture>, kMaxSamplers> texture_refs_;
    std::array<Ref<Surface>, 4> target_refs_;
    Ref<Surface> depth_ref_;
    struct Stream {
        Ref<VertexBuffer> buffer;
        std::uint32_t offset = 0, stride = 0;
    };
    Stream stream0_;
    Ref<IndexBuffer> indices_;
    Ref<VertexDeclaration> declaration_;
    std::map<std::uint32_t, Matrix> world_matrices_;  // beyond world 0
    std::map<std::uint32_t, std::pair<Light, bool>> lights_;
    Ref<Surface> back_buffer_;
    Ref<Surface> auto_depth_;
    std::set<Resource*> default_resources_;
    std::set<Resource*> all_resources_;
    CursorState cursor_;
    bool in_scene_ = false;
    enum class Loss { kNone, kLost, kNotReset } loss_ = Loss::kNone;
    Hresult fail_next_reset_ = kOk;
};

}  // namespace gpu
