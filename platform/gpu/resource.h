// Device resources: surfaces, textures (plain and cube), vertex and index
// buffers. Every resource keeps its pixels or bytes in system memory; the back
// end mirrors them on the GPU and the dirty flags tell which side is newer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/types.h"
#include "platform/gpu/unknown.h"
#include "platform/gpu/zeroed_allocator.h"

namespace gpu {

class Backend;
class Device;
class BaseTexture;

// What a back end keeps for a resource; destroyed with the resource.
class NativeObject {
public:
    virtual ~NativeObject() = default;
};

// A surface's pixels in system memory, zero when made.
using SurfacePixels = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// A resource does not keep its device alive (the device's bindings hold
// resources, and the reverse would be a cycle): once the device is gone,
// GetDevice() is null and the resource only frees itself. The back end stays
// alive as long as any resource of it does.
class Resource : public Unknown {
public:
    Device* GetDevice() const { return device_; }
    Backend& backend() const { return *backend_; }
    Pool GetPool() const { return pool_; }
    std::uint32_t GetUsage() const { return usage_; }
    virtual ResourceType GetType() const = 0;

    // The back end's object for this resource.
    NativeObject* native() const { return native_.get(); }
    void set_native(std::unique_ptr<NativeObject> native) { native_ = std::move(native); }

protected:
    Resource(Device* device, Pool pool, std::uint32_t usage, bool implicit);
    ~Resource() override;

private:
    friend class Device;

    Device* device_;
    std::shared_ptr<Backend> backend_;
    Pool pool_;
    std::uint32_t usage_;
    bool implicit_;  // not counted on its own as a default-pool resource
    std::unique_ptr<NativeObject> native_;
};

class Surface : public Resource {
public:
    // A surface of a texture shares the texture's reference count.
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    ResourceType GetType() const override { return ResourceType::kSurface; }

    Hresult GetDesc(SurfaceDesc* desc) const;
    const SurfaceDesc& desc() const { return desc_; }
    // Locks the whole surface or a rectangle; the pointer addresses the
    // rectangle's first pixel (first block for block formats).
    Hresult LockRect(LockedRect* locked, const Rect* rect, std::uint32_t flags);
    Hresult UnlockRect();
    bool locked() const { return locked_; }

    // The texture this surface is a level or face of, or null.
    BaseTexture* container() const { return container_; }
    std::uint32_t level() const { return level_; }
    std::uint32_t face() const { return face_; }

    // System-memory pixels and the newer-side flags (back ends and copies).
    SurfacePixels& pixels() { return pixels_; }
    std::int32_t pitch() const { return pitch_; }
    bool cpu_dirty = false;  // system memory is newer than the GPU copy
    bool gpu_dirty = false;  // the GPU copy is newer (drawn into)
    // Brings system memory up to date (downloads when the GPU copy is newer).
    void SyncToCpu();
    void MarkCpuWritten();
    // Changes at every MarkCpuWritten, to a number no surface has had before.
    std::uint64_t contents_version() const { return contents_version_; }

private:
    friend class Device;
    friend class Texture;
    friend class CubeTexture;
    Surface(Device* device, const SurfaceDesc& desc, bool implicit, BaseTexture* container,
            std::uint32_t level, std::uint32_t face);

    SurfaceDesc desc_;
    SurfacePixels pixels_;
    std::int32_t pitch_ = 0;
    BaseTexture* container_ = nullptr;
    std::uint32_t level_ = 0, face_ = 0;
    bool locked_ = false;
    bool lock_writes_ = false;
    std::uint64_t contents_version_;
};

class BaseTexture : public Resource {
public:
    std::uint32_t GetLevelCount() const { return levels_; }
    Format format() const { return format_; }
    // Every surface of the texture: levels of a plain texture, face * levels +
    // level of a cube.
    virtual std::vector<Surface*> surfaces() const = 0;

protected:
    BaseTexture(Device* device, Pool pool, std::uint32_t usage, Format format, std::uint32_t levels)
        : Resource(device, pool, usage, false), format_(format), levels_(levels) {}

    Format format_;
    std::uint32_t levels_;
};

// The lowest and highest alpha (0..255) over a set of texels.
struct AlphaSpan {
    std::uint8_t low = 0, high = 255;
};

class Texture : public BaseTexture {
public:
    ResourceType GetType() const override { return ResourceType::kTexture; }
    Hresult GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const;
    // Adds a reference to the texture.
    Hresult GetSurfaceLevel(std::uint32_t level, Surface** surface);
    Hresult LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect,
                     std::uint32_t flags);
    Hresult UnlockRect(std::uint32_t level);
    Hresult AddDirtyRect(const Rect* rect);
    std::vector<Surface*> surfaces() const override;
    Surface* level(std::uint32_t i) const { return i < levels_ ? surfaces_[i].get() : nullptr; }
    // The alpha of every texel of every level as drawing samples it (255 for
    // formats without alpha), read from system memory when first asked after
    // a level was written. A render target's texels change on the GPU, so its
    // span is the whole 0..255.
    AlphaSpan TexelAlphaSpan();

private:
    friend class Device;
    Texture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
            std::uint32_t usage, Format format, Pool pool);
    ~Texture() override;

    std::vector<std::unique_ptr<Surface>> surfaces_;
    AlphaSpan alpha_span_;
    std::uint64_t alpha_span_versions_ = 0;  // the levels' contents versions it was read at
};

class CubeTexture : public BaseTexture {
public:
    ResourceType GetType() const override { return ResourceType::kCubeTexture; }
    Hresult GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const;
    Hresult GetCubeMapSurface(CubeFace face, std::uint32_t level, Surface** surface);
    Hresult LockRect(CubeFace face, std::uint32_t level, LockedRect* locked, const Rect* rect,
                     std::uint32_t flags);
    Hresult UnlockRect(CubeFace face, std::uint32_t level);
    std::vector<Surface*> surfaces() const override;
    Surface* face(CubeFace face, std::uint32_t level) const;

private:
    friend class Device;
    CubeTexture(Device* device, std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                Format format, Pool pool);
    ~CubeTexture() override;

    std::vector<std::unique_ptr<Surface>> surfaces_;  // face * levels + level
};

class VertexBuffer : public Resource {
public:
    ResourceType GetType() const override { return ResourceType::kVertexBuffer; }
    Hresult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    Hresult Unlock();
    std::uint32_t fvf() const { return fvf_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Changes when the buffer is made and at each writing lock and its
    // unlock, to a number no buffer has had before: a back end that keeps a
    // copy of the bytes sends them again when it changed.
    std::uint64_t contents_version() const { return contents_version_; }

private:
    friend class Device;
    VertexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                 Pool pool);
    std::vector<std::uint8_t> bytes_;
    std::uint32_t fvf_;
    std::uint64_t contents_version_;
    bool writing_ = false;
};

class IndexBuffer : public Resource {
public:
    ResourceType GetType() const override { return ResourceType::kIndexBuffer; }
    Hresult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    Hresult Unlock();
    Format format() const { return format_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Changes when the buffer is made and at each writing lock and its
    // unlock, to a number no buffer has had before: a back end that keeps a
    // copy of the bytes sends them again when it changed.
    std::uint64_t contents_version() const { return contents_version_; }

private:
    friend class Device;
    IndexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, Format format,
                Pool pool);
    std::vector<std::uint8_t> bytes_;
    Format format_;
    std::uint64_t contents_version_;
    bool writing_ = false;
};

}  // namespace gpu
