// The pictures of the save-slot thumbnails: a texture saved as a bitmap file
// for a slot's thumbnail, and a texture made again from a slot's thumbnail.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class D3DTexture;

// Level 0 of the texture, the picture part (its content size), as a bitmap
// file without alpha; none without a device texture or when a level cannot
// be read.
std::optional<std::vector<std::uint8_t>> TextureToBitmap(D3DTexture* texture);

// Writes the slot's thumbnail from `picture` with its flag and text: 0, or 2
// (the thumbnail deleted) without a picture or when it cannot be saved.
int WriteSlotThumbnail(int slot, D3DTexture* picture, bool flag, const std::string& text);

// A slot's thumbnail as the slot menus show it.
struct slot_thumbnail_picture_t {
    D3DTexture* texture = nullptr;       // one reference, or null
    std::int32_t width = 0, height = 0;  // the drawn size, cut to 1280 : 720
    bool flag = false;
    std::string text;  // plain text
};

// 0 with a texture of the slot's thumbnail, or 1 (no texture, empty text)
// when it has no usable thumbnail. The caller owns the texture's reference.
int ReadSlotThumbnailPicture(int slot, slot_thumbnail_picture_t& out);
