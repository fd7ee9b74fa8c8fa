// Whether an effect draw whose vertices are all wholly transparent can
// change the target. Fading billboards spend much of their life at a
// diffuse alpha of 0 (fading in from it, or held at it after their life):
// under the usual effect states such a quad blends nothing into the colour
// and writes no depth or stencil, yet the renderer still fills every pixel
// it covers. The billboard draws ask here and leave such quads out. Every
// answer leans towards drawing: any state that could let a transparent
// fragment leave a mark (a shader program, lighting of untransformed
// vertices, a texture stage that does not carry the diffuse alpha through,
// depth or stencil writes that the alpha test does not stop, a blend that
// does not keep the destination) keeps the draw. Main thread only.
#pragma once

#include <cstdint>

#include "platform/gpu/device.h"

class ZeroAlphaCull {
public:
    // Reads the device's states; later changes to them are not seen.
    explicit ZeroAlphaCull(const gpu::DeviceState& state);

    // True when the vertices, in the layout of `fvf`, all carry a diffuse
    // alpha of 0 and the states make such fragments leave the render
    // target, its depth and its stencil as they were. `z_enable` is the
    // depth test the draw runs with (the batches set their own): with it
    // off no depth is written whatever the depth write state.
    bool LeavesTargetAsIs(std::uint32_t fvf, const void* vertices, std::uint32_t count,
                          std::uint32_t stride, std::uint32_t z_enable) const;

private:
    // Whether the alpha test drops a transparent fragment.
    bool dropped_ = false;
    // Whether a transparent fragment that reaches the blend leaves the
    // colour and stencil as they were, and whether it may write depth.
    bool blended_away_ = false;
    bool writes_depth_ = false;
    bool lighting_ = false;
};
