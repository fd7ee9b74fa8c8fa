// Pixel format table and conversions through A8R8G8B8.
#include "platform/gpu/format.h"

#include <stb/stb_dxt.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/dxt.h"

namespace gpu {
namespace {

// Looks up how each pixel format is stored and converts whole surfaces to and from 32-bit ARGB
// words. Sizes and conversions start from one table, so a format missing here gets a pitch of 0,
// reads as zeros and is not written. Reading and writing go row by row: matching 32-bit layouts
// are copied, block formats go through the DXT decoder or stb_dxt, and the rest pass one texel at
// a time through a pair of switches. A new uncompressed format therefore needs a table entry and a
// case in both switches. Nothing here keeps state between calls.
constexpr FormatInfo kFormats[] = {
    // format, bits, block, depth, alpha
    {kFmtR8G8B8, 24, false, false, false},
    {kFmtA8R8G8B8, 32, false, false, true},
    {kFmtX8R8G8B8, 32, false, false, false},
    {kFmtR5G6B5, 16, false, false, false},
    {kFmtX1R5G5B5, 16, false, false, false},
    {kFmtA1R5G5B5, 16, false, false, true},
    {kFmtA4R4G4B4, 16, false, false, true},
    {kFmtX4R4G4B4, 16, false, false, false},
    {kFmtA8, 8, false, false, true},
    {kFmtL8, 8, false, false, false},
    {kFmtA8L8, 16, false, false, true},
    {kFmtA8B8G8R8, 32, false, false, true},
    {kFmtA2B10G10R10, 32, false, false, true},  // a fallback of font glyph caches
    {kFmtX8B8G8R8, 32, false, false, false},
    {kFmtR32F, 32, false, false, false},
    {kFmtA32B32G32R32F, 128, false, false, true},
    {kFmtDxt1, 4, true, false, true},
    {kFmtDxt2, 8, true, false, true},
    {kFmtDxt3, 8, true, false, true},
    {kFmtDxt4, 8, true, false, true},
    {kFmtDxt5, 8, true, false, true},
    {kFmtD16, 16, false, true, false},
    {kFmtD16Lockable, 16, false, true, false},
    {kFmtD15S1, 16, false, true, false},
    {kFmtD24S8, 32, false, true, false},
    {kFmtD24X8, 32, false, true, false},
    {kFmtD24X4S4, 32, false, true, false},
    {kFmtD32, 32, false, true, false},
    {kFmtD24FS8, 32, false, true, false},
};

// Narrows an 8-bit channel to `bits` bits, rounding to nearest by adding about half of the divisor
// 255. It undoes ExpandChannel: 5-bit 16 widens to 132, and (132 * 31 + 127) / 255 gives 16 again.
std::uint32_t Shrink(std::uint32_t value, int bits) {
    const std::uint32_t max = (1u << bits) - 1;
    return (value * max + 127) / 255;
}

// Clamps to 0..1 and rounds to nearest, so 0.5 becomes 128.
std::uint32_t FloatToByte(float f) {
    // The negated test also catches NaN, which fails every comparison and so becomes 0 before it
    // can reach lround.
    if (!(f > 0.0f)) return 0;
    if (f >= 1.0f) return 255;
    return std::uint32_t(std::lround(f * 255.0f));
}

// `info` is the format's entry; one-byte formats must not read past their
// texel.
std::uint32_t ReadOne(const FormatInfo& info, const std::uint8_t* p) {
    const Format format = info.format;
    // Little-endian 16-bit word, put together from bytes so that the texel needs no alignment.
    // Wider formats compute it too but do not use it.
    const std::uint32_t v16 = p[0] | (info.bits < 16 ? 0u : std::uint32_t(p[1]) << 8);
    switch (format) {
        case kFmtR8G8B8:
            return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
        case kFmtA8R8G8B8: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case kFmtX8R8G8B8: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v | 0xFF000000u;
        }
        case kFmtA8B8G8R8:
            return (p[3] << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
        case kFmtX8B8G8R8:
            return 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
        case kFmtA2B10G10R10: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            // Red lies in the low ten bits and blue above green, the reverse of the ARGB order.
            // The two alpha bits widen to 0, 85, 170 or 255.
            return ColorArgb(ExpandChannel(v >> 30, 2), ExpandChannel(v & 1023, 10),
                             ExpandChannel((v >> 10) & 1023, 10),
                             ExpandChannel((v >> 20) & 1023, 10));
        }
        case kFmtR5G6B5:
            return ColorArgb(255, ExpandChannel(v16 >> 11, 5), ExpandChannel((v16 >> 5) & 63, 6),
                             ExpandChannel(v16 & 31, 5));
        case kFmtX1R5G5B5:
        case kFmtA1R5G5B5:
            // X1 ignores the stored top bit and reads as opaque; in A1 that bit alone chooses
            // between alpha 0 and 255.
            return ColorArgb(format == kFmtX1R5G5B5 || (v16 & 0x8000) ? 255 : 0,
                             ExpandChannel((v16 >> 10) & 31, 5), ExpandChannel((v16 >> 5) & 31, 5),
                             ExpandChannel(v16 & 31, 5));
        case kFmtA4R4G4B4:
        case kFmtX4R4G4B4:
            return ColorArgb(format == kFmtX4R4G4B4 ? 255 : ExpandChannel(v16 >> 12, 4),
                             ExpandChannel((v16 >> 8) & 15, 4), ExpandChannel((v16 >> 4) & 15, 4),
                             ExpandChannel(v16 & 15, 4));
        // Alpha only: the colour reads as black.
        case kFmtA8:
            return std::uint32_t(p[0]) << 24;
        case kFmtL8:
            return ColorArgb(255, p[0], p[0], p[0]);
        case kFmtA8L8:
            return ColorArgb(p[1], p[0], p[0], p[0]);
        case kFmtR32F: {
            float f;
            std::memcpy(&f, p, 4);
            // The channels the format lacks read as full. The value itself is clamped to 0..1 and
            // cut to 8 bits, so this path does not keep the float's range or precision.
            return ColorArgb(255, FloatToByte(f), 255, 255);
        }
        case kFmtA32B32G32R32F: {
            float f[4];
            std::memcpy(f, p, 16);
            return ColorArgb(FloatToByte(f[3]), FloatToByte(f[0]), FloatToByte(f[1]),
                             FloatToByte(f[2]));
        }
        // Block and depth formats would end here, but ReadArgb deals with them before its texel
        // loop.
        default:
            return 0;
    }
}

// The inverse of ReadOne for a single texel. The 16-bit formats build `v16` and break to the
// shared store at the end; the others write their own bytes and return, since falling through
// would overwrite the first two.
void WriteOne(Format format, std::uint32_t argb, std::uint8_t* p) {
    const std::uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255,
                        b = argb & 255;
    std::uint32_t v16 = 0;
    switch (format) {
        case kFmtR8G8B8:
            p[0] = std::uint8_t(b);
            p[1] = std::uint8_t(g);
            p[2] = std::uint8_t(r);
            return;
        case kFmtA8R8G8B8:
        case kFmtX8R8G8B8:
            // X8R8G8B8 keeps whatever alpha it was given in its unused byte; ReadOne covers it
            // with 255.
            std::memcpy(p, &argb, 4);
            return;
        case kFmtA8B8G8R8:
        case kFmtX8B8G8R8:
            p[0] = std::uint8_t(r);
            p[1] = std::uint8_t(g);
            p[2] = std::uint8_t(b);
            p[3] = std::uint8_t(a);
            return;
        case kFmtA2B10G10R10: {
            const std::uint32_t v =
                Shrink(a, 2) << 30 | Shrink(b, 10) << 20 | Shrink(g, 10) << 10 | Shrink(r, 10);
            std::memcpy(p, &v, 4);
            return;
        }
        case kFmtR5G6B5:
            v16 = (Shrink(r, 5) << 11) | (Shrink(g, 6) << 5) | Shrink(b, 5);
            break;
        case kFmtX1R5G5B5:
        case kFmtA1R5G5B5:
            // One-bit alpha is a threshold: 127 is stored as 0, 128 as 1.
            v16 = (a >= 128 ? 0x8000u : 0u) | (Shrink(r, 5) << 10) | (Shrink(g, 5) << 5) |
                  Shrink(b, 5);
            break;
        case kFmtA4R4G4B4:
        case kFmtX4R4G4B4:
            v16 = (Shrink(a, 4) << 12) | (Shrink(r, 4) << 8) | (Shrink(g, 4) << 4) | Shrink(b, 4);
            break;
        case kFmtA8:
            p[0] = std::uint8_t(a);
            return;
        case kFmtL8:
            // Luma weights that add up to 256, with 128 added for rounding. A grey therefore keeps
            // its value exactly, white stays 255, and pure red gives (255 * 77 + 128) >> 8 = 77.
            p[0] = std::uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
            return;
        case kFmtA8L8:
            p[0] = std::uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
            p[1] = std::uint8_t(a);
            return;
        case kFmtR32F: {
            // Only red is stored. FloatToByte brings the same byte back.
            const float f = float(r) / 255.0f;
            std::memcpy(p, &f, 4);
            return;
        }
        case kFmtA32B32G32R32F: {
            const float f[4] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f,
                                float(a) / 255.0f};
            std::memcpy(p, f, 16);
            return;
        }
        default:
            return;
    }
    p[0] = std::uint8_t(v16);
    p[1] = std::uint8_t(v16 >> 8);
}

}  // namespace

// The result points into the static table, so it stays valid and the caller must not free it.
const FormatInfo* FindFormat(Format format) {
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

bool HasStencil(Format format) {
    return format == kFmtD15S1 || format == kFmtD24S8 || format == kFmtD24X4S4 ||
           format == kFmtD24FS8;
}

// Rows are packed without padding: R8G8B8 at width 3 takes 9 bytes. A 4x4 block holds 16 pixels,
// hence bits * 16 / 8 = bits * 2 bytes. DXT1 at width 5 needs two blocks of 8 bytes, 16 in all,
// and even width 0 counts as one block.
std::uint32_t RowPitch(Format format, std::uint32_t width) {
    const FormatInfo* info = FindFormat(format);
    if (!info) return 0;
    if (info->block) return std::max(1u, (width + 3) / 4) * (info->bits * 2);
    return width * (info->bits / 8);
}

// An unknown format returns the height unchanged; its RowPitch is 0, so the product is still 0.
std::uint32_t RowCount(Format format, std::uint32_t height) {
    const FormatInfo* info = FindFormat(format);
    if (info && info->block) return std::max(1u, (height + 3) / 4);
    return height;
}

std::vector<std::uint32_t> ReadArgb(Format format, const std::uint8_t* bits, std::int32_t pitch,
                                    std::uint32_t width, std::uint32_t height) {
    // Zero-filled, so an unknown or depth format returns a full-sized picture of transparent black
    // rather than an empty vector.
    std::vector<std::uint32_t> out(std::size_t(width) * height);
    const FormatInfo* info = FindFormat(format);
    if (!info || info->depth) return out;
    if (info->block) {
        DecodeDxt(format, bits, pitch, width, height, out.data());
        return out;
    }
    const std::uint32_t bytes = info->bits / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        // The pitch is signed and may exceed the packed row, so the offset is computed in
        // ptrdiff_t; the output rows are always `width` words apart.
        const std::uint8_t* row = bits + std::ptrdiff_t(y) * pitch;
        std::uint32_t* to = out.data() + std::size_t(y) * width;
        // A8R8G8B8 is the layout of the result: its rows copy whole.
        if (format == kFmtA8R8G8B8) {
            std::memcpy(to, row, std::size_t(width) * 4);
        } else if (format == kFmtX8R8G8B8) {
            std::memcpy(to, row, std::size_t(width) * 4);
            for (std::uint32_t x = 0; x < width; ++x) to[x] |= 0xFF000000u;
        } else {
            for (std::uint32_t x = 0; x < width; ++x) to[x] = ReadOne(*info, row + x * bytes);
        }
    }
    return out;
}

// Unknown and depth formats leave `bits` untouched. For the others, bytes between the end of a row
// and the pitch are not written.
void WriteArgb(Format format, const std::uint32_t* argb, std::uint32_t width, std::uint32_t height,
               std::uint8_t* bits, std::int32_t pitch) {
    const FormatInfo* info = FindFormat(format);
    if (!info || info->depth) return;
    if (info->block) {
        const bool alpha = format != kFmtDxt1;
        const std::uint32_t block_bytes = alpha ? 16 : 8;
        // Partial blocks at the edges count as whole ones. A width or height of 0 gives no blocks,
        // so the `width - 1` and `height - 1` below cannot wrap around.
        for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
            for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                unsigned char rgba[64];
                for (int py = 0; py < 4; ++py) {
                    for (int px = 0; px < 4; ++px) {
                        // Texels past the edge repeat the last column or row. At width 5 the
                        // second block asks for x = 4, 5, 6, 7 and takes column 4 each time, which
                        // keeps stray colours out of the block's end points.
                        const std::uint32_t x = std::min(bx * 4 + px, width - 1);
                        const std::uint32_t y = std::min(by * 4 + py, height - 1);
                        const std::uint32_t c = argb[std::size_t(y) * width + x];
                        unsigned char* o = rgba + (py * 4 + px) * 4;
                        // stb_dxt takes bytes in R, G, B, A order, so the ARGB word is taken apart
                        // here.
                        o[0] = (c >> 16) & 255;
                        o[1] = (c >> 8) & 255;
                        o[2] = c & 255;
                        o[3] = c >> 24;
                    }
                }
                std::uint8_t* dst = bits + std::ptrdiff_t(by) * pitch + bx * block_bytes;
                // stb_dxt's own alpha blocks are interpolated, so the explicit kind is packed by
                // hand, two texels a byte with the left one in the low nibble. Alphas 0x9C and
                // 0xF0 give 0xF9.
                if (format == kFmtDxt3 || format == kFmtDxt2) {
                    // Explicit 4-bit alpha, then a colour block.
                    for (int i = 0; i < 8; ++i)
                        dst[i] = std::uint8_t((rgba[(i * 2) * 4 + 3] >> 4) |
                                              (rgba[(i * 2 + 1) * 4 + 3] & 0xF0));
                    stb_compress_dxt_block(dst + 8, rgba, 0, STB_DXT_NORMAL);
                } else {
                    // With alpha on, stb writes 16 bytes, the interpolated alpha block first; with
                    // it off, just the 8-byte colour block that DXT1 consists of.
                    stb_compress_dxt_block(dst, rgba, alpha ? 1 : 0, STB_DXT_NORMAL);
                }
            }
        }
        return;
    }
    const std::uint32_t bytes = info->bits / 8;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = bits + std::ptrdiff_t(y) * pitch;
        const std::uint32_t* from = argb + std::size_t(y) * width;
        // Both 32-bit RGB formats hold the pixel as it is: rows copy whole.
        if (format == kFmtA8R8G8B8 || format == kFmtX8R8G8B8) {
            std::memcpy(row, from, std::size_t(width) * 4);
        } else {
            for (std::uint32_t x = 0; x < width; ++x) WriteOne(format, from[x], row + x * bytes);
        }
    }
}

}  // namespace gpu
