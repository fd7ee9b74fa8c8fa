// Flexible vertex format decoding.
#include "platform/gpu/fvf.h"

#include "platform/gpu/types.h"

namespace gpu {

// Walks the format's bits in the fixed order in which elements lie in a vertex, adding up byte
// offsets; `valid` is set only at the end, so each early return reports a rejected format whose
// other fields must not be used.
FvfLayout DecodeFvf(std::uint32_t fvf) {
    FvfLayout layout;
    std::uint32_t offset = 0;
    switch (fvf & kFvfPositionMask) {
        case kFvfXyz:
            layout.position_size = 3;
            break;
        case kFvfXyzRhw:
            layout.position_size = 4;
            layout.pretransformed = true;
            break;
        case kFvfXyzW:
            layout.position_size = 4;
            break;
        case kFvfXyzB1:
        case kFvfXyzB2:
        case kFvfXyzB3:
        case kFvfXyzB4:
        case kFvfXyzB5:
            layout.position_size = 3;
            // The position codes are 2 apart, so the third blended one gives 4 / 2 + 1 = 3
            // weights.
            layout.blend_weights = ((fvf & kFvfPositionMask) - kFvfXyzB1) / 2 + 1;
            break;
        default:
            return layout;
    }
    offset = (layout.position_size + layout.blend_weights) * 4;
    if (fvf & kFvfNormal) {
        // Already transformed vertices cannot carry a normal.
        if (layout.pretransformed) return layout;
        layout.normal = std::int32_t(offset);
        offset += 12;
    }
    if (fvf & kFvfPSize) {
        layout.point_size = std::int32_t(offset);
        offset += 4;
    }
    if (fvf & kFvfDiffuse) {
        layout.diffuse = std::int32_t(offset);
        offset += 4;
    }
    if (fvf & kFvfSpecular) {
        layout.specular = std::int32_t(offset);
        offset += 4;
    }
    layout.tex_count = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    // The arrays hold eight sets; a larger count would run past them.
    if (layout.tex_count > 8) return layout;
    for (std::uint32_t i = 0; i < layout.tex_count; ++i) {
        static constexpr std::uint32_t kSizes[4] = {2, 3, 4, 1};
        // Two bits per set from bit 16 up, where 0 means two floats and 3 means one.
        layout.tex_size[i] = kSizes[(fvf >> (16 + i * 2)) & 3];
        layout.tex_offset[i] = std::int32_t(offset);
        offset += layout.tex_size[i] * 4;
    }
    layout.stride = offset;
    layout.valid = true;
    return layout;
}

}  // namespace gpu
