// The one place where the picture libraries' implementations are compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_PSD
#define STBI_NO_HDR
#define STBI_NO_PIC
#define STBI_NO_PNM
#define STBI_NO_GIF
#include <stb/stb_image.h>

#include "platform/gpu/stb_codecs.h"

namespace gpu {

// Calls one decoder's own header parser instead of stb_image's public entry, which would probe the
// formats in turn. The stbi__ functions are internal to the library, so these wrappers must stay
// in the translation unit that compiles its implementation.
bool StbInfo(StbFormat format, const std::uint8_t* data, int size, int* width, int* height,
             int* channels) {
    stbi__context s;
    // The context only points into the caller's buffer, so data must stay valid until the call
    // returns.
    stbi__start_mem(&s, data, size);
    switch (format) {
        case StbFormat::kJpg:
            return stbi__jpeg_info(&s, width, height, channels) != 0;
        case StbFormat::kPng:
            return stbi__png_info(&s, width, height, channels) != 0;
        case StbFormat::kBmp:
            return stbi__bmp_info(&s, width, height, channels) != 0;
        case StbFormat::kTga:
            return stbi__tga_info(&s, width, height, channels) != 0;
    }
    // Reached only for a value that is none of the enumerators.
    return false;
}

std::uint8_t* StbLoadRgba(StbFormat format, const std::uint8_t* data, int size, int* width,
                          int* height) {
    stbi__context s;
    stbi__start_mem(&s, data, size);
    stbi__result_info ri{};
    // Calling a decoder directly skips the library's dispatcher, which normally sets this default.
    // The PNG decoder changes it to 16 for 16-bit files.
    ri.bits_per_channel = 8;
    int comp = 0;
    void* pixels = nullptr;
    // The 4 asks for RGBA output whatever the file holds; comp receives the file's own channel
    // count and is dropped.
    switch (format) {
        case StbFormat::kJpg:
            pixels = stbi__jpeg_load(&s, width, height, &comp, 4, &ri);
            break;
        case StbFormat::kPng:
            pixels = stbi__png_load(&s, width, height, &comp, 4, &ri);
            break;
        case StbFormat::kBmp:
            pixels = stbi__bmp_load(&s, width, height, &comp, 4, &ri);
            break;
        case StbFormat::kTga:
            pixels = stbi__tga_load(&s, width, height, &comp, 4, &ri);
            break;
    }
    // The conversion keeps the high byte of each sample, so 0x80FF becomes 0x80, and frees the
    // 16-bit buffer.
    if (pixels && ri.bits_per_channel == 16)
        pixels = stbi__convert_16_to_8(static_cast<stbi__uint16*>(pixels), *width, *height, 4);
    return static_cast<std::uint8_t*>(pixels);
}

// Pixels must go back through the library's own deallocator; null is accepted.
void StbFree(std::uint8_t* pixels) {
    stbi_image_free(pixels);
}

}  // namespace gpu

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop
