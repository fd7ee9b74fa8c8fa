// Layout of a flexible vertex format: where each element lies in a vertex.
#pragma once

#include <cstdint>

namespace gpu {

struct FvfLayout {
    bool valid = false;
    bool pretransformed = false;      // XYZRHW: screen x, y, z and 1/w
    std::uint32_t position_size = 0;  // floats: 3 or 4
    std::uint32_t blend_weights = 0;  // floats after the position
    std::int32_t normal = -1;         // byte offsets; -1 when absent
    std::int32_t point_size = -1;
    std::int32_t diffuse = -1;
    std::int32_t specular = -1;
    // Declarations only: the tangent frame of normal-mapped meshes (three
    // floats each), read by effect programs.
    std::int32_t tangent = -1;
    std::int32_t binormal = -1;
    std::uint32_t tex_count = 0;
    std::int32_t tex_offset[8] = {};
    std::uint32_t tex_size[8] = {};  // floats per set
    std::uint32_t stride = 0;
};

// Invalid (valid false) for formats with no position or a bad combination.
FvfLayout DecodeFvf(std::uint32_t fvf);

}  // namespace gpu
