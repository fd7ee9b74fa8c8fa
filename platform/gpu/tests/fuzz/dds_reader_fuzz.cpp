// Feeds arbitrary bytes to the picture decoder (DDS first of all): it must
// refuse or decode, never read out of bounds.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gpu::DecodedImage image;
    if (gpu::Succeeded(gpu::DecodeImage(data, std::uint32_t(size), &image))) {
        for (std::uint32_t face = 0; face < (image.cube ? 6u : 1u); ++face)
            for (std::uint32_t level = 0; level < image.levels; ++level) image.Argb(face, level);
    }
    return 0;
}
