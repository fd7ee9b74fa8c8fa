// How lightning ribbons reach the device. Drawn on its own, a ribbon sets its
// texture and depth test and draws each of its triangle strips at once. While
// an effect pass draws ribbon effects one after another, their strips wait
// instead and go out together in FlushRibbonStrips: one strip per texture
// and depth test, the ribbons joined by degenerate triangles, so that a
// screen of bolts costs a few draws rather than one or more per bolt. The
// vertices, and so the pixels, are the same either way. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "effect/engine/billboard.h"
#include "graphics/device/device_state_guards.h"

class D3DTexture;

// One ribbon's draw: `texture` on stage 0 (none for null) and the depth test
// `zEnable` for its strips, in pre-transformed billboard vertices
// (CBillboard::kFvf). The device's other states are the caller's, and must
// stay as they are until the strips are flushed.
class RibbonDraw {
public:
    RibbonDraw(D3DTexture* texture, std::uint8_t zEnable);
    // Drawn on its own: puts the texture and depth test back.
    ~RibbonDraw();
    RibbonDraw(const RibbonDraw&) = delete;
    RibbonDraw& operator=(const RibbonDraw&) = delete;

    // A triangle strip of an even number of vertices, at least 4: vertex
    // 2k and 2k + 1 are the two edges of the ribbon at one point.
    void Strip(std::span<const SBatchVertex> vertices);

private:
    D3DTexture* texture_;
    std::uint8_t zEnable_;
    // Set only while drawing on its own.
    std::optional<device_guard::TextureGuard> textureGuard_;
    std::optional<device_guard::ZEnableGuard> depthGuard_;
};

// While one is alive, ribbon strips wait for FlushRibbonStrips rather than
// being drawn; scopes nest. Opened round the draw of an effect that draws
// nothing but ribbons, so that an effect drawing other things in between
// draws its own ribbons at once, in its order.
class RibbonGathering {
public:
    RibbonGathering();
    ~RibbonGathering();
    RibbonGathering(const RibbonGathering&) = delete;
    RibbonGathering& operator=(const RibbonGathering&) = delete;
};

// Draws the waiting strips and empties the wait. Where the device's blend
// states make the order of draws invisible (additive blending without depth
// writes, BlendOrderFree), every strip of a texture and depth test joins the
// draw of the first ribbon that had them; otherwise a draw takes a run of
// ribbons with equal texture and depth test, in the order they were drawn,
// so that what overlaps still blends in that order. Each draw sets and puts
// back its texture and depth test, and the ribbons' vertex format is left
// set, as after drawing them one by one. Nothing when no ribbon waits.
void FlushRibbonStrips();
