// PNG files of canvases, through stb_image_write.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/picture_canvas.h"

namespace tools {

// The canvas as a PNG file with 8-bit RGBA pixels; empty when the canvas is
// empty or the encoder fails.
std::vector<std::uint8_t> EncodePng(const PictureCanvas& canvas);

}  // namespace tools
