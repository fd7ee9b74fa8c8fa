// DDS reading and writing.
#include "platform/gpu/dds.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/format.h"
#include "platform/win/byte_order.h"

namespace gpu {
namespace {

constexpr std::uint32_t kMagic = MakeFourCc('D', 'D', 'S', ' ');
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::uint32_t kFlagAlphaPixels = 0x1;
constexpr std::uint32_t kFlagAlpha = 0x2;
constexpr std::uint32_t kFlagFourCc = 0x4;
constexpr std::uint32_t kFlagRgb = 0x40;
constexpr std::uint32_t kFlagLuminance = 0x20000;
constexpr std::uint32_t kCaps2Cubemap = 0x200;
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;
constexpr std::uint32_t kCaps2Volume = 0x200000;
constexpr std::uint32_t kMaxEdge = 16384;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

struct Masks {
    Format format;
    std::uint32_t flags, bits, r, g, b, a;
};

// Uncompressed layouts by their masks. A format's first row is the one
// written.
constexpr Masks kMaskTable[] = {
    {kFmtA8R8G8B8, kFlagRgb | kFlagAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {kFmtX8R8G8B8, kFlagRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {kFmtA8B8G8R8, kFlagRgb | kFlagAlphaPixels, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {kFmtX8B8G8R8, kFlagRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {kFmtR8G8B8, kFlagRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {kFmtR5G6B5, kFlagRgb, 16, 0xF800, 0x7E0, 0x1F, 0},
    {kFmtA1R5G5B5, kFlagRgb | kFlagAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {kFmtX1R5G5B5, kFlagRgb, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {kFmtA4R4G4B4, kFlagRgb | kFlagAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {kFmtX4R4G4B4, kFlagRgb, 16, 0xF00, 0xF0, 0xF, 0},
    {kFmtL8, kFlagLuminance, 8, 0xFF, 0, 0, 0},
    // Luminance as many tools write it: one 8-bit "red" channel.
    {kFmtL8, kFlagRgb, 8, 0xFF, 0, 0, 0},
    {kFmtA8L8, kFlagLuminance | kFlagAlphaPixels, 16, 0xFF, 0, 0, 0xFF00},
    {kFmtA8, kFlagAlpha, 8, 0, 0, 0, 0xFF},
};

Format FormatOfPixelFormat(const std::uint8_t* pf) {
    if (win::ReadLe32(pf) != kPixelFormatSize) return kFmtUnknown;
    const std::uint32_t flags = win::ReadLe32(pf + 4);
    if (flags & kFlagFourCc) {
        const std::uint32_t four_cc = win::ReadLe32(pf + 8);
        if (four_cc == kFmtDxt1 || four_cc == kFmtDxt2 || four_cc == kFmtDxt3 ||
            four_cc == kFmtDxt4 || four_cc == kFmtDxt5 || four_cc == kFmtR32F ||
            four_cc == kFmtA32B32G32R32F) {
            return four_cc;
        }
        return kFmtUnknown;
    }
    const std::uint32_t bits = win::ReadLe32(pf + 12), r = win::ReadLe32(pf + 16),
                        g = win::ReadLe32(pf + 20), b = win::ReadLe32(pf + 24),
                        a = win::ReadLe32(pf + 28);
    const std::uint32_t kind = flags & (kFlagRgb | kFlagLuminance | kFlagAlpha);
    const bool alpha = (flags & (kFlagAlphaPixels | kFlagAlpha)) != 0;
    for (const Masks& m : kMaskTable) {
        const std::uint32_t m_kind = m.flags & (kFlagRgb | kFlagLuminance | kFlagAlpha);
        const bool m_alpha = (m.flags & (kFlagAlphaPixels | kFlagAlpha)) != 0;
        if (m_kind == kind && m.bits == bits && m.r == r && m.g == g && m.b == b &&
            m_alpha == alpha && (!alpha || m.a == a)) {
            return m.format;
        }
    }
    return kFmtUnknown;
}

}  // namespace

Hresult ReadDds(const std::uint8_t* data, std::size_t size, DdsImage* image, bool header_only) {
    *image = {};
    if (!data || size < 4 + kHeaderSize || win::ReadLe32(data) != kMagic) return kErrInvalidData;
    const std::uint8_t* h = data + 4;
    if (win::ReadLe32(h) != kHeaderSize) return kErrInvalidData;
    const std::uint32_t height = win::ReadLe32(h + 8), width = win::ReadLe32(h + 12);
    std::uint32_t levels = win::ReadLe32(h + 24);
    const std::uint32_t caps2 = win::ReadLe32(h + 108);
    if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge) return kErrInvalidData;
    if (caps2 & kCaps2Volume) return kErrInvalidData;
    const bool cube = (caps2 & kCaps2Cubemap) != 0;
    if (cube && ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height))
        return kErrInvalidData;
    const Format format = FormatOfPixelFormat(h + 72);
    if (format == kFmtUnknown || !FindFormat(format)) return kErrInvalidData;
    std::uint32_t chain = 1;
    for (std::uint32_t s = std::max(width, height); s > 1; s >>= 1) ++chain;
    if (levels == 0) levels = 1;
    if (levels > chain) return kErrInvalidData;
    image->format = format;
    image->width = width;
    image->height = height;
    image->levels = levels;
    image->cube = cube;

    // The bytes every surface needs, checked before anything is copied.
    const std::uint32_t faces = cube ? 6 : 1;
    std::uint64_t needed = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::uint32_t w = std::max(1u, width >> level), h2 = std::max(1u, height >> level);
        needed += std::uint64_t(RowPitch(format, w)) * RowCount(format, h2);
    }
    needed *= faces;
    if (needed > size - 4 - kHeaderSize) return kErrInvalidData;
    if (header_only) return kOk;

    std::size_t offset = 4 + kHeaderSize;
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            const std::uint32_t w = std::max(1u, width >> level),
                                h2 = std::max(1u, height >> level);
            const std::size_t bytes = std::size_t(RowPitch(format, w)) * RowCount(format, h2);
            image->surfaces.emplace_back(data + offset, data + offset + bytes);
            offset += bytes;
        }
    }
    return kOk;
}

std::vector<std::uint8_t> WriteDds(Format format, std::uint32_t width, std::uint32_t height,
                                   const std::uint8_t* bits, std::int32_t pitch) {
    const FormatInfo* info = FindFormat(format);
    // Formats without a DDS layout of ours are written as A8R8G8B8.
    const Masks* masks = nullptr;
    for (const Masks& m : kMaskTable) {
        if (m.format == format) {
            masks = &m;
            break;
        }
    }
    const bool four_cc = info && (info->block || format == kFmtR32F || format == kFmtA32B32G32R32F);
    std::vector<std::uint32_t> converted;
    Format stored = format;
    if (!four_cc && !masks) {
        converted = ReadArgb(format, bits, pitch, width, height);
        stored = kFmtA8R8G8B8;
        masks = &kMaskTable[0];
        bits = reinterpret_cast<const std::uint8_t*>(converted.data());
        pitch = std::int32_t(width * 4);
    }
    const std::uint32_t row = RowPitch(stored, width);
    const std::uint32_t rows = RowCount(stored, height);
    std::vector<std::uint8_t> out;
    Put32(out, kMagic);
    Put32(out, kHeaderSize);
    // Caps, height, width, pitch, and linear size flags.
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (four_cc && info->block ? 0x80000 : 0x8));
    Put32(out, height);
    Put32(out, width);
    Put32(out, four_cc && info->block ? row * rows : row);
    Put32(out, 0);  // depth
    Put32(out, 1);  // mipmap count
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, kPixelFormatSize);
    if (four_cc) {
        Put32(out, kFlagFourCc);
        Put32(out, stored);
        for (int i = 0; i < 5; ++i) Put32(out, 0);
    } else {
        Put32(out, masks->flags);
        Put32(out, 0);
        Put32(out, masks->bits);
        Put32(out, masks->r);
        Put32(out, masks->g);
        Put32(out, masks->b);
        Put32(out, masks->a);
    }
    Put32(out, 0x1000);  // caps: texture
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* src = bits + std::ptrdiff_t(y) * pitch;
        out.insert(out.end(), src, src + row);
    }
    return out;
}

}  // namespace gpu
