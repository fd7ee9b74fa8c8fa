// Where a picture's texels can give a sample a non-zero alpha: a rectangle
// of texture space (0 to 1 over the whole texture, not only the picture's
// part) outside which every bilinear sample, at any mip level and with the
// texture wrapped, reads an alpha of 0. Billboards draw their quads trimmed
// to it where the states make such samples invisible.
//
// Known only for textures made from a picture and not written since
// (D3DTexture marks them at load and forgets them at every write of its
// own); scanned once, at the first question. A texture whose surfaces are
// locked and written by other code is not seen: the only such writer, the
// device font, draws its own textures and never asks.
#pragma once

#include <cstdint>
#include <limits>

class D3DTexture;
namespace gpu {
class Texture;
}

struct TextureAlphaBounds {
    // False when every texel of every level has an alpha of 0.
    bool any = true;
    // The interval of u and of v where samples may be non-zero; an axis
    // whose non-zero texels reach an edge (so wrap can carry them across)
    // spans all of it.
    float u0 = -std::numeric_limits<float>::infinity();
    float v0 = -std::numeric_limits<float>::infinity();
    float u1 = std::numeric_limits<float>::infinity();
    float v1 = std::numeric_limits<float>::infinity();
};

// The bounds of the first `levels` levels' pixels (all of them when it
// exceeds the texture's count); a texture whose alpha is not readable
// (no system-memory copy, drawn into on the device, a compressed or
// alpha-less format) gets the whole plane, as does one without alpha.
TextureAlphaBounds ScanTextureAlphaBounds(const gpu::Texture& texture, std::uint32_t levels);

// The texture now holds a picture just loaded.
void MarkTexturePictureLoaded(const D3DTexture* texture);
// The texture was written, rebuilt or is going: its bounds are unknown.
void ForgetTextureAlphaBounds(const D3DTexture* texture);
// The bounds of a marked texture over the levels a sampler reads: the
// first alone (`mipmapped` false) or all of them; scanned at the first
// call. Null when unknown. Any thread (a lock guards the table).
const TextureAlphaBounds* AlphaBoundsOf(const D3DTexture& texture, bool mipmapped);
