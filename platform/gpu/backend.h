// The interface between the device and what carries out its work: the
// recording back end (no GPU; keeps resources, states and draw calls for
// tests) and the OpenGL back end. The device keeps every state; a back end
// reads them from the device when it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/fvf.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/types.h"

namespace gpu {

class Device;
class Program;

// One display of the desktop: its current mode, the modes it can switch to
// (X8R8G8B8 for 32-bit modes, R5G6B5 for 16-bit ones) and its rectangle on
// the desktop.
struct DisplayOutput {
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    Rect monitor;
};

// What the adapter offers, filled by the back end. Each display is an
// adapter of its own: the first is `desktop`, `modes` and `monitor`, the
// others follow in `other_outputs`; they share the capabilities and formats.
struct AdapterInfo {
    AdapterIdentifier identifier;
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    Rect monitor;
    std::vector<DisplayOutput> other_outputs;
    Caps caps;
    std::vector<Format> texture_formats;
    std::vector<Format> render_target_formats;
    std::vector<Format> depth_formats;
    std::vector<std::uint32_t> multisample_types;  // besides 0
};

// Fills the capabilities and format lists both back ends offer: fixed-function
// transform and lighting, scissor test, 8 textures, stages and lights, one
// stream, shader model 3.0 versions, and the common texture, render-target and
// depth formats. Each back end then sets its own limits (texture size, render
// targets, multisampling).
void FillCommonAdapter(AdapterInfo& adapter);

struct DeviceState;
// The pixels a clear covers: the viewport, narrowed to the scissor rectangle
// while the scissor test is on.
Rect ClearArea(const DeviceState& state);

// Vertex and index data that stays put between draws (a mesh's), so that a
// back end may keep a copy in GPU memory: `id` names it and is never reused;
// `version` changes whenever the data did, and the copy is then sent again.
struct ResidentSource {
    std::uint64_t id = 0;
    std::uint64_t version = 0;
    const std::uint8_t* vertices = nullptr;
    std::size_t vertex_bytes = 0;
    const std::uint8_t* indices = nullptr;
    std::size_t index_bytes = 0;
};

// A fresh id for a ResidentSource (process-wide, never handed out twice).
std::uint64_t NextResidentId();

// One draw call as the device hands it over. Vertex and index bytes point at
// the caller's memory or a buffer and are valid during the call only.
struct DrawCall {
    PrimitiveType type = PrimitiveType::kTriangleList;
    std::uint32_t primitive_count = 0;
    std::uint32_t fvf = 0;
    // The layout of the vertex declaration set, or null: then `fvf` tells it.
    const FvfLayout* declared_layout = nullptr;
    const std::uint8_t* vertices = nullptr;
    std::uint32_t vertex_stride = 0;
    std::uint32_t vertex_count = 0;  // vertices reachable from `vertices`
    const std::uint8_t* indices = nullptr;
    Format index_format = kFmtUnknown;  // kFmtIndex16 or kFmtIndex32 when indexed
    std::uint32_t index_count = 0;
    std::int32_t base_vertex = 0;
    // Set when `vertices` and `indices` lie inside this source's data.
    const ResidentSource* resident = nullptr;
};

// A linked shader program of an effect pass, made by the back end.
class NativeProgram {
public:
    virtual ~NativeProgram() = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual const AdapterInfo& adapter() const = 0;

    // Device life: Open once when the device is made; Reset when it is reset.
    // Both (re)create what backs the back buffer and the automatic depth
    // buffer, whose resources the device passes in.
    virtual Hresult Open(Device& device, const PresentParameters& params) = 0;
    virtual Hresult Reset(Device& device, const PresentParameters& params) = 0;
    virtual Hresult Present(Device& device) = 0;

    // Resources: create the GPU side (may fail with kErrOutOfVideoMemory);
    // upload and download of one surface's pixels.
    virtual Hresult CreateTexture(BaseTexture& texture) = 0;
    virtual Hresult CreateSurface(Surface& surface) = 0;
    virtual void Upload(Surface& surface) = 0;
    virtual void Download(Surface& surface) = 0;
    // Video memory left, in bytes.
    virtual std::uint32_t AvailableTextureMem() const = 0;

    virtual Hresult Clear(Device& device, std::uint32_t count, const Rect* rects,
                          std::uint32_t flags, Color color, float z, std::uint32_t stencil) = 0;
    virtual Hresult Draw(Device& device, const DrawCall& call) = 0;
    // The source's data is gone: what the back end kept of it is freed.
    virtual void ReleaseResident(std::uint64_t /*id*/) {}

    // Compiles and links a GLSL vertex and fragment source; `log` receives the
    // compiler's text on failure.
    virtual Hresult CompileProgram(const std::string& vertex, const std::string& fragment,
                                   std::unique_ptr<NativeProgram>* program, std::string* log) = 0;

    // Whether the device takes a value for the render state; drivers that
    // lack a state (vertex fog on some) refuse it with kErrInvalidCall.
    virtual bool AcceptsRenderState(std::uint32_t /*state*/) const { return true; }
    // Whether the device answers a read of the render state; a refused read
    // fails with kErrInvalidCall.
    virtual bool ReadsRenderState(std::uint32_t /*state*/) const { return true; }
    // The same for a sampler state, and for the bound texture, vertex stream
    // and index buffer.
    virtual bool ReadsSamplerState(std::uint32_t /*type*/) const { return true; }
    virtual bool ReadsBindings() const { return true; }
};

// The back ends this layer has.
std::shared_ptr<Backend> CreateRecordingBackend();
// Null when no OpenGL 3.3 core context can be made; `why` tells the reason.
std::shared_ptr<Backend> CreateOpenGlBackend(std::string* why);

}  // namespace gpu
