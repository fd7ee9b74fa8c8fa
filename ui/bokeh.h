// The blurred backdrop: a darkened, softened copy of what is already on the
// screen inside a rectangle, drawn just before a menu frame or balloon
// background. Every backdrop shares one render-target texture, which grows to
// the largest backdrop seen and is made again after a device loss.
#pragma once

#include <memory>

#include "platform/gpu/types.h"

namespace menu2 {

// A backdrop's share of the common texture. Owners keep it in a holder.
class bokeh_t {
public:
    bokeh_t();
    ~bokeh_t();
    bokeh_t(const bokeh_t&) = delete;
    bokeh_t& operator=(const bokeh_t&) = delete;

    class shared_t;

private:
    std::shared_ptr<shared_t> shared_;
};

struct bokeh_rect_t {
    int left = 0, top = 0, right = 0, bottom = 0;  // back-buffer pixels
};

// Draws the backdrop under rect with every tap's alpha scaled by alpha; makes
// the holder's backdrop first when it has none. False when nothing was drawn:
// no device, a rectangle under 2 pixels on either axis once clamped to the
// back buffer, or a failed texture, copy or draw.
bool DrawBokeh(std::unique_ptr<bokeh_t>& holder, const bokeh_rect_t& rect, float alpha);

// The side of the common texture (0 while there is none).
unsigned BokehTextureSide();

}  // namespace menu2
