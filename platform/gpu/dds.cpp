// DDS reading and writing.
#include "platform/gpu/dds.h"

#include <algorithm>

#include "platform/gpu/format.h"
#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"

namespace gpu {
namespace {

// Converts between DDS bytes in memory and surfaces in the device's formats. ReadDds parses the
// fixed header, turns its pixel format into a Format, checks that the data holds every surface,
// and only then copies them out. WriteDds goes the other way for a single surface without mipmaps,
// converting formats it cannot describe to A8R8G8B8. Both directions share kMaskTable, where the
// order of rows matters: the reader and the writer each take the first row that matches.
constexpr std::uint32_t kMagic = MakeFourCc('D', 'D', 'S', ' ');
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPixelFormatSize = 32;
constexpr std::uint32_t kFlagAlphaPixels = 0x1;
constexpr std::uint32_t kFlagAlpha = 0x2;
constexpr std::uint32_t kFlagFourCc = 0x4;
constexpr std::uint32_t kFlagRgb = 0x40;
constexpr std::uint32_t kFlagLuminance = 0x20000;
constexpr std::uint32_t kCaps2Cubemap = 0x200;
// Six bits, one for each face of a cube; ReadDds wants all of them set.
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;
constexpr std::uint32_t kCaps2Volume = 0x200000;
constexpr std::uint32_t kMaxEdge = 16384;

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

// The fields of the header that the reader uses, after the magic.
struct Header {
    std::uint32_t size = 0, height = 0, width = 0, levels = 0;
    std::uint32_t pf_size = 0, pf_flags = 0, four_cc = 0, bits = 0, r = 0, g = 0, b = 0, a = 0;
    std::uint32_t caps2 = 0;
};

// The reads and skips must follow the file's order and add up to the header's 124 bytes: 72 before
// the pixel format, 32 for it and 20 after. Otherwise the pixel data would be read from the wrong
// place.
Header ReadHeader(win::ByteReader& in) {
    Header h;
    h.size = in.U32();
    in.Skip(4);  // flags
    h.height = in.U32();
    h.width = in.U32();
    in.Skip(8);  // pitch or linear size, depth
    h.levels = in.U32();
    in.Skip(44);  // reserved
    h.pf_size = in.U32();
    h.pf_flags = in.U32();
    h.four_cc = in.U32();
    h.bits = in.U32();
    h.r = in.U32();
    h.g = in.U32();
    h.b = in.U32();
    h.a = in.U32();
    in.Skip(4);  // caps
    h.caps2 = in.U32();
    in.Skip(12);  // caps3, caps4, reserved
    return h;
}

Format FormatOfPixelFormat(const Header& h) {
    if (h.pf_size != kPixelFormatSize) return kFmtUnknown;
    if (h.pf_flags & kFlagFourCc) {
        const std::uint32_t four_cc = h.four_cc;
        // A code outside this list is refused even if FindFormat would know it as a format number.
        if (four_cc == kFmtDxt1 || four_cc == kFmtDxt2 || four_cc == kFmtDxt3 ||
            four_cc == kFmtDxt4 || four_cc == kFmtDxt5 || four_cc == kFmtR32F ||
            four_cc == kFmtA32B32G32R32F) {
            return four_cc;
        }
        return kFmtUnknown;
    }
    // The kind of layout must match exactly, while alpha is compared on its own, because it may be
    // announced by either of two flags.
    const std::uint32_t kind = h.pf_flags & (kFlagRgb | kFlagLuminance | kFlagAlpha);
    const bool alpha = (h.pf_flags & (kFlagAlphaPixels | kFlagAlpha)) != 0;
    for (const Masks& m : kMaskTable) {
        const std::uint32_t m_kind = m.flags & (kFlagRgb | kFlagLuminance | kFlagAlpha);
        const bool m_alpha = (m.flags & (kFlagAlphaPixels | kFlagAlpha)) != 0;
        // The alpha mask counts only when the header declares alpha. A 32-bit RGB header without
        // the alpha flag but with a mask of 0xFF000000 is therefore still X8R8G8B8.
        if (m_kind == kind && m.bits == h.bits && m.r == h.r && m.g == h.g && m.b == h.b &&
            m_alpha == alpha && (!alpha || m.a == h.a)) {
            return m.format;
        }
    }
    return kFmtUnknown;
}

}  // namespace

// The image must not be null, as it is cleared before anything is checked. Its fields are set
// before the length of the data is known to suffice, so callers must go by the result and not by
// the fields.
Hresult ReadDds(const std::uint8_t* data, std::size_t size, DdsImage* image, bool header_only) {
    *image = {};
    if (!data) return kErrInvalidData;
    win::ByteReader in(data, size);
    if (in.U32() != kMagic) return kErrInvalidData;
    const Header h = ReadHeader(in);
    if (!in.ok() || h.size != kHeaderSize) return kErrInvalidData;
    const std::uint32_t width = h.width, height = h.height;
    std::uint32_t levels = h.levels;
    if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge) return kErrInvalidData;
    if (h.caps2 & kCaps2Volume) return kErrInvalidData;
    const bool cube = (h.caps2 & kCaps2Cubemap) != 0;
    if (cube && ((h.caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height))
        return kErrInvalidData;
    const Format format = FormatOfPixelFormat(h);
    if (format == kFmtUnknown || !FindFormat(format)) return kErrInvalidData;
    // The chain is the number of levels down to 1 x 1. For 256 x 64 the longer side halves 8
    // times, which makes 9 levels; a header that claims more is refused.
    std::uint32_t chain = 1;
    for (std::uint32_t s = std::max(width, height); s > 1; s >>= 1) ++chain;
    // A level count of zero means the file has just the base image.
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
        // A side stops at 1 while the other goes on shrinking: 8 x 2 is followed by 4 x 1, 2 x 1
        // and 1 x 1.
        const std::uint32_t w = std::max(1u, width >> level), h2 = std::max(1u, height >> level);
        needed += std::uint64_t(RowPitch(format, w)) * RowCount(format, h2);
    }
    needed *= faces;
    if (!in.Has(needed)) return kErrInvalidData;
    // This comes after the length check, so a header-only read also fails on data that is cut
    // short.
    if (header_only) return kOk;

    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            const std::uint32_t w = std::max(1u, width >> level),
                                h2 = std::max(1u, height >> level);
            // Surfaces lie in the file with all levels of one face before the next face, which
            // gives the order face * levels + level that DdsImage promises.
            const std::span<const std::uint8_t> surface =
                in.Bytes(std::size_t(RowPitch(format, w)) * RowCount(format, h2));
            image->surfaces.emplace_back(surface.begin(), surface.end());
        }
    }
    return kOk;
}

std::vector<std::uint8_t> WriteDds(Format format, std::uint32_t width, std::uint32_t height,
                                   const std::uint8_t* bits, std::int32_t pitch) {
    const FormatInfo* info = FindFormat(format);
    // Formats without a DDS layout of ours are written as A8R8G8B8.
    const Masks* masks = nullptr;
    // Stopping at the first match makes L8 go out as luminance and not as the red-channel row
    // further down.
    for (const Masks& m : kMaskTable) {
        if (m.format == format) {
            masks = &m;
            break;
        }
    }
    const bool four_cc = info && (info->block || format == kFmtR32F || format == kFmtA32B32G32R32F);
    // Declared outside the branch below because bits may point into it until the last row is
    // written.
    std::vector<std::uint32_t> converted;
    Format stored = format;
    if (!four_cc && !masks) {
        converted = ReadArgb(format, bits, pitch, width, height);
        stored = kFmtA8R8G8B8;
        masks = &kMaskTable[0];
        bits = reinterpret_cast<const std::uint8_t*>(converted.data());
        // Converted pixels are packed without gaps, so the caller's pitch no longer applies.
        pitch = std::int32_t(width * 4);
    }
    const std::uint32_t row = RowPitch(stored, width);
    const std::uint32_t rows = RowCount(stored, height);
    win::ByteWriter out;
    out.U32(kMagic);
    out.U32(kHeaderSize);
    // Caps, height, width, pitch, and linear size flags.
    out.U32(0x1 | 0x2 | 0x4 | 0x1000 | (four_cc && info->block ? 0x80000 : 0x8));
    out.U32(height);
    out.U32(width);
    // Block formats record the size of the whole surface here and others the bytes of one row, in
    // step with the flag chosen above.
    out.U32(four_cc && info->block ? row * rows : row);
    out.U32(0);  // depth
    out.U32(1);  // mipmap count
    out.Zeros(44);
    out.U32(kPixelFormatSize);
    if (four_cc) {
        out.U32(kFlagFourCc);
        out.U32(stored);
        // The bit count and the four masks, five fields of 4 bytes, have no meaning beside a
        // four-character code.
        out.Zeros(20);
    } else {
        out.U32(masks->flags);
        out.U32(0);
        out.U32(masks->bits);
        out.U32(masks->r);
        out.U32(masks->g);
        out.U32(masks->b);
        out.U32(masks->a);
    }
    out.U32(0x1000);  // caps: texture
    out.Zeros(16);
    // Just the used bytes of each row are written, so padding in the caller's pitch does not reach
    // the file. The offset is computed signed, which lets a negative pitch step backwards through
    // memory.
    for (std::uint32_t y = 0; y < rows; ++y)
        out.Bytes(std::span(bits + std::ptrdiff_t(y) * pitch, row));
    return out.Take();
}

}  // namespace gpu
