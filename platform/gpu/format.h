// Pixel formats: sizes, pitches and conversion of whole surfaces to and from
// 32-bit A8R8G8B8, through which every copy between formats goes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/types.h"

namespace gpu {

struct FormatInfo {
    Format format;
    std::uint32_t bits;  // bits per pixel; for block formats per pixel on average
    bool block;          // 4x4 blocks (DXT)
    bool depth;          // depth-stencil format without readable pixels
    bool alpha;          // carries an alpha channel
};

// A channel of `bits` bits widened to 8 bits by bit replication, as hardware
// decoders do: the high bits repeat below the low ones, so 0 stays 0, the
// maximum becomes 255, and the 5-bit 16 becomes 132; a channel wider than 8
// bits keeps its top 8. DXT end points and the uncompressed formats share
// this rule.
constexpr std::uint32_t ExpandChannel(std::uint32_t value, int bits) {
    std::uint32_t wide = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) wide = (wide << bits) | value;
    return wide >> (filled - 8);
}

// Null for a format this layer cannot hold.
const FormatInfo* FindFormat(Format format);
// Whether a depth format carries stencil bits.
bool HasStencil(Format format);

// Bytes of one row (of one row of 4x4 blocks for block formats).
std::uint32_t RowPitch(Format format, std::uint32_t width);
// Rows of the pitch above that make a surface of `height` pixels.
std::uint32_t RowCount(Format format, std::uint32_t height);

// The surface as A8R8G8B8 pixels, top row first; formats without alpha read
// as opaque. `bits` holds RowCount rows of `pitch` bytes.
std::vector<std::uint32_t> ReadArgb(Format format, const std::uint8_t* bits, std::int32_t pitch,
                                    std::uint32_t width, std::uint32_t height);
// Writes A8R8G8B8 pixels into a surface of the format (block formats are
// compressed).
void WriteArgb(Format format, const std::uint32_t* argb, std::uint32_t width, std::uint32_t height,
               std::uint8_t* bits, std::int32_t pitch);

}  // namespace gpu
