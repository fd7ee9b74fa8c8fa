// Textures, the texture registry and the name index.
#include "graphics/device/d3d_texture.h"

#include <map>
#include <unordered_set>
#include <utility>

#include "app/settings_values.h"
#include "core/log.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_log.h"
#include "graphics/device/texture_alpha_bounds.h"
#include "platform/gpu/texture_loader.h"
#include "platform/win/code_page.h"
#include "platform/win/path.h"

std::uint32_t TextureMipLevels = 1;
std::uint32_t TextureReduceDivisor = 1;
std::uint32_t TextureLoadFilter = 0;

namespace {

struct Registry {
    std::unordered_set<D3DTexture*> textures;
    std::multimap<std::string, D3DTexture*> names;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

gpu::Device* Device() {
    return d3d_app ? d3d_app->device : nullptr;
}

bool OutOfMemory(gpu::Hresult hr) {
    return hr == gpu::kErrOutOfVideoMemory || hr == gpu::kErrOutOfMemory;
}

void RemoveFromIndex(D3DTexture* texture) {
    auto& names = TheRegistry().names;
    auto range = names.equal_range(texture->key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == texture) {
            names.erase(it);
            return;
        }
    }
}

bool UseImageCache() {
    return settings_values().EnableImageCache != 0 && ImageCacheBypass == 0;
}

gpu::Surface* Level0(gpu::BaseTexture* texture) {
    if (!texture || texture->GetType() != gpu::ResourceType::kTexture) return nullptr;
    return static_cast<gpu::Texture*>(texture)->level(0);
}

}  // namespace

std::string MakeLowerKey(const char* name) {
    return win::LowerCaseAscii932(name ? name : "");
}

std::string FileNamePart(const char* path) {
    const std::string_view p = path ? path : "";
    return std::string(p.substr(win::PathFindFileName(p)));
}

gpu::Hresult ChooseDeviceFormat(gpu::ResourceType type, gpu::Format* format) {
    if (!d3d_app || !d3d_app->d3d) return gpu::kErrFail;
    gpu::Format f = *format;
    for (;;) {
        const gpu::Hresult hr = d3d_app->d3d->CheckDeviceFormat(
            d3d_app->adapter, gpu::kDevTypeHal, d3d_app->present_parameters.back_buffer_format,
            /*usage=*/0, type, f);
        if (gpu::Succeeded(hr) || f == gpu::kFmtR5G6B5) {
            *format = f;
            return hr;
        }
        if (f == gpu::kFmtA8R8G8B8)
            f = gpu::kFmtA4R4G4B4;
        else if (f == gpu::kFmtX8R8G8B8)
            f = gpu::kFmtR5G6B5;
        else
            f = gpu::kFmtX8R8G8B8;
    }
}

D3DTexture::D3DTexture() {
    std::lock_guard lock(D3DLock);
    TheRegistry().textures.insert(this);
}

D3DTexture::~D3DTexture() {
    ForgetTextureAlphaBounds(this);
    std::lock_guard lock(D3DLock);
    texture.Reset();
    backup.Reset();
    RemoveFromIndex(this);
    TheRegistry().textures.erase(this);
    pages.clear();
}

void D3DTexture::Release() {
    if (--references <= 0) delete this;
}

void D3DTexture::ReleaseDeviceTexture() {
    ForgetTextureAlphaBounds(this);
    texture.Reset();
}

bool D3DTexture::SetName(const char* file_name) {
    std::lock_guard lock(D3DLock);
    name = file_name ? file_name : "";
    const std::string new_key = MakeLowerKey(file_name);
    if (new_key != key) {
        RemoveFromIndex(this);
        key = new_key;
        if (!key.empty()) TheRegistry().names.emplace(key, this);
    }
    return !name.empty();
}

gpu::Hresult D3DTexture::Create(std::uint32_t width, std::uint32_t height, std::uint32_t usage_in,
                                gpu::Format format_in, gpu::Pool pool_in) {
    gpu::Device* device = Device();
    if (!device) return gpu::kErrFail;
    ReleaseDeviceTexture();
    flags = kPrivate;
    if (format_in == gpu::kFmtUnknown) format_in = d3d_app->present_parameters.back_buffer_format;
    const gpu::Pool asked = pool_in;
    if (pool_in == gpu::Pool::kManaged) pool_in = gpu::Pool::kDefault;
    gpu::Ref<gpu::Texture> made;
    gpu::Hresult hr =
        gpu::CreateTexture(device, width, height, 1, usage_in, format_in, pool_in, made.Put());
    if (OutOfMemory(hr) && (asked == gpu::Pool::kDefault || asked == gpu::Pool::kManaged)) {
        pool_in = gpu::Pool::kSystemMem;
        hr = gpu::CreateTexture(device, width, height, 1, usage_in, format_in, pool_in, made.Put());
    }
    if (gpu::Failed(hr)) {
        LogDeviceResult("D3DTexture::Create", hr);
        return hr;
    }
    const gpu::SurfaceDesc& d = made->level(0)->desc();
    texture_width = d.width;
    texture_height = d.height;
    content_width = image_width = width;
    content_height = image_height = height;
    usage = usage_in;
    format = format_in;
    pool = pool_in;
    texture = gpu::Ref<gpu::BaseTexture>(made.Detach());
    return gpu::kOk;
}

gpu::Hresult D3DTexture::CreateFromMemory(const void* bytes, std::uint32_t count,
                                          std::uint32_t usage_in, gpu::Format format_in,
                                          gpu::Pool pool_in, const char* log_name) {
    gpu::Device* device = Device();
    if (!device) return gpu::kErrFail;
    gpu::ImageInfo info;
    gpu::Hresult hr = gpu::GetImageInfoFromMemory(bytes, count, &info);
    if (gpu::Succeeded(hr)) {
        gpu::Format f = format_in != gpu::kFmtUnknown ? format_in : info.format;
        hr = ChooseDeviceFormat(gpu::ResourceType::kTexture, &f);
        if (gpu::Succeeded(hr)) {
            const std::uint32_t shrink = std::max(1u, TextureReduceDivisor);
            const std::uint32_t width = info.width / shrink, height = info.height / shrink;
            const std::uint32_t filter_used = TextureLoadFilter != 0 ? TextureLoadFilter
                                              : shrink > 1           ? gpu::kFilterLinear
                                                                     : gpu::kFilterNone;
            gpu::Pool p = pool_in == gpu::Pool::kManaged ? gpu::Pool::kDefault : pool_in;
            gpu::Ref<gpu::Texture> made;
            hr = gpu::CreateTextureFromFileInMemoryEx(
                device, bytes, count, width, height, TextureMipLevels, usage_in, f, p, filter_used,
                gpu::kDefault, 0, nullptr, nullptr, made.Put());
            if (OutOfMemory(hr) && p == gpu::Pool::kDefault) {
                p = gpu::Pool::kSystemMem;
                hr = gpu::CreateTextureFromFileInMemoryEx(
                    device, bytes, count, width, height, TextureMipLevels, usage_in, f, p,
                    filter_used, gpu::kDefault, 0, nullptr, nullptr, made.Put());
            }
            if (gpu::Succeeded(hr)) {
                usage = usage_in;
                format = f;
                pool = p;
                filter = filter_used;
                const gpu::SurfaceDesc& d = made->level(0)->desc();
                texture_width = d.width;
                texture_height = d.height;
                image_width = info.width;
                image_height = info.height;
                content_width = std::min(texture_width, std::max(info.width, width));
                content_height = std::min(texture_height, std::max(info.height, height));
                texture = gpu::Ref<gpu::BaseTexture>(made.Detach());
                // A texture the device may draw into or the caller rewrite
                // has no lasting bounds.
                if (usage_in == 0) MarkTexturePictureLoaded(this);
                return gpu::kOk;
            }
        }
    }
    LogDeviceResultNamed("D3DTexture::Create(memory)", hr, log_name, "(NULL)");
    return hr;
}

gpu::Hresult D3DTexture::CreateFromFile(const char* file_name, std::uint32_t usage_in,
                                        gpu::Format format_in, gpu::Pool pool_in) {
    if (!Device()) return gpu::kErrFail;
    std::uint32_t size = 0;
    FileData data = ReadFileData(file_name, UseImageCache(), &size);
    gpu::Hresult hr = gpu::kErrFail;
    if (!data.empty()) {
        ReleaseDeviceTexture();
        if (!SetName(file_name)) {
            hr = gpu::kErrOutOfMemory;
        } else {
            // A picture that does not decode leaves a named texture without a
            // device texture; the creation has logged why.
            if (gpu::Succeeded(
                    CreateFromMemory(data.data(), size, usage_in, format_in, pool_in, file_name)) &&
                display_name.empty()) {
                display_name = FileNamePart(file_name);
            }
            return gpu::kOk;
        }
    }
    LogDeviceResultNamed("D3DTexture::Create(file)", hr, file_name, "(NULL)");
    return hr;
}

gpu::Hresult D3DTexture::CreateCubeTexFromMemory(const void* bytes, std::uint32_t count) {
    gpu::Device* device = Device();
    if (!device) return gpu::kErrFail;
    gpu::ImageInfo info;
    gpu::Hresult hr = gpu::GetImageInfoFromMemory(bytes, count, &info);
    if (gpu::Succeeded(hr)) {
        gpu::Format f = info.format;
        hr = ChooseDeviceFormat(gpu::ResourceType::kTexture, &f);
        if (gpu::Succeeded(hr)) {
            const std::uint32_t shrink = std::max(1u, TextureReduceDivisor);
            const std::uint32_t edge = info.width / shrink;
            const std::uint32_t filter_used = shrink > 1 ? gpu::kFilterLinear : gpu::kFilterNone;
            gpu::Pool p = gpu::Pool::kDefault;
            gpu::Ref<gpu::CubeTexture> made;
            hr = gpu::CreateCubeTextureFromFileInMemoryEx(
                device, bytes, count, edge, TextureMipLevels, 0, f, p, filter_used, gpu::kDefault,
                0, nullptr, nullptr, made.Put());
            if (OutOfMemory(hr)) {
                p = gpu::Pool::kSystemMem;
                hr = gpu::CreateCubeTextureFromFileInMemoryEx(
                    device, bytes, count, edge, TextureMipLevels, 0, f, p, filter_used,
                    gpu::kDefault, 0, nullptr, nullptr, made.Put());
            }
            if (gpu::Succeeded(hr)) {
                flags |= kCube;
                usage = 0;
                format = f;
                pool = p;
                filter = filter_used;
                const gpu::SurfaceDesc& d = made->face(gpu::CubeFace::kPositiveX, 0)->desc();
                texture_width = texture_height = d.width;
                image_width = info.width;
                image_height = info.height;
                content_width = content_height = d.width;
                texture = gpu::Ref<gpu::BaseTexture>(made.Detach());
                return gpu::kOk;
            }
        }
    }
    LogDeviceResult("D3DTexture::CreateCubeTex(memory)", hr);
    return hr;
}

gpu::Hresult D3DTexture::CreateCubeTexFromFile(const char* file_name) {
    if (!Device()) return gpu::kErrFail;
    std::uint32_t size = 0;
    FileData data = ReadFileData(file_name, UseImageCache(), &size);
    gpu::Hresult hr = gpu::kErrFail;
    if (!data.empty()) {
        ReleaseDeviceTexture();
        if (!SetName(file_name)) {
            hr = gpu::kErrOutOfMemory;
        } else {
            if (gpu::Succeeded(CreateCubeTexFromMemory(data.data(), size)) && display_name.empty())
                display_name = FileNamePart(file_name);
            return gpu::kOk;
        }
    }
    LogDeviceResultNamed("D3DTexture::CreateCubeTex(file)", hr, file_name, "(NULL)");
    return hr;
}

gpu::Hresult D3DTexture::Load(const void* bytes, std::uint32_t count, const gpu::Rect* rect) {
    ForgetTextureAlphaBounds(this);
    if (!Device()) return gpu::kErrFail;
    gpu::Surface* surface = Level0(texture.Get());
    gpu::Hresult hr = surface
                          ? gpu::LoadSurfaceFromFileInMemory(surface, nullptr, rect, bytes, count,
                                                             nullptr, gpu::kFilterNone, 0, nullptr)
                          : gpu::kErrInvalidCall;
    if (gpu::Failed(hr)) LogDeviceResult("D3DTexture::Load", hr);
    return hr;
}

gpu::Hresult D3DTexture::LoadAt(const char* file_name, std::int32_t x, std::int32_t y) {
    std::uint32_t size = 0;
    FileData data = ReadFileData(file_name, UseImageCache(), &size);
    if (data.empty()) return gpu::kErrFail;
    gpu::ImageInfo info;
    if (gpu::Hresult hr = gpu::GetImageInfoFromMemory(data.data(), size, &info); gpu::Failed(hr))
        return hr;
    const gpu::Rect rect{x, y, x + std::int32_t(info.width), y + std::int32_t(info.height)};
    return Load(data.data(), size, &rect);
}

gpu::Hresult D3DTexture::PreloadPage(const char* file_name, std::int32_t x, std::int32_t y) {
    std::uint32_t size = 0;
    FileData data = ReadFileData(file_name, UseImageCache(), &size);
    if (data.empty()) return gpu::kErrFail;
    gpu::ImageInfo info;
    if (gpu::Hresult hr = gpu::GetImageInfoFromMemory(data.data(), size, &info); gpu::Failed(hr))
        return hr;
    std::lock_guard lock(D3DLock);
    pages.push_back({std::move(data),
                     size,
                     {x, y, x + std::int32_t(info.width), y + std::int32_t(info.height)}});
    return gpu::kOk;
}

gpu::Hresult D3DTexture::Backup() {
    gpu::Device* device = Device();
    if (!device || !texture) return gpu::kErrFail;
    gpu::Hresult hr = gpu::kOk;
    if (!backup) {
        if (is_cube()) {
            gpu::Ref<gpu::CubeTexture> made;
            hr = gpu::CreateCubeTexture(device, texture_width, 1, 0, format, gpu::Pool::kSystemMem,
                                        made.Put());
            backup = gpu::Ref<gpu::BaseTexture>(made.Detach());
        } else {
            gpu::Ref<gpu::Texture> made;
            hr = gpu::CreateTexture(device, texture_width, texture_height, 1, 0, format,
                                    gpu::Pool::kSystemMem, made.Put());
            backup = gpu::Ref<gpu::BaseTexture>(made.Detach());
        }
    }
    if (gpu::Succeeded(hr)) {
        if (is_cube()) {
            auto* from = static_cast<gpu::CubeTexture*>(texture.Get());
            auto* to = static_cast<gpu::CubeTexture*>(backup.Get());
            for (std::uint32_t f = 0; f < 6 && gpu::Succeeded(hr); ++f)
                hr = gpu::LoadSurfaceFromSurface(to->face(gpu::CubeFace(f), 0), nullptr, nullptr,
                                                 from->face(gpu::CubeFace(f), 0), nullptr, nullptr,
                                                 gpu::kFilterNone, 0);
        } else {
            hr = gpu::LoadSurfaceFromSurface(Level0(backup.Get()), nullptr, nullptr,
                                             Level0(texture.Get()), nullptr, nullptr,
                                             gpu::kFilterNone, 0);
        }
    }
    if (gpu::Failed(hr))
        LogDeviceResultNamed(is_cube() ? "D3DTexture::Backup(cube)" : "D3DTexture::Backup", hr,
                             LogName(), "no name");
    return hr;
}

gpu::Hresult D3DTexture::Restore() {
    ForgetTextureAlphaBounds(this);
    gpu::Device* device = Device();
    if (!device) return gpu::kErrFail;
    gpu::Hresult hr = gpu::kOk;
    if (!texture) {
        if (is_cube()) {
            gpu::Ref<gpu::CubeTexture> made;
            hr = gpu::CreateCubeTexture(device, texture_width, 1, usage, format, pool, made.Put());
            texture = gpu::Ref<gpu::BaseTexture>(made.Detach());
        } else {
            gpu::Ref<gpu::Texture> made;
            hr = gpu::CreateTexture(device, texture_width, texture_height, 1, usage, format, pool,
                                    made.Put());
            texture = gpu::Ref<gpu::BaseTexture>(made.Detach());
        }
    }
    if (gpu::Succeeded(hr)) {
        if (backup) {
            if (is_cube()) {
                auto* from = static_cast<gpu::CubeTexture*>(backup.Get());
                auto* to = static_cast<gpu::CubeTexture*>(texture.Get());
                for (std::uint32_t f = 0; f < 6 && gpu::Succeeded(hr); ++f)
                    hr = gpu::LoadSurfaceFromSurface(to->face(gpu::CubeFace(f), 0), nullptr,
                                                     nullptr, from->face(gpu::CubeFace(f), 0),
                                                     nullptr, nullptr, gpu::kFilterNone, 0);
            } else {
                hr = gpu::LoadSurfaceFromSurface(Level0(texture.Get()), nullptr, nullptr,
                                                 Level0(backup.Get()), nullptr, nullptr,
                                                 gpu::kFilterNone, 0);
            }
        } else {
            hr = ColorFill(nullptr, 0xFF000000u);
        }
    }
    if (gpu::Failed(hr))
        LogDeviceResultNamed(is_cube() ? "D3DTexture::Restore(cube)" : "D3DTexture::Restore", hr,
                             LogName(), "no name");
    return hr;
}

gpu::Hresult D3DTexture::ColorFill(const gpu::Rect* rect, gpu::Color colour) {
    ForgetTextureAlphaBounds(this);
    gpu::Device* device = Device();
    gpu::Surface* surface = Level0(texture.Get());
    gpu::Hresult hr = gpu::kErrInvalidCall;
    if (device && surface) {
        gpu::Rect r{0, 0, std::int32_t(texture_width), std::int32_t(texture_height)};
        if (rect) {
            r.left = std::max(0, rect->left);
            r.top = std::max(0, rect->top);
            r.right = std::min(std::int32_t(texture_width), rect->right);
            r.bottom = std::min(std::int32_t(texture_height), rect->bottom);
        }
        hr = device->ColorFill(surface, &r, colour);
    }
    if (gpu::Failed(hr)) LogDeviceResultNamed("D3DTexture::ColorFill", hr, LogName(), "no name");
    return hr;
}

gpu::Hresult D3DTexture::DrawPrimitive(std::uint32_t fvf, const void* vertices,
                                       std::uint32_t vertex_size) {
    gpu::Device* device = Device();
    if (!device) return gpu::kErrFail;
    const gpu::Hresult tex = device->SetTexture(0, texture.Get());
    if (gpu::Failed(tex)) LogDeviceResult("D3D_SetTexture", tex);
    gpu::Hresult hr = device->SetFVF(fvf);
    if (gpu::Succeeded(hr))
        hr = device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, vertices, vertex_size);
    if (gpu::Failed(hr))
        LogDeviceResultNamed("D3DTexture::DrawPrimitive", hr, LogName(), "no name");
    return hr;
}

namespace {

// The corners of a screen quad in strip order: top left, top right, bottom
// left, bottom right; rotated about the quad's centre.
void QuadCorners(const D3DTexture& texture, const D3DTexture::FRect& dest,
                 const D3DTexture::FRect* source, gpu::Color colour, float rotation,
                 D3DTexture::QuadVertex (&quad)[4]) {
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (source) {
        float sl = source->left, sr = source->right, st = source->top, sb = source->bottom;
        if (texture.content_width != texture.image_width && texture.image_width != 0) {
            const float scale = float(texture.content_width) / float(texture.image_width);
            sl *= scale;
            sr *= scale;
        }
        if (texture.content_height != texture.image_height && texture.image_height != 0) {
            const float scale = float(texture.content_height) / float(texture.image_height);
            st *= scale;
            sb *= scale;
        }
        u0 = texture.texture_width ? sl / float(texture.texture_width) : 0;
        u1 = texture.texture_width ? sr / float(texture.texture_width) : 0;
        v0 = texture.texture_height ? st / float(texture.texture_height) : 0;
        v1 = texture.texture_height ? sb / float(texture.texture_height) : 0;
    }
    quad[0] = {dest.left - 0.5f, dest.top - 0.5f, D3D_QuadDepth, 1.0f, colour, u0, v0};
    quad[1] = {dest.right - 0.5f, dest.top - 0.5f, D3D_QuadDepth, 1.0f, colour, u1, v0};
    quad[2] = {dest.left - 0.5f, dest.bottom - 0.5f, D3D_QuadDepth, 1.0f, colour, u0, v1};
    quad[3] = {dest.right - 0.5f, dest.bottom - 0.5f, D3D_QuadDepth, 1.0f, colour, u1, v1};
    if (rotation != 0.0f) {
        const float cx = (dest.left + dest.right) / 2, cy = (dest.top + dest.bottom) / 2;
        const gpu::Matrix m =
            gpu::MatrixMultiply(gpu::MatrixMultiply(gpu::MatrixTranslation(-cx, -cy, 0),
                                                    gpu::MatrixRotationZ(rotation)),
                                gpu::MatrixTranslation(cx, cy, 0));
        for (D3DTexture::QuadVertex& v : quad) {
            const gpu::Vector2 p = gpu::Vec2TransformCoord({v.x, v.y}, m);
            v.x = p.x;
            v.y = p.y;
        }
    }
}

constexpr std::uint32_t kQuadFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;

}  // namespace

gpu::Hresult D3DTexture::DrawQuad(const FRect& dest, const FRect* source, gpu::Color colour,
                                  float rotation) {
    gpu::Device* device = Device();
    if (!device) return gpu::kErrFail;
    QuadVertex quad[4];
    QuadCorners(*this, dest, source, colour, rotation, quad);
    const gpu::Hresult tex = device->SetTexture(0, texture.Get());
    if (gpu::Failed(tex)) LogDeviceResult("D3D_SetTexture", tex);
    return DrawPrimitive(kQuadFvf, quad, sizeof(QuadVertex));
}

void D3DTexture::AppendQuad(const FRect& dest, const FRect* source, gpu::Color colour,
                            float rotation, std::vector<QuadVertex>* triangles) const {
    QuadVertex quad[4];
    QuadCorners(*this, dest, source, colour, rotation, quad);
    // The strip's two triangles with its winding.
    for (const int corner : {0, 1, 2, 1, 3, 2}) triangles->push_back(quad[corner]);
}

gpu::Hresult D3DTexture::DrawQuadList(const std::vector<QuadVertex>& triangles) {
    gpu::Device* device = Device();
    if (!device) return gpu::kErrFail;
    if (triangles.empty()) return gpu::kOk;
    const gpu::Hresult tex = device->SetTexture(0, texture.Get());
    if (gpu::Failed(tex)) LogDeviceResult("D3D_SetTexture", tex);
    gpu::Hresult hr = device->SetFVF(kQuadFvf);
    if (gpu::Succeeded(hr)) {
        hr = device->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleList,
                                     static_cast<std::uint32_t>(triangles.size() / 3),
                                     triangles.data(), sizeof(QuadVertex));
    }
    if (gpu::Failed(hr))
        LogDeviceResultNamed("D3DTexture::DrawPrimitive", hr, LogName(), "no name");
    return hr;
}

gpu::Hresult D3DTexture::DrawQuadRect(const gpu::Rect& dest, const gpu::Rect* source,
                                      gpu::Color colour, float rotation) {
    FRect d{float(dest.left), float(dest.top), float(dest.right), float(dest.bottom)};
    FRect s = source ? FRect{float(source->left), float(source->top), float(source->right),
                             float(source->bottom)}
                     : FRect{0, 0, float(content_width), float(content_height)};
    if (s.right < s.left) {
        // A negative source width asks for the columns from `left` on, as
        // wide as the width says, flipped left to right. The caller may
        // also have swapped the destination's edges: the quad covers the
        // rectangle the edges span either way, and the flip lies in u alone,
        // so the picture comes out mirrored at the same place whatever the
        // texture addressing.
        const float width = s.left - s.right;
        s.right = s.left;
        s.left += width;
        if (d.right < d.left) std::swap(d.left, d.right);
    }
    return DrawQuad(d, &s, colour, rotation);
}

gpu::Hresult GetTextureByName(const char* file_name, D3DTexture** out, std::uint32_t flags,
                              std::uint32_t usage, gpu::Format format, gpu::Pool pool) {
    if (!Device()) return gpu::kErrFail;
    if (!(flags & 1)) {
        if (D3DTexture* found = FindTextureByName(file_name, 1, format)) {
            found->AddRef();
            *out = found;
            return gpu::kOk;
        }
    }
    auto* texture = new D3DTexture();
    *out = texture;
    const gpu::Hresult hr = texture->CreateFromFile(file_name, usage, format, pool);
    if (gpu::Failed(hr)) {
        texture->Release();
        *out = nullptr;
    }
    return hr;
}

D3DTexture* FindTextureByName(const char* file_name, std::uint32_t flags, gpu::Format format) {
    std::lock_guard lock(D3DLock);
    const std::string key = MakeLowerKey(file_name);
    auto range = TheRegistry().names.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        D3DTexture* t = it->second;
        if ((flags & 1) && (t->flags & D3DTexture::kPrivate)) continue;
        if (format != gpu::kFmtUnknown && t->format != format) continue;
        return t;
    }
    return nullptr;
}

D3DTexture* FindTextureByDisplayName(const char* display_name) {
    std::lock_guard lock(D3DLock);
    if (!display_name) return nullptr;
    const std::string wanted = MakeLowerKey(display_name);
    for (D3DTexture* t : TheRegistry().textures)
        if (!t->display_name.empty() && MakeLowerKey(t->display_name.c_str()) == wanted) return t;
    return nullptr;
}

gpu::Hresult CreateEmptyTexture(D3DTexture** out, std::uint32_t width, std::uint32_t height,
                                std::uint32_t usage, gpu::Format format, gpu::Pool pool) {
    if (!Device()) return gpu::kErrFail;
    auto* texture = new D3DTexture();
    const gpu::Hresult hr = texture->Create(width, height, usage, format, pool);
    if (gpu::Failed(hr)) {
        texture->Release();
        *out = nullptr;
        return hr;
    }
    *out = texture;
    return hr;
}

void BackupAndReleaseDefaultPoolTextures() {
    std::lock_guard lock(D3DLock);
    for (D3DTexture* t : TheRegistry().textures) {
        if (t->pool != gpu::Pool::kDefault || !t->texture) continue;
        t->Backup();
        t->texture.Reset();
    }
}

gpu::Hresult RestoreDefaultPoolTextures() {
    std::lock_guard lock(D3DLock);
    for (D3DTexture* t : TheRegistry().textures) {
        if (t->pool != gpu::Pool::kDefault || t->texture_width == 0) continue;
        if (gpu::Hresult hr = t->Restore(); gpu::Failed(hr)) return hr;
    }
    return gpu::kOk;
}

void ReleaseAllTextures() {
    std::lock_guard lock(D3DLock);
    auto& textures = TheRegistry().textures;
    while (!textures.empty()) (*textures.begin())->Release();
    TheRegistry().names.clear();
}

std::size_t texture_registry_size() {
    std::lock_guard lock(D3DLock);
    return TheRegistry().textures.size();
}
