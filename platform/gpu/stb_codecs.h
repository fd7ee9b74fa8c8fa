// One container at a time through stb_image, so that a file is only ever
// read by the decoder of the format it was recognised as.
#pragma once

#include <cstdint>

namespace gpu {

enum class StbFormat { kJpg, kPng, kBmp, kTga };

// Width, height and channel count from the header; false when the decoder
// refuses it.
bool StbInfo(StbFormat format, const std::uint8_t* data, int size, int* width, int* height,
             int* channels);
// Decodes into 8-bit RGBA (free with StbFree); null on failure.
std::uint8_t* StbLoadRgba(StbFormat format, const std::uint8_t* data, int size, int* width,
                          int* height);
void StbFree(std::uint8_t* pixels);

}  // namespace gpu
