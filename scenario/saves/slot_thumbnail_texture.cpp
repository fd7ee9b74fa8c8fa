// Save-slot thumbnails as textures.
#include "scenario/saves/slot_thumbnail_texture.h"

#include <algorithm>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/format.h"
#include "platform/gpu/image.h"
#include "platform/gpu/resource.h"
#include "platform/gpu/texture_loader.h"
#include "scenario/saves/save_slot_file.h"

namespace {

// The texture formats a thumbnail is tried in: 15-bit colour only on a
// 16-bit back buffer, then 24-bit, then the bitmap's own.
std::vector<gpu::Format> ThumbnailFormats() {
    std::vector<gpu::Format> formats;
    // Without an application object the back buffer counts as unknown, which leaves out the 15-bit
    // format.
    const gpu::Format back =
        d3d_app != nullptr ? d3d_app->present_parameters.back_buffer_format : gpu::kFmtUnknown;
    if (back == gpu::kFmtR5G6B5 || back == gpu::kFmtX1R5G5B5 || back == gpu::kFmtA1R5G5B5)
        formats.push_back(gpu::kFmtX1R5G5B5);
    // The order is the order of trial: an R5G6B5 back buffer gives three formats to try, a 32-bit
    // one only these last two.
    formats.push_back(gpu::kFmtR8G8B8);
    formats.push_back(gpu::kFmtUnknown);
    return formats;
}

// Sets the texture loads' picture filter for its scope.
class filter_scope_t {
public:
    // The filter is a global that other texture loads share, so the old value is kept here and put
    // back by the destructor on whichever return leaves the scope.
    explicit filter_scope_t(std::uint32_t filter) : saved_(TextureLoadFilter) {
        TextureLoadFilter = filter;
    }
    ~filter_scope_t() { TextureLoadFilter = saved_; }
    // A copy would restore the saved value a second time, possibly over a filter set in the
    // meantime.
    filter_scope_t(const filter_scope_t&) = delete;
    filter_scope_t& operator=(const filter_scope_t&) = delete;

private:
    std::uint32_t saved_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> TextureToBitmap(D3DTexture* texture) {
    // The wrapper can exist without a device texture; both cases end as null here and give no
    // bitmap.
    auto* device_texture =
        texture != nullptr ? static_cast<gpu::Texture*>(texture->texture.Get()) : nullptr;
    if (device_texture == nullptr) return std::nullopt;
    gpu::Ref<gpu::Surface> level;
    if (gpu::Failed(device_texture->GetSurfaceLevel(0, level.Put())) || level.Get() == nullptr)
        return std::nullopt;
    // Must come before pixels() is read below, so that the CPU side holds the surface's current
    // contents.
    level->SyncToCpu();
    const gpu::SurfaceDesc& desc = level->desc();
    // Reads the whole level, using the pitch only on the way in. In the result rows lie exactly
    // desc.width pixels apart.
    const std::vector<std::uint32_t> argb =
        gpu::ReadArgb(desc.format, level->pixels().data(), level->pitch(), desc.width, desc.height);
    // The picture is the top-left content part of a texture that may have
    // been made larger than it.
    const std::uint32_t width = std::min(texture->content_width, desc.width);
    const std::uint32_t height = std::min(texture->content_height, desc.height);
    // A result shorter than the level means the pixels could not be read in full; without this
    // test the row copies below would run past its end.
    if (width == 0 || height == 0 || argb.size() < std::size_t(desc.width) * desc.height)
        return std::nullopt;
    std::vector<std::uint32_t> picture;
    picture.reserve(std::size_t(width) * height);
    // Cuts the content out row by row. For a 200 x 100 picture in a 256 x 128 texture, row 2
    // starts at index 512 and 200 pixels are taken, leaving out the 56 of padding.
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto row = argb.begin() + std::ptrdiff_t(y) * desc.width;
        picture.insert(picture.end(), row, row + width);
    }
    std::vector<std::uint8_t> bitmap;
    if (gpu::Failed(gpu::EncodeImage(gpu::ImageFileFormat::kBmp, picture.data(), width, height,
                                     /*alpha=*/false, &bitmap)))
        return std::nullopt;
    return bitmap;
}

int WriteSlotThumbnail(int slot, D3DTexture* picture, bool flag, const std::string& text) {
    const std::wstring path = SaveSlotPath(slot, L".bmp");
    const std::optional<std::vector<std::uint8_t>> bitmap = TextureToBitmap(picture);
    if (!bitmap) {
        // The old thumbnail goes as well, so the slot does not show the picture of an earlier
        // save.
        DeleteSlotThumbnail(slot);
        return 2;
    }
    return WriteThumbnailFile(path.c_str(), static_cast<std::uint32_t>(slot), text, *bitmap, flag)
               ? 0
               : 2;
}

int ReadSlotThumbnailPicture(int slot, slot_thumbnail_picture_t& out) {
    // Resets the result first, so each failure returns no texture and empty text. A reference
    // still held in `out` is overwritten, not released; the caller must release it beforehand.
    out = {};
    thumbnail_t thumbnail;
    if (ReadSlotThumbnail(slot, thumbnail) != 0) return 1;
    const auto count = static_cast<std::uint32_t>(thumbnail.bitmap.size());
    // A thumbnail fitted to a texture of another size is smoothed.
    const filter_scope_t linear(gpu::kFilterLinear);
    // Takes the first format in which the texture can be created; a format the device refuses only
    // leads to the next one.
    for (const gpu::Format format : ThumbnailFormats()) {
        auto* texture = new D3DTexture();
        if (gpu::Succeeded(texture->CreateFromMemory(thumbnail.bitmap.data(), count, 0, format,
                                                     gpu::Pool::kManaged, "thumbnail"))) {
            // Fitted from the content size, since the texture itself may be larger than the
            // picture.
            const auto [width, height] =
                FitThumbnailArea(static_cast<int>(texture->content_width),
                                 static_cast<int>(texture->content_height));
            // The reference from `new` passes to the caller here, so this path has no Release.
            out.texture = texture;
            out.width = width;
            out.height = height;
            out.flag = thumbnail.flag;
            out.text = std::move(thumbnail.text);
            return 0;
        }
        // A failed attempt gives up its only reference before the next format gets a new object.
        texture->Release();
    }
    return 1;
}
