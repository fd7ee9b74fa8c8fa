// Device resources and their system-memory contents.
#include "platform/gpu/resource.h"

#include <algorithm>
#include <atomic>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/format.h"

namespace gpu {

namespace {

// Contents versions of buffers and surfaces, process-wide, so that a
// resource made anew never takes the number of an older one.
std::uint64_t NextContentsVersion() {
    // Starts at 1, so no contents get version 0. Relaxed order is enough: the numbers must only
    // differ, and they order no other data.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::uint32_t Unknown::AddRef() {
    return ++refs_;
}

std::uint32_t Unknown::Release() {
    // Kept in a local because the members are gone after the delete.
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

Resource::Resource(Device* device, Pool pool, std::uint32_t usage, bool implicit)
    : device_(device), backend_(device->backend_), pool_(pool), usage_(usage), implicit_(implicit) {
    device_->all_resources_.insert(this);
    // Implicit resources, among them the levels of textures, are left out of the default-pool set
    // but still listed among all.
    if (pool_ == Pool::kDefault && !implicit_) device_->default_resources_.insert(this);
}

Resource::~Resource() {
    native_.reset();
    // The link may be null by now, and then there are no sets to leave. Erasing from the
    // default-pool set does nothing for a resource never put there, so the pool is not asked
    // again.
    if (device_) {
        device_->all_resources_.erase(this);
        device_->default_resources_.erase(this);
    }
}

// ---- Surface

Surface::Surface(Device* device, const SurfaceDesc& desc, bool implicit, BaseTexture* container,
                 std::uint32_t level, std::uint32_t face)
    : Resource(device, desc.pool, desc.usage, implicit || container != nullptr),
      desc_(desc),
      container_(container),
      level_(level),
      face_(face),
      contents_version_(NextContentsVersion()) {
    // Depth and unknown formats get no memory here; their empty pixels_ is what makes LockRect
    // refuse them.
    const FormatInfo* info = FindFormat(desc.format);
    if (info && !info->depth) {
        pitch_ = std::int32_t(RowPitch(desc.format, desc.width));
        // Zero from the allocator: pages nobody writes are never touched.
        pixels_.resize(std::size_t(pitch_) * RowCount(desc.format, desc.height));
    }
}

// A level counts on its texture, so holding one level keeps the texture and all its levels alive.
std::uint32_t Surface::AddRef() {
    return container_ ? container_->AddRef() : Unknown::AddRef();
}

// Releasing the last reference through a level destroys the texture and this surface with it, so
// nothing may touch the surface afterwards.
std::uint32_t Surface::Release() {
    return container_ ? container_->Release() : Unknown::Release();
}

Hresult Surface::GetDesc(SurfaceDesc* desc) const {
    if (!desc) return kErrInvalidCall;
    *desc = desc_;
    return kOk;
}

void Surface::SyncToCpu() {
    if (gpu_dirty) {
        backend().Download(*this);
        gpu_dirty = false;
    }
}

// Declares the system-memory copy the newest. Contents only on the GPU are given up by this, so a
// caller that changes just part of the surface calls SyncToCpu first, as LockRect does.
void Surface::MarkCpuWritten() {
    cpu_dirty = true;
    gpu_dirty = false;
    contents_version_ = NextContentsVersion();
}

Hresult Surface::LockRect(LockedRect* locked, const Rect* rect, std::uint32_t flags) {
    if (!locked || locked_ || pixels_.empty()) return kErrInvalidCall;
    Rect r{0, 0, std::int32_t(desc_.width), std::int32_t(desc_.height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom) {
            return kErrInvalidCall;
        }
        r = *rect;
    }
    SyncToCpu();
    // The format is known here: pixels_ is filled only when FindFormat succeeded, and an empty one
    // was refused above.
    const FormatInfo* info = FindFormat(desc_.format);
    std::size_t offset;
    if (info->block) {
        // Blocks are 4 x 4 pixels, so one takes bits * 16 / 8 = bits * 2 bytes, and pitch_ spans a
        // row of blocks. At 4 bits per pixel, left 8 and top 4 give pitch_ + 2 * 8 bytes. A corner
        // inside a block rounds down to the block's start.
        offset = std::size_t(r.top / 4) * pitch_ + std::size_t(r.left / 4) * info->bits * 2;
    } else {
        offset = std::size_t(r.top) * pitch_ + std::size_t(r.left) * (info->bits / 8);
    }
    locked->bits = pixels_.data() + offset;
    locked->pitch = pitch_;
    locked_ = true;
    lock_writes_ = (flags & kLockReadOnly) == 0;
    return kOk;
}

Hresult Surface::UnlockRect() {
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    if (lock_writes_) MarkCpuWritten();
    return kOk;
}

// ---- Texture

namespace {

// Counts the halvings of the longer side down to 1: 256 x 64 has 9 levels, 5 x 3 has 3 (5, 2, 1).
std::uint32_t FullChain(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    for (std::uint32_t size = std::max(width, height); size > 1; size >>= 1) ++levels;
    return levels;
}

}  // namespace

// Zero levels asks for the full chain, and a larger number than the chain holds is cut to it.
Texture::Texture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                 std::uint32_t usage, Format format, Pool pool)
    : BaseTexture(
          device, pool, usage, format,
          levels == 0 ? FullChain(width, height) : std::min(levels, FullChain(width, height))) {
    for (std::uint32_t i = 0; i < levels_; ++i) {
        SurfaceDesc desc;
        desc.format = format;
        desc.usage = usage;
        desc.pool = pool;
        // The shorter side reaches 0 first and is held at 1: 8 x 2 goes on to 4 x 1, 2 x 1 and 1 x
        // 1.
        desc.width = std::max(1u, width >> i);
        desc.height = std::max(1u, height >> i);
        surfaces_.emplace_back(new Surface(device, desc, true, this, i, 0));
    }
}

Texture::~Texture() {
    surfaces_.clear();
}

Hresult Texture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const {
    if (level >= levels_ || !desc) return kErrInvalidCall;
    *desc = surfaces_[level]->desc();
    return kOk;
}

Hresult Texture::GetSurfaceLevel(std::uint32_t level, Surface** surface) {
    if (level >= levels_ || !surface) return kErrInvalidCall;
    *surface = surfaces_[level].get();
    // The reference is taken on the texture, where the surface's own Release gives it back.
    AddRef();
    return kOk;
}

Hresult Texture::LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect,
                          std::uint32_t flags) {
    if (level >= levels_) return kErrInvalidCall;
    return surfaces_[level]->LockRect(locked, rect, flags);
}

Hresult Texture::UnlockRect(std::uint32_t level) {
    if (level >= levels_) return kErrInvalidCall;
    return surfaces_[level]->UnlockRect();
}

Hresult Texture::AddDirtyRect(const Rect*) {
    // Uploads are whole levels, so a dirty rectangle only marks level 0.
    surfaces_[0]->MarkCpuWritten();
    return kOk;
}

// Finds the lowest and highest alpha over all levels, and keeps the result until a level's version
// changes. Where the GPU may hold the newer pixels it returns the default span and downloads
// nothing.
AlphaSpan Texture::TexelAlphaSpan() {
    if ((GetUsage() & (kUsageRenderTarget | kUsageDepthStencil)) != 0) return {};
    // Every version is new and larger than the last, so the sum changes
    // whenever a level was written.
    std::uint64_t versions = 0;
    for (const auto& s : surfaces_) {
        if (s->gpu_dirty) return {};
        versions += s->contents_version();
    }
    if (versions == alpha_span_versions_) return alpha_span_;
    const FormatInfo* info = FindFormat(format_);
    // Stands for a colour format without alpha, whose texels all count as opaque.
    AlphaSpan span{255, 255};
    if (info == nullptr || info->depth) {
        span = {};
    } else if (info->alpha) {
        // Starts reversed so that the first texel sets both ends: alpha 128 gives 128..128, and a
        // following 200 widens it to 128..200.
        span = {255, 0};
        for (const auto& s : surfaces_) {
            const SurfaceDesc& d = s->desc();
            for (const std::uint32_t argb :
                 ReadArgb(d.format, s->pixels().data(), s->pitch(), d.width, d.height)) {
                const auto alpha = static_cast<std::uint8_t>(argb >> 24);
                span.low = std::min(span.low, alpha);
                span.high = std::max(span.high, alpha);
            }
        }
    }
    alpha_span_ = span;
    alpha_span_versions_ = versions;
    return span;
}

std::vector<Surface*> Texture::surfaces() const {
    std::vector<Surface*> out;
    for (const auto& s : surfaces_) out.push_back(s.get());
    return out;
}

// ---- CubeTexture

CubeTexture::CubeTexture(Device* device, std::uint32_t edge, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool)
    : BaseTexture(device, pool, usage, format,
                  levels == 0 ? FullChain(edge, edge) : std::min(levels, FullChain(edge, edge))) {
    // Face by face, each with its levels in order; face() relies on this layout.
    for (std::uint32_t f = 0; f < 6; ++f) {
        for (std::uint32_t i = 0; i < levels_; ++i) {
            SurfaceDesc desc;
            desc.format = format;
            desc.usage = usage;
            desc.pool = pool;
            desc.width = desc.height = std::max(1u, edge >> i);
            surfaces_.emplace_back(new Surface(device, desc, true, this, i, f));
        }
    }
}

CubeTexture::~CubeTexture() {
    surfaces_.clear();
}

Surface* CubeTexture::face(CubeFace face, std::uint32_t level) const {
    const auto f = std::uint32_t(face);
    if (f >= 6 || level >= levels_) return nullptr;
    // With 4 levels, face 2 at level 1 is entry 2 * 4 + 1 = 9.
    return surfaces_[f * levels_ + level].get();
}

// The first levels_ entries are those of face 0, which serve for all faces since their sizes are
// equal.
Hresult CubeTexture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const {
    if (level >= levels_ || !desc) return kErrInvalidCall;
    *desc = surfaces_[level]->desc();
    return kOk;
}

Hresult CubeTexture::GetCubeMapSurface(CubeFace f, std::uint32_t level, Surface** surface) {
    Surface* s = face(f, level);
    // Checked before the reference is taken, so a failed call leaves the count as it was.
    if (!s || !surface) return kErrInvalidCall;
    *surface = s;
    AddRef();
    return kOk;
}

Hresult CubeTexture::LockRect(CubeFace f, std::uint32_t level, LockedRect* locked, const Rect* rect,
                              std::uint32_t flags) {
    Surface* s = face(f, level);
    return s ? s->LockRect(locked, rect, flags) : kErrInvalidCall;
}

Hresult CubeTexture::UnlockRect(CubeFace f, std::uint32_t level) {
    Surface* s = face(f, level);
    return s ? s->UnlockRect() : kErrInvalidCall;
}

std::vector<Surface*> CubeTexture::surfaces() const {
    std::vector<Surface*> out;
    for (const auto& s : surfaces_) out.push_back(s.get());
    return out;
}

// ---- buffers

namespace {

Hresult LockBytes(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t size,
                  void** data) {
    if (!data || offset > bytes.size()) return kErrInvalidCall;
    // Size 0 at offset 0 means the whole buffer; at another offset it stays 0 and still gives a
    // pointer.
    if (size == 0 && offset == 0) size = std::uint32_t(bytes.size());
    // Added in 64 bits: in 32, offset 16 and size 0xFFFFFFF8 would wrap to 8 and could pass.
    if (std::uint64_t(offset) + size > bytes.size()) return kErrInvalidCall;
    *data = bytes.data() + offset;
    return kOk;
}

// A buffer's lock: one for writing gives the contents a new version at once
// (draws made while the lock is held send what was written so far) and
// again at the unlock.
Hresult LockVersioned(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t size,
                      void** data, std::uint32_t flags, bool& writing, std::uint64_t& version) {
    const Hresult hr = LockBytes(bytes, offset, size, data);
    if (Succeeded(hr) && (flags & kLockReadOnly) == 0) {
        writing = true;
        version = NextContentsVersion();
    }
    return hr;
}

Hresult UnlockVersioned(bool& writing, std::uint64_t& version) {
    // An unlock without a write lock succeeds and keeps the version.
    if (writing) version = NextContentsVersion();
    writing = false;
    return kOk;
}

}  // namespace

VertexBuffer::VertexBuffer(Device* device, std::uint32_t length, std::uint32_t usage,
                           std::uint32_t fvf, Pool pool)
    : Resource(device, pool, usage, false),
      bytes_(length),
      fvf_(fvf),
      contents_version_(NextContentsVersion()) {}

Hresult VertexBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                           std::uint32_t flags) {
    return LockVersioned(bytes_, offset, size, data, flags, writing_, contents_version_);
}

Hresult VertexBuffer::Unlock() {
    return UnlockVersioned(writing_, contents_version_);
}

IndexBuffer::IndexBuffer(Device* device, std::uint32_t length, std::uint32_t usage, Format format,
                         Pool pool)
    : Resource(device, pool, usage, false),
      bytes_(length),
      format_(format),
      contents_version_(NextContentsVersion()) {}

// Offset and size are in bytes whatever the index format, so index 10 of a 16-bit buffer is at
// offset 20.
Hresult IndexBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                          std::uint32_t flags) {
    return LockVersioned(bytes_, offset, size, data, flags, writing_, contents_version_);
}

Hresult IndexBuffer::Unlock() {
    return UnlockVersioned(writing_, contents_version_);
}

}  // namespace gpu
