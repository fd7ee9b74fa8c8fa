// The screen-quad form of a sprite's current frame: for each part of the
// frame, its blend mode, texture, source rectangle and screen corners, with
// mirroring, scale and whole-pixel placement, and the transformed vertices of
// rotated parts. The device layer draws the list; the sprite's drawn
// rectangle is widened here. The blend choice, the mip filter and the turning
// of corners are shared with the frame placed in the 3D scene.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/device/screen_rect.h"
#include "graphics/sprites/sprite_player.h"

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

// The blend mode a part is drawn with: the texture's own mode when the
// sprite's override is 5 or the texture is additive (2) or subtractive (3),
// else the override.
std::uint32_t SpriteChosenBlend(const ISprite& sprite, std::uint32_t texture_mode);

// The mip filter of stage 0 while a sprite draws: none, or with the "MipMap"
// setting on and a texture filter above point, point (flag 0x1000) or linear.
std::uint32_t SpriteMipFilter(const ISprite& sprite, bool mip_map_setting);

// The y about which the sprite's rotation turns its frame, given the sprite's
// y and the first part's top and bottom (same units, y down): the rotation
// centre offset above the position when it is set, else the part's middle.
float SpriteRotationCentreY(const ISprite& sprite, float position_y, float y0, float y1);

struct SpriteCorner {
    float x, y;
};

// Turns a part's corners (top-left, top-right, bottom-left, bottom-right; y
// down) by the part's own rotation about the quad's centre, then by
// `sprite_rotation` about (pivot_x, pivot_y). Mirroring flips the part
// rotation's angles as it flips the picture.
void RotateSpriteCorners(const SpritePart& part, bool mirror_x, bool mirror_y,
                         float sprite_rotation, float pivot_x, float pivot_y,
                         SpriteCorner corners[4]);

inline bool SpritePartRotated(const SpritePart& part) {
    return part.rotation[0] != 0 || part.rotation[1] != 0 || part.rotation[2] != 0;
}

// Builds the quads of the current frame and widens the sprite's drawn
// rectangle (which starts empty) by each part's unrotated corners.
void BuildSpriteQuads(ISprite& sprite, bool set_blend, std::vector<SpriteQuad>& quads);
