// DXT block decoding: a 4x4 colour block of two RGB565 end points and 2-bit
// indices, preceded in DXT2/3 by explicit 4-bit alpha and in DXT4/5 by two
// alpha end points with 3-bit indices.
#include "platform/gpu/dxt.h"

#include "platform/gpu/format.h"
#include "platform/win/byte_order.h"

namespace gpu {
namespace {

// Turns block-compressed surfaces into 32-bit ARGB pixels. DecodeDxt visits the surface block by
// block, has DecodeColorBlock fill 16 scratch pixels, and for 16-byte blocks then replaces their
// top byte with the separately stored alpha. The colour step has to come first, because the alpha
// steps keep the low 24 bits they find.
void Rgb565(std::uint32_t c, std::uint32_t* r, std::uint32_t* g, std::uint32_t* b) {
    *r = ExpandChannel((c >> 11) & 31, 5);
    *g = ExpandChannel((c >> 5) & 63, 6);
    *b = ExpandChannel(c & 31, 5);
}

// Decodes a colour block into 16 ARGB values; `opaque_only` forces the
// four-colour mode (DXT2 to DXT5).
void DecodeColorBlock(const std::uint8_t* p, bool opaque_only, std::uint32_t out[16]) {
    const std::uint32_t c0 = win::ReadLe16(p), c1 = win::ReadLe16(p + 2);
    std::uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    Rgb565(c0, &r[0], &g[0], &b[0]);
    Rgb565(c1, &r[1], &g[1], &b[1]);
    // The raw 565 values are compared, not the expanded channels. With red ends 255 and 0, thirds
    // give 170 and 85; the other mode gives a midpoint of 127 and a transparent black.
    if (c0 > c1 || opaque_only) {
        r[2] = (2 * r[0] + r[1]) / 3, g[2] = (2 * g[0] + g[1]) / 3, b[2] = (2 * b[0] + b[1]) / 3;
        r[3] = (r[0] + 2 * r[1]) / 3, g[3] = (g[0] + 2 * g[1]) / 3, b[3] = (b[0] + 2 * b[1]) / 3;
    } else {
        r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = 0;
        a[3] = 0;
    }
    const std::uint32_t indices = win::ReadLe32(p + 4);
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t k = (indices >> (i * 2)) & 3;
        out[i] = (a[k] << 24) | (r[k] << 16) | (g[k] << 8) | b[k];
    }
}

void DecodeInterpolatedAlpha(const std::uint8_t* p, std::uint32_t out[16]) {
    std::uint32_t a[8];
    a[0] = p[0];
    a[1] = p[1];
    // The order of the end points picks the ramp: six steps between them, or four steps plus fixed
    // 0 and 255. Ends 255 and 0 give a[2] = (6 * 255 + 0) / 7 = 218.
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    std::uint64_t bits = 0;
    // Gathers 48 index bits, lowest byte first, so pixel i sits at bit 3 * i even where its index
    // straddles two bytes.
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(p[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (a[(bits >> (3 * i)) & 7] << 24);
}

}  // namespace

void DecodeDxt(Format format, const std::uint8_t* bits, std::int32_t pitch, std::uint32_t width,
               std::uint32_t height, std::uint32_t* out) {
    const bool dxt1 = format == kFmtDxt1;
    const bool explicit_alpha = format == kFmtDxt2 || format == kFmtDxt3;
    const std::uint32_t block_bytes = dxt1 ? 8 : 16;
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
        for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            // The cast keeps the row offset signed, so a negative pitch steps backwards through
            // memory.
            const std::uint8_t* p = bits + std::ptrdiff_t(by) * pitch + bx * block_bytes;
            std::uint32_t block[16];
            if (dxt1) {
                DecodeColorBlock(p, false, block);
            } else {
                DecodeColorBlock(p + 8, true, block);
                if (explicit_alpha) {
                    for (int i = 0; i < 16; ++i) {
                        // Two pixels share a byte, low nibble first: pixel 5 is the high nibble of
                        // p[2].
                        const std::uint32_t nibble = (p[i / 2] >> ((i & 1) * 4)) & 15;
                        block[i] = (block[i] & 0x00FFFFFFu) | (ExpandChannel(nibble, 4) << 24);
                    }
                } else {
                    DecodeInterpolatedAlpha(p, block);
                }
            }
            for (int py = 0; py < 4; ++py) {
                for (int px = 0; px < 4; ++px) {
                    const std::uint32_t x = bx * 4 + px, y = by * 4 + py;
                    // Block counts round up, so a width of 5 decodes two blocks across; this drops
                    // the three columns beyond the edge.
                    if (x < width && y < height)
                        out[std::size_t(y) * width + x] = block[py * 4 + px];
                }
            }
        }
    }
}

}  // namespace gpu
