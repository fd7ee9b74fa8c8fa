// The PNG encoder. stb_image_write is compiled here with static linkage, so
// that its functions never clash with the copy the graphics stand-in holds.
#include "tools/png_encoder.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tools {
namespace {

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const PictureCanvas& canvas) {
    std::vector<std::uint8_t> out;
    if (canvas.width() == 0 || canvas.height() == 0) return out;
    if (stbi_write_png_to_func(&Append, &out, canvas.width(), canvas.height(), /*comp=*/4,
                               canvas.pixels().data(),
                               /*stride_in_bytes=*/canvas.width() * 4) == 0) {
        out.clear();
    }
    return out;
}

}  // namespace tools
