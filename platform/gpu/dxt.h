// Decoding of the DXT1 to DXT5 block-compressed formats.
#pragma once

#include <cstdint>

#include "platform/gpu/types.h"

namespace gpu {

// Decodes a surface of 4x4 blocks into A8R8G8B8 pixels (width x height, top
// row first). `bits` holds ceil(height / 4) rows of `pitch` bytes.
void DecodeDxt(Format format, const std::uint8_t* bits, std::int32_t pitch, std::uint32_t width,
               std::uint32_t height, std::uint32_t* out);

}  // namespace gpu
