/*
 * Manages flat images drawn in screen space, either as a textured quad or as an offscreen surface.
 * A plane keeps its untransformed vertices in memory and writes transformed ones to its vertex
 * buffer: changes of placement, colour or alpha set pending flags, and Draw runs Transform before
 * drawing when one is set. Planes enter a shared list on construction and leave it on destruction,
 * and the functions at the end walk that list under D3DLock. Around a device reset,
 * ReleasePlaneSurfacesForReset has to run before it and RestoreAllPlaneSurfaces after it.
 */
#include "graphics/device/d3d_plane.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_log.h"
#include "graphics/device/plane_update.h"
#include "platform/gpu/image.h"
#include "platform/gpu/math.h"
#include "platform/gpu/texture_loader.h"
#include "vlib/file_access.h"

namespace {

// A vector, so that the frame's update step can use indices (UpdateMarkedPlanes).
std::vector<D3DPlane*>& Planes() {
    // Built on first use, so it exists before the first plane registers itself. Callers must hold
    // D3DLock while they use the reference.
    static std::vector<D3DPlane*> planes;
    return planes;
}

// Null until the application object and its device exist, so callers check the result before using
// it.
gpu::Device* Device() {
    return d3d_app ? d3d_app->device : nullptr;
}

// Must match kFvfTex1 byte for byte, 28 bytes in all. Transform and RemakeVB_TVertex2 rely on the
// raw offsets: position at 0, rhw at 12, colour at 16 and texture coordinates at 20.
struct QuadVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

void LogNamed(const char* operation, gpu::Hresult hr, const std::string& name, const char* none) {
    LogDeviceResultNamed(operation, hr, name.empty() ? nullptr : name.c_str(), none);
}

}  // namespace

D3DPlane::D3DPlane() {
    std::lock_guard lock(D3DLock);
    Planes().push_back(this);
}

// Holds the lock throughout, so a walk over the list on another thread cannot meet a plane that is
// half torn down.
D3DPlane::~D3DPlane() {
    std::lock_guard lock(D3DLock);
    surface.Reset();
    system_surface.Reset();
    flags &= ~kHasSurface;
    DropTexture();
    ReleaseVB();
    std::erase(Planes(), this);
}

// The plane may be gone when this returns, so the caller must not touch it afterwards.
void D3DPlane::Release() {
    if (--references <= 0) delete this;
}

// A null text still clears the old name, and is reported as an out-of-memory error.
gpu::Hresult D3DPlane::SetName(const char* text) {
    name.clear();
    if (!text) return gpu::kErrOutOfMemory;
    name = text;
    return gpu::kOk;
}

// Gives back the plane's reference and clears pointer and flag together, so it can be called
// repeatedly.
void D3DPlane::DropTexture() {
    if (texture) texture->Release();
    texture = nullptr;
    flags &= ~kHasTexture;
}

// Replaces any earlier surface. Size and pool are recorded only on success; on failure both
// surfaces and the flag are cleared.
gpu::Hresult D3DPlane::CreateSurface(std::uint32_t w, std::uint32_t h, gpu::Format format,
                                     gpu::Pool surface_pool, const char* log_name) {
    surface.Reset();
    system_surface.Reset();
    gpu::Device* device = Device();
    gpu::Hresult hr =
        device ? device->CreateOffscreenPlainSurface(w, h, format, surface_pool, surface.Put())
               : gpu::kErrFail;
    // Only a default-pool surface gets a second one in system memory. Surfaces in other pools are
    // filled directly, so system_surface stays null for them.
    if (gpu::Succeeded(hr) && surface_pool == gpu::Pool::kDefault) {
        hr = device->CreateOffscreenPlainSurface(w, h, format, gpu::Pool::kSystemMem,
                                                 system_surface.Put());
    }
    if (gpu::Failed(hr)) {
        surface.Reset();
        system_surface.Reset();
        flags &= ~kHasSurface;
        LogDeviceResultNamed("D3DPlane::CreateSurface", hr, log_name, "(NULL)");
        return hr;
    }
    flags |= kHasSurface;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    pool = surface_pool;
    return gpu::kOk;
}

// Decodes an image file into the plane's surface. An existing surface is reused with its size and
// format, so the format argument matters only when a new one is made.
gpu::Hresult D3DPlane::LoadSurface(const char* file_name, gpu::Format format,
                                   gpu::Pool surface_pool) {
    // Read directly, not through the file-data cache: the bytes are decoded
    // once and dropped.
    std::vector<std::uint8_t> bytes;
    if (file_name) {
        if (auto read = LoadWholeFile(file_name)) bytes = std::move(*read);
    }
    gpu::Hresult hr = bytes.empty() ? gpu::kErrFail : gpu::kOk;
    // Set when the file gives no bytes or no usable format is found. A decoding failure later on
    // leaves the surfaces in place.
    bool drop_surfaces = gpu::Failed(hr);
    // Direct3D 9 does not create offscreen plain surfaces in the managed pool, so the default pool
    // with its system-memory copy takes that role.
    if (surface_pool == gpu::Pool::kManaged) surface_pool = gpu::Pool::kDefault;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (gpu::Succeeded(hr) && !surface) {
        gpu::ImageInfo info;
        hr = gpu::GetImageInfoFromMemory(bytes.data(), size, &info);
        if (gpu::Succeeded(hr)) {
            // Without a requested format, the file's own format is the starting point for the
            // device's choice.
            gpu::Format chosen = format != gpu::kFmtUnknown ? format : info.format;
            hr = ChooseDeviceFormat(gpu::ResourceType::kSurface, &chosen);
            if (gpu::Failed(hr)) {
                drop_surfaces = true;
            } else {
                hr = CreateSurface(info.width, info.height, chosen, surface_pool, file_name);
            }
        }
    }
    if (gpu::Succeeded(hr)) {
        // A default-pool surface is filled through its system-memory copy,
        // which also serves to restore it after a device reset.
        gpu::Surface* target = system_surface ? system_surface.Get() : surface.Get();
        hr = gpu::LoadSurfaceFromFileInMemory(target, palette.data(), /*dest_rect=*/nullptr,
                                              bytes.data(), size, /*source_rect=*/nullptr,
                                              gpu::kFilterNone, /*color_key=*/0, nullptr);
        if (gpu::Succeeded(hr) && system_surface) {
            gpu::Device* device = Device();
            // UpdateSurface copies from system memory to the default pool, so the decoded image
            // reaches the surface the device uses only through this call.
            hr = device
                     ? device->UpdateSurface(system_surface.Get(), nullptr, surface.Get(), nullptr)
                     : gpu::kErrFail;
        }
    }
    if (gpu::Succeeded(hr) && name.empty()) name = FileNamePart(file_name);
    if (drop_surfaces) {
        surface.Reset();
        system_surface.Reset();
        flags &= ~kHasSurface;
    }
    if (gpu::Failed(hr)) LogDeviceResultNamed("D3DPlane::LoadSurface", hr, file_name, "(NULL)");
    return hr;
}

void D3DPlane::ReleaseVB() {
    vertex_buffer.Reset();
    vertices.clear();
    flags &= ~kHasVertexBuffer;
}

// Keeps a copy of the source vertices and makes the buffer for them. The data must not point into
// this plane's own vertices, because ReleaseVB empties them before they are read.
gpu::Hresult D3DPlane::CreateVB(gpu::PrimitiveType type, std::uint32_t format, const void* data,
                                std::uint32_t count, std::uint32_t usage, gpu::Pool vb_pool) {
    ReleaseVB();
    gpu::Hresult hr = gpu::kOk;
    std::uint32_t size = 0;
    if (format == kFvfTex1) {
        // Position, rhw, colour and one coordinate pair take 28 bytes; a second pair adds 8 and
        // gives 36.
        size = 28;
    } else if (format == kFvfTex2) {
        size = 36;
    } else {
        log_printf("%s: invalid fvf format.", "D3DPlane::CreateVB");
        hr = gpu::kErrInvalidArg;
    }
    gpu::Device* device = Device();
    if (gpu::Succeeded(hr) && !device) hr = gpu::kErrFail;
    if (gpu::Succeeded(hr)) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        vertices.assign(bytes, bytes + std::size_t(count) * size);
        hr = device->CreateVertexBuffer(count * size, usage, format, vb_pool, vertex_buffer.Put());
    }
    if (gpu::Failed(hr)) {
        vertices.clear();
        vertex_buffer.Reset();
        LogNamed("D3DPlane::CreateVB", hr, name, "no name");
        return hr;
    }
    flags |= kHasVertexBuffer;
    primitive_type = type;
    fvf = format;
    vertex_size = size;
    vertex_count = count;
    // The new buffer has no contents yet, so a full refresh writes every field of each vertex and
    // works out the bounds.
    return Transform(true);
}

// Widens the vertices to two coordinate pairs, the second starting as a copy of the first. A plane
// that already has this layout is left alone.
gpu::Hresult D3DPlane::RemakeVB_TVertex2() {
    if (fvf == kFvfTex2) return gpu::kOk;
    gpu::Hresult hr = gpu::kOk;
    if (vertices.empty() || fvf != kFvfTex1) hr = gpu::kErrFail;
    if (gpu::Succeeded(hr)) {
        std::vector<std::uint8_t> wide(std::size_t(vertex_count) * 36);
        for (std::uint32_t i = 0; i < vertex_count; ++i) {
            std::memcpy(&wide[i * 36], &vertices[i * 28], 28);
            // For vertex 1 this copies the pair at byte 28 + 20 = 48 of the old array to byte 36 +
            // 28 = 64 of the new one.
            std::memcpy(&wide[i * 36 + 28], &vertices[i * 28 + 20], 8);
        }
        hr =
            CreateVB(primitive_type, kFvfTex2, wide.data(), vertex_count, 0, gpu::Pool::kSystemMem);
    }
    if (gpu::Failed(hr)) LogNamed("D3DPlane::RemakeVB_TVertex2", hr, name, "no name");
    return hr;
}

// Recomputes the buffer from the source vertices, so repeated changes do not accumulate rounding
// errors. With refresh_all false only pending changes are written. If the lock fails the pending
// flags stay set, and the next Draw tries again.
gpu::Hresult D3DPlane::Transform(bool refresh_all) {
    if (!vertex_buffer) return gpu::kErrFail;
    // The pivot moves to the origin first, so that flips, scaling and rotation all turn around it
    // before the plane is placed.
    gpu::Matrix m = gpu::MatrixTranslation(-pivot[0], -pivot[1], 0);
    // A negative scale becomes a half turn followed by scaling with the magnitude. With a scale of
    // -2, x = 3 measured from the pivot becomes -3 and then -6.
    if (scale[0] < 0) m = gpu::MatrixMultiply(m, gpu::MatrixRotationY(std::numbers::pi_v<float>));
    if (scale[1] < 0) m = gpu::MatrixMultiply(m, gpu::MatrixRotationX(std::numbers::pi_v<float>));
    m = gpu::MatrixMultiply(m, gpu::MatrixScaling(std::fabs(scale[0]), std::fabs(scale[1]), 1));
    m = gpu::MatrixMultiply(m, gpu::MatrixRotationZ(rotation));
    m = gpu::MatrixMultiply(m, gpu::MatrixTranslation(position[0], position[1], position[2]));
    // Starts inside out so that the first vertex replaces all four values.
    bounds[0] = bounds[1] = FLT_MAX;
    bounds[2] = bounds[3] = -FLT_MAX;
    void* locked = nullptr;
    const gpu::Hresult hr = vertex_buffer->Lock(0, 0, &locked, 0);
    if (gpu::Failed(hr)) {
        LogNamed("D3DPlane::Transform", hr, name, "no name");
        return hr;
    }
    auto* out = static_cast<std::uint8_t*>(locked);
    const bool centres = (flags & kPixelCentres) != 0;
    for (std::uint32_t i = 0; i < vertex_count; ++i) {
        std::uint8_t* dst = out + std::size_t(i) * vertex_size;
        const std::uint8_t* src = vertices.data() + std::size_t(i) * vertex_size;
        // Copies rhw, colour and texture coordinates, everything after the 12 bytes of position
        // that are computed below.
        if (refresh_all) std::memcpy(dst + 12, src + 12, vertex_size - 12);
        float xyz[3];
        // Reads the position already in the buffer, so the bounds come out right when only colour
        // or alpha is pending.
        std::memcpy(xyz, dst, 12);
        if (refresh_all || (flags & kTransformPending)) {
            float p[2];
            std::memcpy(p, src, 8);
            // Corners lie half a pixel off, so kPixelCentres shifts them to whole numbers for the
            // transform and back afterwards. At scale 2 with pivot and position 0, a 64-pixel quad
            // from -0.5 to 63.5 then becomes -0.5 to 127.5 instead of -1 to 127.
            const float c = centres ? 0.5f : 0.0f;
            const gpu::Vector3 r = gpu::Vec3TransformCoord({p[0] + c, p[1] + c, 0}, m);
            xyz[0] = r.x - c;
            xyz[1] = r.y - c;
            // The source depth is ignored; the result comes from position[2] and is kept within
            // the 0 to 1 depth range.
            xyz[2] = std::clamp(r.z, 0.0f, 1.0f);
            std::memcpy(dst, xyz, 12);
        }
        if (flags & kColourPending) std::memcpy(dst + 16, &colour, 4);
        // Comes after the colour step and wins when both are pending. It takes RGB from the source
        // vertex and only the alpha from colour: 0xFFFFFFFF with a colour of 0x80FF0000 gives
        // 0x80FFFFFF.
        if (flags & kAlphaPending) {
            std::uint32_t c;
            std::memcpy(&c, src + 16, 4);
            c = (c & 0x00FFFFFF) | (colour & 0xFF000000);
            std::memcpy(dst + 16, &c, 4);
        }
        bounds[0] = std::min(bounds[0], xyz[0]);
        bounds[1] = std::min(bounds[1], xyz[1]);
        bounds[2] = std::max(bounds[2], xyz[0]);
        bounds[3] = std::max(bounds[3], xyz[1]);
    }
    vertex_buffer->Unlock();
    flags &= ~(kTransformPending | kColourPending | kAlphaPending);
    return gpu::kOk;
}

// Needs a texture, and makes a quad of the image's own size. The half-pixel offset lines texels up
// with pixels in Direct3D 9.
gpu::Hresult D3DPlane::BuildQuad(bool mirror, gpu::Pool vb_pool) {
    const float cw = float(texture->content_width), ch = float(texture->content_height);
    // The image may fill only part of the texture: 100 pixels in a width of 128 give u = 0.78125.
    // Mirroring swaps the left and right values, so the unused part stays hidden.
    const float u = texture->texture_width ? cw / float(texture->texture_width) : 0;
    const float v = texture->texture_height ? ch / float(texture->texture_height) : 0;
    const float u_left = mirror ? u : 0, u_right = mirror ? 0 : u;
    const QuadVertex quad[4] = {
        {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u_left, 0},
        {cw - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u_right, 0},
        {-0.5f, ch - 0.5f, 0, 1, 0xFFFFFFFF, u_left, v},
        {cw - 0.5f, ch - 0.5f, 0, 1, 0xFFFFFFFF, u_right, v},
    };
    return CreateVB(gpu::PrimitiveType::kTriangleStrip, kFvfTex1, quad, 4, 0, vb_pool);
}

gpu::Hresult D3DPlane::CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t usage,
                                     gpu::Format format, bool adopt_size) {
    // The old reference has to be released first, because the creation call below overwrites the
    // pointer.
    DropTexture();
    ReleaseVB();
    gpu::Hresult hr = CreateEmptyTexture(&texture, w, h, usage, format, gpu::Pool::kDefault);
    if (gpu::Succeeded(hr)) {
        flags |= kHasTexture;
        hr = BuildQuad((flags & kMirrorU) != 0, gpu::Pool::kSystemMem);
    }
    if (gpu::Failed(hr)) {
        LogNamed("D3DPlane::CreateTexture", hr, name, "(NULL)");
        return hr;
    }
    // Without adopt_size, width, height and pool keep their earlier values while the quad still
    // takes the new texture's size.
    if (adopt_size) {
        width = static_cast<std::int32_t>(texture->content_width);
        height = static_cast<std::int32_t>(texture->content_height);
        pool = gpu::Pool::kDefault;
    }
    flags |= kOwnBlankTexture;
    return gpu::kOk;
}

gpu::Hresult D3DPlane::LoadTexture(const char* file_name, std::uint32_t texture_flags,
                                   std::uint32_t usage, gpu::Format format,
                                   gpu::Pool texture_pool) {
    DropTexture();
    ReleaseVB();
    // The mirror bit is stored in the plane's flags, where a later CreateTexture also finds it.
    if (texture_flags & kMirrorU) {
        flags |= kMirrorU;
    } else {
        flags &= ~kMirrorU;
    }
    gpu::Hresult hr =
        GetTextureByName(file_name, &texture, texture_flags, usage, format, texture_pool);
    if (gpu::Succeeded(hr)) {
        flags |= kHasTexture;
        if (name.empty()) name = FileNamePart(file_name);
        hr = BuildQuad((flags & kMirrorU) != 0, gpu::Pool::kSystemMem);
    }
    if (gpu::Failed(hr)) {
        LogNamed("D3DPlane::LoadTexture", hr, name, "(NULL)");
        return hr;
    }
    width = static_cast<std::int32_t>(texture->content_width);
    height = static_cast<std::int32_t>(texture->content_height);
    pool = texture_pool;
    return gpu::kOk;
}

gpu::Hresult D3DPlane::Draw(bool set_blending) {
    gpu::Device* device = Device();
    gpu::Hresult hr =
        (device && vertex_buffer && (flags & kHasVertexBuffer)) ? gpu::kOk : gpu::kErrFail;
    // Changes made since the last draw are applied here in one pass, however many there were.
    if (gpu::Succeeded(hr) && (flags & (kTransformPending | kColourPending | kAlphaPending))) {
        hr = Transform(false);
    }
    if (gpu::Succeeded(hr)) {
        // A filter of 0 leaves the device's current sampler filters as they are.
        if (filter != 0) {
            device->SetSamplerState(0, gpu::kSampMinFilter, filter);
            device->SetSamplerState(0, gpu::kSampMagFilter, filter);
        }
        if (set_blending) {
            device->SetRenderState(gpu::kRsSrcBlend, source_blend);
            device->SetRenderState(gpu::kRsDestBlend, destination_blend);
        }
        hr = device->SetStreamSource(0, vertex_buffer.Get(), 0, vertex_size);
    }
    if (gpu::Succeeded(hr)) hr = device->SetFVF(fvf);
    if (gpu::Succeeded(hr)) {
        const gpu::Hresult set = device->SetTexture(0, texture ? texture->texture.Get() : nullptr);
        // A failure here is only logged and the quad is still drawn. A null texture is also
        // allowed and clears the stage.
        if (gpu::Failed(set)) LogDeviceResult("D3D_SetTexture", set);
        // In a strip, n vertices form n - 2 triangles, so the 4 corners of a quad give 2.
        hr = device->DrawPrimitive(primitive_type, 0, vertex_count - 2);
    }
    if (gpu::Failed(hr)) LogNamed("D3DPlane::Draw", hr, name, "no name");
    return hr;
}

// A plane without an update callback counts as success; a callback that returns false is logged
// and reported as a failure.
gpu::Hresult D3DPlane::Update(double elapsed) {
    if (!update) return gpu::kOk;
    if (update(this, elapsed, update_data)) return gpu::kOk;
    LogNamed("D3DPlane::Update", gpu::kErrFail, name, "(NULL)");
    return gpu::kErrFail;
}

// Default-pool resources must be released before a device reset. kHasSurface and the system-memory
// copy stay, which is how RestoreSurface knows what to bring back.
void D3DPlane::ReleaseSurfaceForReset() {
    if ((flags & kHasSurface) && pool == gpu::Pool::kDefault) surface.Reset();
}

gpu::Hresult D3DPlane::RestoreSurface() {
    if (!(flags & kHasSurface) || pool != gpu::Pool::kDefault || !system_surface) {
        return gpu::kOk;
    }
    gpu::Device* device = Device();
    gpu::Hresult hr = device ? gpu::kOk : gpu::kErrFail;
    // The size and format come from the system-memory copy. A surface that still exists is kept,
    // but its pixels are copied again either way.
    if (gpu::Succeeded(hr) && !surface) {
        const gpu::SurfaceDesc& d = system_surface->desc();
        hr = device->CreateOffscreenPlainSurface(d.width, d.height, d.format, gpu::Pool::kDefault,
                                                 surface.Put());
    }
    if (gpu::Succeeded(hr)) {
        hr = device->UpdateSurface(system_surface.Get(), nullptr, surface.Get(), nullptr);
    }
    if (gpu::Failed(hr)) LogNamed("D3DPlane::RestoreSurface", hr, name, "(NULL)");
    return hr;
}

// Makes a quad that shows a rectangle of the texture, or all of it when source is null. The new
// plane is stored in *out before its buffer is made, so *out is set even if that step fails.
gpu::Hresult CreateQuadPlane(D3DTexture* texture, D3DPlane** out, const gpu::Rect* source) {
    *out = nullptr;
    if (!texture) return gpu::kErrInvalidArg;
    const gpu::Rect r = source ? *source
                               : gpu::Rect{0, 0, std::int32_t(texture->texture_width),
                                           std::int32_t(texture->texture_height)};
    auto* plane = new (std::nothrow) D3DPlane();
    if (!plane) return gpu::kErrOutOfMemory;
    *out = plane;
    const float w = float(r.right - r.left), h = float(r.bottom - r.top);
    // A width of 0 is replaced by 1 to avoid dividing by zero.
    const float tw = texture->texture_width ? float(texture->texture_width) : 1;
    const float th = texture->texture_height ? float(texture->texture_height) : 1;
    // In a texture 128 wide, a rectangle from 32 to 64 gives u from 0.25 to 0.5 and a quad 32
    // pixels wide.
    const float u0 = r.left / tw, u1 = r.right / tw, v0 = r.top / th, v1 = r.bottom / th;
    const QuadVertex quad[4] = {
        {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u0, v0},
        {w - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, u1, v0},
        {-0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, u0, v1},
        {w - 0.5f, h - 0.5f, 0, 1, 0xFFFFFFFF, u1, v1},
    };
    // The vertices live in system memory, so that a device reset need not
    // release and rebuild them.
    const gpu::Hresult hr = plane->CreateVB(gpu::PrimitiveType::kTriangleStrip, D3DPlane::kFvfTex1,
                                            quad, 4, 0, gpu::Pool::kSystemMem);
    // The plane holds its own reference, which DropTexture gives back; the caller keeps the one it
    // had.
    texture->AddRef();
    plane->texture = texture;
    plane->flags |= D3DPlane::kHasTexture;
    return hr;
}

// As in CreateQuadPlane, *out holds the plane even when loading fails, so the result code has to
// be checked separately.
gpu::Hresult CreatePlaneFromFile(const char* file_name, D3DPlane** out, bool as_texture,
                                 std::uint32_t texture_flags, std::uint32_t usage,
                                 gpu::Format format, gpu::Pool pool) {
    *out = nullptr;
    auto* plane = new (std::nothrow) D3DPlane();
    if (!plane) return gpu::kErrOutOfMemory;
    *out = plane;
    if (as_texture) return plane->LoadTexture(file_name, texture_flags, usage, format, pool);
    return plane->LoadSurface(file_name, format, pool);
}

// Returns a snapshot that can be walked without the lock. No references are added, so a plane in
// it may be destroyed meanwhile.
std::vector<D3DPlane*> PlaneList() {
    std::lock_guard lock(D3DLock);
    return {Planes().begin(), Planes().end()};
}

std::size_t plane_count() {
    std::lock_guard lock(D3DLock);
    return Planes().size();
}

void UpdatePlanesForFrame(double elapsed) {
    // The pending bit is defined in two headers, and this stops the build if they drift apart.
    static_assert(D3DPlane::kUpdatePending == graphics::kPlaneUpdatePending);
    std::lock_guard lock(D3DLock);
    graphics::UpdateMarkedPlanes(Planes(), elapsed);
}

// A failing plane does not stop the others; the last failure is returned.
gpu::Hresult DrawPlanesAfterScene() {
    std::lock_guard lock(D3DLock);
    gpu::Hresult result = gpu::kOk;
    for (D3DPlane* plane : Planes()) {
        if (!(plane->flags & D3DPlane::kDrawAfterScene)) continue;
        const gpu::Hresult hr = plane->Draw(true);
        if (gpu::Failed(hr)) result = hr;
    }
    return result;
}

// Releases the front plane until the list is empty, so a plane with three references takes three
// passes. The destructor takes D3DLock again and erases the plane from the list, so the lock must
// be re-entrant and no iterator may be kept.
void ReleaseAllPlanes() {
    std::lock_guard lock(D3DLock);
    while (!Planes().empty()) Planes().front()->Release();
}

void ReleasePlaneSurfacesForReset() {
    std::lock_guard lock(D3DLock);
    for (D3DPlane* plane : Planes()) plane->ReleaseSurfaceForReset();
}

// Stops at the first failure, leaving the planes after it unrestored until the next call.
gpu::Hresult RestoreAllPlaneSurfaces() {
    std::lock_guard lock(D3DLock);
    for (D3DPlane* plane : Planes()) {
        const gpu::Hresult hr = plane->RestoreSurface();
        if (gpu::Failed(hr)) return hr;
    }
    return gpu::kOk;
}
