// Fuzzes making textures from pictures in memory: plain textures resized to
// any size with mipmaps, cube textures from any picture (six faces of a cube
// DDS, or one picture six times), loading into a rectangle of a surface, each
// in any format, with any filter and colour key. The first bytes choose the
// call and its arguments; the rest is the picture. Every surface made is read
// back whole, so a level filled past its end shows up here.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/gpu/direct3d.h"
#include "platform/gpu/format.h"
#include "platform/gpu/image.h"
#include "platform/gpu/tests/fuzz/recording_device.h"
#include "platform/gpu/texture_loader.h"

namespace {

constexpr std::size_t kArgumentBytes = 12;
// Bigger pictures only make each run slow (a cube takes its edge from the
// width: a picture 8192 wide makes six faces of 8192 x 8192). Decoding
// itself is the picture target's business.
constexpr std::uint32_t kMaxPictureEdge = 256;

constexpr gpu::Format kFormats[] = {
    gpu::kFmtUnknown,  gpu::kFmtA8R8G8B8, gpu::kFmtX8R8G8B8, gpu::kFmtR5G6B5,
    gpu::kFmtA1R5G5B5, gpu::kFmtA4R4G4B4, gpu::kFmtL8,       gpu::kFmtA8L8,
    gpu::kFmtA8,       gpu::kFmtR8G8B8,   gpu::kFmtDxt1,     gpu::kFmtDxt3,
    gpu::kFmtDxt5,     gpu::kFmtR32F,     gpu::kFmtA8B8G8R8, gpu::kFmtA32B32G32R32F,
};
constexpr std::uint32_t kFilters[] = {gpu::kFilterNone,     gpu::kFilterPoint, gpu::kFilterLinear,
                                      gpu::kFilterTriangle, gpu::kFilterBox,   gpu::kDefault};
constexpr gpu::Color kColorKeys[] = {0, 0xFF000000u, 0xFFFFFFFFu, 0xFFFF00FFu};
constexpr gpu::Pool kPools[] = {gpu::Pool::kDefault, gpu::Pool::kManaged, gpu::Pool::kSystemMem};

// A size argument: mostly small sizes, 0 and "as the picture says".
std::uint32_t Size(std::uint8_t byte) {
    return byte >= 0xF0 ? gpu::kDefault : byte % 48;
}

void ReadBack(const std::vector<gpu::Surface*>& surfaces) {
    for (gpu::Surface* s : surfaces) {
        s->SyncToCpu();
        const gpu::SurfaceDesc& d = s->desc();
        const auto argb =
            gpu::ReadArgb(d.format, s->pixels().data(), s->pitch(), d.width, d.height);
        if (argb.size() != std::size_t(d.width) * d.height) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kArgumentBytes || size - kArgumentBytes > 0xFFFFFFFFu) return 0;
    const std::uint8_t* a = data;
    const std::uint8_t* picture = data + kArgumentBytes;
    const auto picture_size = std::uint32_t(size - kArgumentBytes);
    gpu::ImageInfo info;
    if (gpu::Failed(gpu::GetImageInfoFromMemory(picture, picture_size, &info))) return 0;
    if (info.width > kMaxPictureEdge || info.height > kMaxPictureEdge) return 0;
    // A JPEG decodes to the same A8R8G8B8 pixels as PNG, BMP and TGA; its
    // decoder's many paths would only crowd this target's corpus.
    if (info.image_file_format == gpu::ImageFileFormat::kJpg) return 0;

    gpu::Device* device = fuzz_testing::RecordingDevice();
    const std::uint32_t width = Size(a[1]), height = Size(a[2]);
    const std::uint32_t levels = a[3] >= 0xF0 ? gpu::kDefault : a[3] % 8;
    const gpu::Format format = kFormats[a[4] % std::size(kFormats)];
    const std::uint32_t filter = kFilters[a[5] % std::size(kFilters)];
    const std::uint32_t mip_filter = kFilters[a[6] % std::size(kFilters)];
    const gpu::Color key = kColorKeys[a[7] % std::size(kColorKeys)];
    const gpu::Pool pool = kPools[a[8] % std::size(kPools)];
    gpu::ImageInfo made_from;
    switch (a[0] % 3) {
        case 0: {
            gpu::Ref<gpu::Texture> texture;
            if (gpu::Succeeded(gpu::CreateTextureFromFileInMemoryEx(
                    device, picture, picture_size, width, height, levels, 0, format, pool, filter,
                    mip_filter, key, &made_from, nullptr, texture.Put()))) {
                ReadBack(texture->surfaces());
            }
            break;
        }
        case 1: {
            gpu::Ref<gpu::CubeTexture> cube;
            if (gpu::Succeeded(gpu::CreateCubeTextureFromFileInMemoryEx(
                    device, picture, picture_size, width, levels, 0, format, pool, filter,
                    mip_filter, key, &made_from, nullptr, cube.Put()))) {
                if (cube->surfaces().size() % 6 != 0) __builtin_trap();
                ReadBack(cube->surfaces());
            }
            break;
        }
        case 2: {
            // Rectangles may reach past either side; the loader must refuse them.
            gpu::Ref<gpu::Texture> texture;
            if (gpu::Failed(gpu::CreateTexture(device, 16, 16, 1, 0,
                                               format ? format : gpu::kFmtA8R8G8B8, pool,
                                               texture.Put()))) {
                break;
            }
            const std::int32_t left = std::int8_t(a[9]) / 4, top = std::int8_t(a[10]) / 4;
            const gpu::Rect dest{left, top, left + a[1] % 48, top + a[2] % 48};
            const std::int32_t from_x = a[11] & 3, from_y = a[11] >> 2 & 3;
            const gpu::Rect source{from_x, from_y, from_x + a[1] % 8, from_y + a[2] % 8};
            const bool whole_dest = a[11] & 0x40, whole_source = a[11] & 0x80;
            if (gpu::Succeeded(gpu::LoadSurfaceFromFileInMemory(
                    texture->level(0), nullptr, whole_dest ? nullptr : &dest, picture, picture_size,
                    whole_source ? nullptr : &source, filter, key, &made_from))) {
                ReadBack(texture->surfaces());
            }
            break;
        }
    }
    return 0;
}
