// The DDS container: reading (plain and cube textures with their mipmaps, in
// DXT1 to DXT5 and the uncompressed formats the device holds) and writing.
// Every size and offset is checked against the bytes given.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/types.h"

namespace gpu {

struct DdsImage {
    Format format = kFmtUnknown;
    std::uint32_t width = 0, height = 0;
    std::uint32_t levels = 1;
    bool cube = false;
    // Surfaces face-major (face * levels + level), each RowCount rows of
    // RowPitch bytes in `format`.
    std::vector<std::vector<std::uint8_t>> surfaces;
};

// Reads only the header when `header_only` (surfaces stay empty). Returns
// kErrInvalidData for anything malformed, truncated or unsupported.
Hresult ReadDds(const std::uint8_t* data, std::size_t size, DdsImage* image, bool header_only);

// One surface in the format, as a DDS file.
std::vector<std::uint8_t> WriteDds(Format format, std::uint32_t width, std::uint32_t height,
                                   const std::uint8_t* bits, std::int32_t pitch);

}  // namespace gpu
