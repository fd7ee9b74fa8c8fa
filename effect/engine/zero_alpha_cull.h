// Whether an effect draw whose vertices are all wholly transparent can
// change the target. Fading billboards spend much of their life at a
// diffuse alpha of 0 (fading in from it, or held at it after their life):
// under the usual effect states such a quad blends nothing into the colour
// and writes no depth or stencil, yet the renderer still fills every pixel
// it covers. The billboard draws ask here and leave such quads out, and
// ask whether a texel of alpha 0 is as unseen, to trim their quads to
// their texture's alpha bounds (alpha_margin_trim.h). Every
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

    // True when the states make a fragment whose texel at stage 0 has an
    // alpha of 0 leave the target, its depth and its stencil as they were,
    // whatever the vertices, and the sampler reads only texels near the
    // sample (no anisotropy, no border colour): a quad may then be trimmed
    // to where its texture's alpha is not 0.
    bool TransparentTexelsUnseen(std::uint32_t z_enable) const;
    // Whether the sampler may read levels past the first.
    bool Mipmapped() const { return mipmapped_; }

private:
    bool ZeroAlphaUnseen(std::uint32_t z_enable) const;

    // Whether a diffuse alpha of 0, or a texel alpha of 0, makes the
    // fragment's alpha 0.
    bool follows_diffuse_ = false;
    bool follows_texture_ = false;
    bool mipmapped_ = false;
    // Whether the alpha test drops a transparent fragment.
    bool dropped_ = false;
    // Whether a transparent fragment that reaches the blend leaves the
    // colour and stencil as they were, and whether it may write depth.
    bool blended_away_ = false;
    bool writes_depth_ = false;
    bool lighting_ = false;
};
