// The screen-quad form of a sprite's current frame: for each part of the
// frame, its blend mode, texture, source rectangle and screen corners, with
// mirroring, scale and whole-pixel placement, and the transformed vertices of
// rotated parts. The device layer draws the list; the sprite's drawn
// rectangle is widened here.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/screen_rect.h"
#include "graphics/sprite_player.h"

// Blend factors, with the device's numbering.
inline constexpr std::uint32_t kBlendZero = 1;
inline constexpr std::uint32_t kBlendOne = 2;
inline constexpr std::uint32_t kBlendInvSrcColor = 4;
inline constexpr std::uint32_t kBlendSrcAlpha = 5;
inline constexpr std::uint32_t kBlendInvSrcAlpha = 6;
inline constexpr std::uint32_t kBlendInvDestColor = 10;

struct SpriteVertex {
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};

struct SpriteQuad {
    std::uint32_t texture = 0;  // index into the data's textures
    bool set_blend = false;
    std::uint32_t blend_mode = 0;
    std::uint32_t source_blend = kBlendSrcAlpha, destination_blend = kBlendInvSrcAlpha;
    // Source rectangle in texels; mirrored axes have their edges swapped.
    ScreenRect source;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen corners
    float z = 0;
    std::uint32_t color = 0xFFFFFFFF;
    // Rotated parts: four vertices, top-left, top-right, bottom-left,
    // bottom-right, drawn as a strip; otherwise the rectangle form.
    bool transformed = false;
    SpriteVertex vertices[4]{};
};

// Source and destination blend factors of a blend mode.
void SpriteBlendFactors(std::uint32_t mode, std::uint32_t* source, std::uint32_t* destination);

// Builds the quads of the current frame and widens the sprite's drawn
// rectangle (which starts empty) by each part's unrotated corners.
void BuildSpriteQuads(ISprite& sprite, bool set_blend, std::vector<SpriteQuad>& quads);
