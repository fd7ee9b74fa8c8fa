// Screen-space planes: a small buffer of pre-transformed vertices (a quad as
// a rule) with position, pivot, scale, rotation, colour and blending, drawn
// with a texture or holding a surface of its own. Every plane sits in the
// process-wide plane list so that device resets can rebuild plane surfaces and
// the frame can run plane updates and draw planes after the scene.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/resource.h"
#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"

class D3DTexture;

class D3DPlane {
public:
    // Flags.
    static constexpr std::uint32_t kHasTexture = 0x1;
    static constexpr std::uint32_t kHasSurface = 0x2;
    static constexpr std::uint32_t kHasVertexBuffer = 0x4;
    static constexpr std::uint32_t kTransformPending = 0x10000;
    static constexpr std::uint32_t kColourPending = 0x20000;
    static constexpr std::uint32_t kAlphaPending = 0x40000;
    static constexpr std::uint32_t kUpdatePending = 0x80000;
    static constexpr std::uint32_t kDrawAfterScene = 0x100000;
    static constexpr std::uint32_t kOwnBlankTexture = 0x200000;
    static constexpr std::uint32_t kMirrorU = 0x400000;
    static constexpr std::uint32_t kPixelCentres = 0x800000;

    static constexpr std::uint32_t kFvfTex1 = 0x144;
    static constexpr std::uint32_t kFvfTex2 = 0x244;

    using UpdateCallback = bool (*)(D3DPlane* plane, double elapsed, void* data);

    // One palette colour, in the order the picture decoder reads it.
    struct PaletteEntry {
        std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
    };

    std::int32_t references = 1;
    std::uint32_t flags = 0;
    std::string name;  // empty: none
    gpu::Ref<gpu::Surface> surface;
    // The own surface's system-memory copy while that is in the default pool.
    gpu::Ref<gpu::Surface> system_surface;
    std::array<PaletteEntry, 256> palette{};  // for pictures decoded into the own surface
    gpu::PrimitiveType primitive_type = gpu::PrimitiveType(1);
    std::uint32_t vertex_size = 0;
    std::uint32_t fvf = 0;
    std::vector<std::uint8_t> vertices;  // the untransformed copy
    gpu::Ref<gpu::VertexBuffer> vertex_buffer;
    std::uint32_t vertex_count = 0;
    D3DTexture* texture = nullptr;
    gpu::Pool pool = gpu::Pool::kDefault;
    UpdateCallback update = nullptr;
    void* update_data = nullptr;
    bool has_update() const { return update != nullptr; }
    float bounds[4] = {};
    float position[3] = {};
    std::int32_t width = 0, height = 0;
    float pivot[2] = {};
    float scale[2] = {1, 1};
    float rotation = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    std::uint32_t filter = 0;
    std::uint32_t source_blend = 5, destination_blend = 6;

    // Initial values; appended to the plane list.
    D3DPlane();
    D3DPlane(const D3DPlane&) = delete;
    D3DPlane& operator=(const D3DPlane&) = delete;
    virtual ~D3DPlane();

    void AddRef() { ++references; }
    void Release();
    gpu::Hresult SetName(const char* text);
    gpu::Hresult CreateSurface(std::uint32_t w, std::uint32_t h, gpu::Format format,
                               gpu::Pool surface_pool, const char* log_name);
    // Decodes a picture file into the own surface, made first (the picture's
    // size; `format` 0 takes the picture's, substituted as the device needs)
    // when there is none. A managed pool means the default pool. E_FAIL, with
    // both surfaces released, when the file cannot be read.
    gpu::Hresult LoadSurface(const char* file_name, gpu::Format format, gpu::Pool surface_pool);
    gpu::Hresult CreateVB(gpu::PrimitiveType type, std::uint32_t format, const void* data,
                          std::uint32_t count, std::uint32_t usage, gpu::Pool vb_pool);
    gpu::Hresult RemakeVB_TVertex2();
    void ReleaseVB();
    gpu::Hresult Transform(bool refresh_all);
    gpu::Hresult CreateTexture(std::uint32_t w, std::uint32_t h, std::uint32_t usage,
                               gpu::Format format, bool adopt_size);
    gpu::Hresult LoadTexture(const char* file_name, std::uint32_t texture_flags,
                             std::uint32_t usage, gpu::Format format, gpu::Pool texture_pool);
    gpu::Hresult Draw(bool set_blending);
    gpu::Hresult Update(double elapsed);

    // Device reset halves for a plane with its own surface.
    void ReleaseSurfaceForReset();
    gpu::Hresult RestoreSurface();

private:
    void DropTexture();
    gpu::Hresult BuildQuad(bool mirror, gpu::Pool vb_pool);
    const char* LogName(const char* none) const { return name.empty() ? none : name.c_str(); }
};

gpu::Hresult CreateQuadPlane(D3DTexture* texture, D3DPlane** out, const gpu::Rect* source);
// A new plane showing the picture file as a texture (`as_texture`) or in its
// own surface; the plane is returned in *out also when the load fails.
gpu::Hresult CreatePlaneFromFile(const char* file_name, D3DPlane** out, bool as_texture,
                                 std::uint32_t texture_flags, std::uint32_t usage,
                                 gpu::Format format, gpu::Pool pool);

// The plane list, in construction order (a copy taken under the device lock).
std::vector<D3DPlane*> PlaneList();
std::size_t plane_count();
// The frame's plane step, under the device lock: marks every plane that has an
// update callback, then updates the first marked plane in list order until
// none is left, so that an update may add or remove planes.
void UpdatePlanesForFrame(double elapsed);
// Draws every plane marked to be drawn after the scene.
gpu::Hresult DrawPlanesAfterScene();
// Drops one reference of each plane until the list is empty (device release).
void ReleaseAllPlanes();
// Before a device reset: every plane lets go of its device surface.
void ReleasePlaneSurfacesForReset();
// After a successful reset: every plane makes its surface again; the first
// failure is returned.
gpu::Hresult RestoreAllPlaneSurfaces();
