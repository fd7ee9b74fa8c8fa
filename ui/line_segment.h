// An antialiased line between two points, drawn by the device's line drawer,
// which follows device loss and reset.
#pragma once

#include <array>
#include <cstdint>

#include "core/node.h"
#include "platform/gpu/line.h"
#include "platform/gpu/unknown.h"
#include "ui/widget_base.h"

namespace vessik::widget {

// Owns one line drawer and its two-point buffer; registered for device
// loss from construction to destruction. A drawer that could not be made
// stays null and draws nothing.
class aa_line_drawer_t {
public:
    aa_line_drawer_t();
    ~aa_line_drawer_t();
    aa_line_drawer_t(const aa_line_drawer_t&) = delete;
    aa_line_drawer_t& operator=(const aa_line_drawer_t&) = delete;

    gpu::Line* line() const { return line_.Get(); }

protected:
    std::array<gpu::Vector2, 2> points_{};

private:
    static void OnDeviceLost(int phase, int success, void* data);
    gpu::Ref<gpu::Line> line_;
};

class line_segment_t : public draw::node_t,
                       public aa_line_drawer_t,
                       public writable_color_t<line_segment_t>,
                       public writable_width_t<line_segment_t> {
public:
    line_segment_t(point_t first, point_t second, std::uint32_t colour, float width, double alpha);
    void draw(draw::context_t& context) override;

    point_t first, second;
};

}  // namespace vessik::widget
