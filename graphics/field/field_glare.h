// The glare composite of the field scene frame: the main view in "SCENE" is
// reduced into "GLARE", and stretched copies of "GLARE" add a glow round the
// bright parts when "SCENE" is put onto the destination. The copies are
// magnified linearly and summed in a small target of their own
// ("GLARE_SUM"), which is added in the one draw that puts the dimmed scene
// and its overlay onto the destination, rather than each copy blended over
// the whole viewport; a viewport no larger than that target gets the copies
// one by one, between the scene's draws. Main thread only.
#pragma once

#include <cstdint>

#include "graphics/device/d3d_texture.h"
#include "platform/gpu/types.h"

struct SFieldEnvironment;

// The size of "GLARE_SUM" for a "GLARE" edge and a back buffer.
struct GlareSumSize {
    std::uint32_t width = 0, height = 0;
};
GlareSumSize GlareSumSizeFor(std::uint32_t glare_edge, std::uint32_t back_buffer_width,
                             std::uint32_t back_buffer_height);

// "GLARE_SUM" lives beside the field render state's targets and with them:
// `PrepareFieldTargets` makes and releases it with "GLARE", and the field
// map holders release it when they start and end that state. Empty while
// there is no glare.
gpu::Ref<D3DTexture>& glare_sum_target();

// Puts "SCENE" onto `destination` (null: the back buffer) over `rect` with
// the environment's glare. Needs "SCENE"; without "GLARE" the scene is
// copied as it is. The effect "GlareComposite" (loaded at the first use and
// kept until the device ends) does the steps onto the destination in one
// draw; without it, or with the copies one by one, they are blended.
void ComposeGlare(D3DTexture* destination, const SFieldEnvironment& environment,
                  const gpu::Rect& rect);
