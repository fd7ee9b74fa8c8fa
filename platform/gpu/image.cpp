// Picture decoding and encoding.
#include "platform/gpu/image.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu/dds.h"
#include "platform/gpu/format.h"
#include "platform/gpu/stb_codecs.h"
#include "platform/win/byte_order.h"
#include "platform/win/byte_writer.h"

namespace gpu {
namespace {

constexpr std::uint32_t kMaxEdge = 16384;
// Largest picture decoded (128 MiB of pixels), so that a small broken file
// cannot ask for gigabytes.
constexpr std::uint64_t kMaxPixels = 32ull << 20;

// TGA has no compression that could explain a picture much bigger than its
// file: uncompressed data holds every pixel, run-length data at most 128 per
// packet of one pixel and a count byte.
bool TgaSizePlausible(const std::uint8_t* data, std::uint32_t size, std::uint64_t pixels) {
    if (size < 18) return false;
    const std::uint32_t type = data[2];
    const std::uint64_t bytes_per_pixel = std::max<std::uint32_t>(1, (data[16] + 7) / 8);
    const std::uint64_t body = size - 18;
    if (type >= 9) return body >= (pixels / 128) * (bytes_per_pixel + 1);
    return body >= pixels * bytes_per_pixel;
}

// BMP rows are stored whole, each padded to 4 bytes, from the pixel data
// offset on; a header that claims more rows than the file holds is refused
// before the decoder allocates for them. The last row's padding may be
// missing.
bool BmpSizePlausible(const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                      std::uint32_t height) {
    if (size < 30) return false;
    const std::uint32_t offset = win::ReadLe32(data + 10);
    const std::uint32_t header_size = win::ReadLe32(data + 14);
    // The old 12-byte header keeps its bit count at 24, every later one at 28.
    const std::uint32_t bits =
        std::max<std::uint32_t>(1, win::ReadLe16(data + (header_size == 12 ? 24 : 28)));
    const std::uint64_t row_bits = std::uint64_t(width) * bits;
    const std::uint64_t stride = (row_bits + 31) / 32 * 4;
    const std::uint64_t needed = stride * (height - 1) + (row_bits + 7) / 8;
    const std::uint64_t body = offset < size ? size - offset : 0;
    return body >= needed;
}

// Walks the chunks of a PNG file up to IEND: an IDAT chunk must hold data
// and lie inside the file. The decoder trusts both: an empty first chunk
// makes it copy to a null buffer, a huge one makes it allocate its length.
bool PngDataChunksSane(const std::uint8_t* data, std::uint32_t size) {
    auto be32 = [data](std::uint64_t at) {
        return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
               std::uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    std::uint64_t pos = 8;  // after the signature
    while (pos + 8 <= size) {
        const std::uint32_t length = be32(pos);
        const bool image_data = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
        if (image_data && (length == 0 || length > size - (pos + 8))) return false;
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) break;
        pos += 12 + std::uint64_t(length);  // length, type, data and CRC
    }
    return true;
}

// Walks the segments of a JPEG file and checks every Huffman table: the code
// counts of one table may name at most 256 symbols. The decoder trusts them.
bool JpegHuffmanTablesSane(const std::uint8_t* data, std::uint32_t size) {
    std::uint32_t pos = 2;  // after the start-of-image marker
    while (pos + 1 < size) {
        if (data[pos] != 0xFF) {
            ++pos;  // entropy-coded data between scans
            continue;
        }
        const std::uint8_t marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos;  // fill byte
            continue;
        }
        pos += 2;
        if (marker == 0x00 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) continue;
        if (marker == 0xD9) return true;  // end of image
        if (pos + 2 > size) return true;
        const std::uint32_t length = std::uint32_t(data[pos]) << 8 | data[pos + 1];
        if (length < 2) return false;
        const std::uint32_t end = std::min(size, pos + length);
        if (marker == 0xC4) {
            // As the decoder does: the segment's own length counts, and bytes
            // past the end of the file read as 0.
            auto at = [&](std::uint64_t i) { return i < size ? data[i] : std::uint8_t(0); };
            std::int64_t left = std::int64_t(length) - 2;
            std::uint64_t p = pos + 2;
            while (left > 0) {
                std::uint32_t symbols = 0;
                for (int i = 1; i <= 16; ++i) symbols += at(p + i);
                if (symbols > 256) return false;
                left -= 17 + std::int64_t(symbols);
                p += 17 + symbols;
            }
        }
        pos = end;
    }
    return true;
}

bool StartsWith(const std::uint8_t* data, std::uint32_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// The container by its first bytes; TGA has none and is what stb accepts last.
bool Recognise(const std::uint8_t* data, std::uint32_t size, ImageFileFormat* format) {
    if (StartsWith(data, size, "DDS ", 4))
        *format = ImageFileFormat::kDds;
    else if (StartsWith(data, size, "\x89PNG", 4))
        *format = ImageFileFormat::kPng;
    else if (StartsWith(data, size, "\xFF\xD8", 2))
        *format = ImageFileFormat::kJpg;
    else if (StartsWith(data, size, "BM", 2))
        *format = ImageFileFormat::kBmp;
    else
        *format = ImageFileFormat::kTga;
    return true;
}

StbFormat StbOf(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::kJpg:
            return StbFormat::kJpg;
        case ImageFileFormat::kPng:
            return StbFormat::kPng;
        case ImageFileFormat::kBmp:
            return StbFormat::kBmp;
        default:
            return StbFormat::kTga;
    }
}

Format FormatOfChannels(int channels) {
    switch (channels) {
        case 1:
            return kFmtL8;
        case 2:
            return kFmtA8L8;
        case 3:
            return kFmtX8R8G8B8;
        default:
            return kFmtA8R8G8B8;
    }
}

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// A bottom-up BMP: 24-bit, or 32-bit with an alpha mask (version 4 header).
std::vector<std::uint8_t> WriteBmp(const std::uint32_t* argb, std::uint32_t width,
                                   std::uint32_t height, bool alpha) {
    const std::uint32_t header = alpha ? 108 : 40;
    const std::uint32_t row = alpha ? width * 4 : (width * 3 + 3) & ~3u;
    const std::uint32_t offset = 14 + header;
    win::ByteWriter out;
    out.U8('B');
    out.U8('M');
    out.U32(offset + row * height);
    out.U32(0);
    out.U32(offset);
    out.U32(header);
    out.U32(width);
    out.U32(height);
    out.U16(1);
    out.U16(alpha ? 32 : 24);
    out.U32(alpha ? 3 : 0);  // bit fields or plain
    out.U32(row * height);
    out.U32(2835);  // 72 dpi
    out.U32(2835);
    out.U32(0);
    out.U32(0);
    if (alpha) {
        out.U32(0x00FF0000);
        out.U32(0x0000FF00);
        out.U32(0x000000FF);
        out.U32(0xFF000000);
        out.U32(0x73524742);  // sRGB
        out.Zeros(48);
    }
    for (std::uint32_t y = height; y-- > 0;) {
        const std::uint32_t* src = argb + std::size_t(y) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            out.U8(std::uint8_t(src[x]));
            out.U8(std::uint8_t(src[x] >> 8));
            out.U8(std::uint8_t(src[x] >> 16));
            if (alpha) out.U8(std::uint8_t(src[x] >> 24));
        }
        if (!alpha) out.Zeros(row - width * 3);
    }
    return out.Take();
}

}  // namespace

std::vector<std::uint32_t> DecodedImage::Argb(std::uint32_t face, std::uint32_t level) const {
    const std::size_t index = std::size_t(face) * levels + level;
    if (index >= surfaces.size()) return {};
    const std::uint32_t w = std::max(1u, info.width >> level),
                        h = std::max(1u, info.height >> level);
    if (format == kFmtA8R8G8B8 && !cube && info.image_file_format != ImageFileFormat::kDds) {
        std::vector<std::uint32_t> out(std::size_t(w) * h);
        std::memcpy(out.data(), surfaces[index].data(), out.size() * 4);
        return out;
    }
    return ReadArgb(format, surfaces[index].data(), std::int32_t(RowPitch(format, w)), w, h);
}

Hresult GetImageInfoFromMemory(const void* data, std::uint32_t size, ImageInfo* info) {
    if (!data || size == 0 || !info) return kErrInvalidCall;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    ImageFileFormat file_format;
    Recognise(bytes, size, &file_format);
    ImageInfo out;
    out.image_file_format = file_format;
    if (file_format == ImageFileFormat::kDds) {
        DdsImage dds;
        if (Failed(ReadDds(bytes, size, &dds, true))) return kErrInvalidData;
        out.width = dds.width;
        out.height = dds.height;
        out.mip_levels = dds.levels;
        out.format = dds.format;
        out.resource_type = dds.cube ? ResourceType::kCubeTexture : ResourceType::kTexture;
        *info = out;
        return kOk;
    }
    if (file_format == ImageFileFormat::kJpg && !JpegHuffmanTablesSane(bytes, size))
        return kErrInvalidData;
    if (file_format == ImageFileFormat::kPng && !PngDataChunksSane(bytes, size))
        return kErrInvalidData;
    int w = 0, h = 0, channels = 0;
    if (!StbInfo(StbOf(file_format), bytes, int(std::min<std::uint32_t>(size, 0x7FFFFFFF)), &w, &h,
                 &channels) ||
        w <= 0 || h <= 0 || std::uint32_t(w) > kMaxEdge || std::uint32_t(h) > kMaxEdge ||
        std::uint64_t(w) * std::uint64_t(h) > kMaxPixels) {
        return kErrInvalidData;
    }
    if (file_format == ImageFileFormat::kTga &&
        !TgaSizePlausible(bytes, size, std::uint64_t(w) * std::uint64_t(h))) {
        return kErrInvalidData;
    }
    if (file_format == ImageFileFormat::kBmp &&
        !BmpSizePlausible(bytes, size, std::uint32_t(w), std::uint32_t(h))) {
        return kErrInvalidData;
    }
    out.width = std::uint32_t(w);
    out.height = std::uint32_t(h);
    out.format = FormatOfChannels(channels);
    *info = out;
    return kOk;
}

Hresult DecodeImage(const void* data, std::uint32_t size, DecodedImage* image) {
    if (!image) return kErrInvalidCall;
    *image = {};
    if (Hresult hr = GetImageInfoFromMemory(data, size, &image->info); Failed(hr)) return hr;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (image->info.image_file_format == ImageFileFormat::kDds) {
        DdsImage dds;
        if (Failed(ReadDds(bytes, size, &dds, false))) return kErrInvalidData;
        image->format = dds.format;
        image->levels = dds.levels;
        image->cube = dds.cube;
        image->surfaces = std::move(dds.surfaces);
        return kOk;
    }
    int w = 0, h = 0;
    std::uint8_t* pixels = StbLoadRgba(StbOf(image->info.image_file_format), bytes,
                                       int(std::min<std::uint32_t>(size, 0x7FFFFFFF)), &w, &h);
    if (!pixels) return kErrInvalidData;
    if (std::uint32_t(w) != image->info.width || std::uint32_t(h) != image->info.height) {
        StbFree(pixels);
        return kErrInvalidData;
    }
    std::vector<std::uint8_t> argb(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        argb[i * 4 + 0] = pixels[i * 4 + 2];
        argb[i * 4 + 1] = pixels[i * 4 + 1];
        argb[i * 4 + 2] = pixels[i * 4 + 0];
        argb[i * 4 + 3] = pixels[i * 4 + 3];
    }
    StbFree(pixels);
    image->format = kFmtA8R8G8B8;
    image->surfaces.push_back(std::move(argb));
    return kOk;
}

Hresult EncodeImage(ImageFileFormat format, const std::uint32_t* argb, std::uint32_t width,
                    std::uint32_t height, bool alpha, std::vector<std::uint8_t>* out) {
    if (!argb || !out || width == 0 || height == 0) return kErrInvalidCall;
    out->clear();
    if (format == ImageFileFormat::kBmp) {
        *out = WriteBmp(argb, width, height, alpha);
        return kOk;
    }
    if (format == ImageFileFormat::kDds) {
        *out = WriteDds(alpha ? kFmtA8R8G8B8 : kFmtX8R8G8B8, width, height,
                        reinterpret_cast<const std::uint8_t*>(argb), std::int32_t(width * 4));
        return kOk;
    }
    const int comp = alpha ? 4 : 3;
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * comp);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        rgba[i * comp + 0] = std::uint8_t(argb[i] >> 16);
        rgba[i * comp + 1] = std::uint8_t(argb[i] >> 8);
        rgba[i * comp + 2] = std::uint8_t(argb[i]);
        if (alpha) rgba[i * comp + 3] = std::uint8_t(argb[i] >> 24);
    }
    int ok = 0;
    const int w = int(width), h = int(height);
    switch (format) {
        case ImageFileFormat::kPng:
            ok = stbi_write_png_to_func(Append, out, w, h, comp, rgba.data(), w * comp);
            break;
        case ImageFileFormat::kJpg:
            ok = stbi_write_jpg_to_func(Append, out, w, h, comp, rgba.data(), 90);
            break;
        case ImageFileFormat::kTga:
            ok = stbi_write_tga_to_func(Append, out, w, h, comp, rgba.data());
            break;
        default:
            return kErrInvalidCall;
    }
    return ok ? kOk : kErrFail;
}

}  // namespace gpu
