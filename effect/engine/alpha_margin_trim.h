// Trims textured quads to the part of their texture that is not wholly
// transparent. Effect pictures often hold a small spark in a large clear
// square; where the states make a transparent texel leave no mark, the
// renderer would still fill every pixel of the clear margin. The billboard
// draws shrink such quads, corners and texture coordinates alike, to the
// texture's alpha bounds, so that the pixels they still cover get the same
// colour as before and the ones dropped would have been left unchanged.
#pragma once

#include <cstdint>

#include "graphics/device/texture_alpha_bounds.h"

class D3DTexture;
class ZeroAlphaCull;

// The bounds a quad drawn with `texture` under the states `cull` read, at
// depth test `z_enable`, may be trimmed to; null when it may not be
// (untextured, bounds unknown, or states under which a transparent texel
// can show).
const TextureAlphaBounds* AlphaTrimBounds(const D3DTexture* texture, const ZeroAlphaCull& cull,
                                          std::uint32_t z_enable);

// Trims the quad of `count` vertices at `vertices` (in the layout of `fvf`,
// `stride` bytes apart; corners 0, 1, 2, 3 as two triangles 0-1-2 and
// 2-1-3) to `bounds` in place. Only a parallelogram whose texture
// coordinates run along its sides within 0 to 1, with one diffuse and
// specular colour and, pre-transformed, one 1/w, is trimmed; any other is
// left as it was. Returns the vertices to draw: `count`, or 0 when the quad
// lies wholly where the texture is transparent.
std::uint32_t TrimQuadToAlphaBounds(std::uint32_t fvf, std::uint8_t* vertices, std::uint32_t count,
                                    std::uint32_t stride, const TextureAlphaBounds& bounds);
