// Picture files in memory: recognising, decoding (png, jpg, bmp and tga
// through stb_image; dds through our reader) and encoding (bmp, png, jpg,
// tga, dds). A broken file is a failed call, never a crash.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/types.h"

namespace gpu {

// Container formats, numbered as the image-file format constants.
enum class ImageFileFormat : std::uint32_t {
    kBmp = 0,
    kJpg = 1,
    kTga = 2,
    kPng = 3,
    kDds = 4,
};

struct ImageInfo {
    std::uint32_t width = 0, height = 0, depth = 1, mip_levels = 1;
    Format format = kFmtUnknown;
    ResourceType resource_type = ResourceType::kTexture;
    ImageFileFormat image_file_format = ImageFileFormat::kBmp;
};

// A decoded picture: for stb formats one A8R8G8B8 surface; for DDS the file's
// own format, with its mipmaps and cube faces (face-major).
struct DecodedImage {
    ImageInfo info;
    Format format = kFmtUnknown;
    std::uint32_t levels = 1;
    bool cube = false;
    std::vector<std::vector<std::uint8_t>> surfaces;
    // Level `level` of face `face` as A8R8G8B8 pixels.
    std::vector<std::uint32_t> Argb(std::uint32_t face, std::uint32_t level) const;
};

Hresult GetImageInfoFromMemory(const void* data, std::uint32_t size, ImageInfo* info);
Hresult DecodeImage(const void* data, std::uint32_t size, DecodedImage* image);

// Encodes A8R8G8B8 pixels (top row first); `alpha` keeps the alpha channel
// where the container can (bmp writes 32 bits then, else 24). For dds the
// surface's own format and bits are written (see WriteDds).
Hresult EncodeImage(ImageFileFormat format, const std::uint32_t* argb, std::uint32_t width,
                    std::uint32_t height, bool alpha, std::vector<std::uint8_t>* out);

}  // namespace gpu
