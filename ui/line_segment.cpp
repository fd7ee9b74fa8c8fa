/*
 * Draws one straight line through the device's antialiased line object. The base class makes that
 * object and keeps it in step with device loss and reset. On each draw the segment modulates its
 * colour, transforms copies of its end points and fills the inherited two-point buffer.
 */
#include "ui/line_segment.h"

#include "core/rounding.h"
#include "graphics/device/d3d_application.h"

namespace vessik::widget {

aa_line_drawer_t::aa_line_drawer_t() {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    gpu::Line* line = nullptr;
    if (gpu::Succeeded(gpu::CreateLine(device, &line))) {
        line_ = gpu::Ref<gpu::Line>(line);
        line_->SetAntialias(true);
    }
    // Registered even when no line could be made, so OnDeviceLost has to check for null.
    RegisterDeviceLostCallback(&aa_line_drawer_t::OnDeviceLost, this);
}

aa_line_drawer_t::~aa_line_drawer_t() {
    UnregisterDeviceLostCallback(&aa_line_drawer_t::OnDeviceLost, this);
}

void aa_line_drawer_t::OnDeviceLost(int phase, int, void* data) {
    auto* self = static_cast<aa_line_drawer_t*>(data);
    if (!self->line_) return;
    if (phase == 0)
        self->line_->OnLostDevice();
    else
        self->line_->OnResetDevice();
}

line_segment_t::line_segment_t(point_t first, point_t second, std::uint32_t colour, float width,
                               double alpha)
    : first(first), second(second) {
    set_color(colour);
    set_width(width);
    set_alpha(alpha);
}

void line_segment_t::draw(draw::context_t& context) {
    // Written as !(x > 0) so that a NaN alpha also draws nothing.
    if (!(context.alpha > 0) || !(alpha > 0) || line() == nullptr) return;
    const std::uint32_t argb = modulate_colour(colour, alpha, context.alpha);
    if (!visible_colour(argb)) return;
    std::array<point_t, 2> points{first, second};
    if (context.transform && context.transform != graphic::identity_matrix())
        for (point_t& p : points) p = transform_point(*context.transform, p.x, p.y);
    line()->SetWidth(width);
    // Rounding follows the transform because the final position must fall on whole pixels; ties go
    // to even, so 2.5 becomes 2 and 3.5 becomes 4.
    for (std::size_t i = 0; i < 2; ++i) {
        points_[i] = {points[i].x, points[i].y};
        if (context.pixel_aligned) {
            points_[i].x = round_half_even_float(points_[i].x);
            points_[i].y = round_half_even_float(points_[i].y);
        }
    }
    line()->Draw(points_.data(), 2, argb);
}

}  // namespace vessik::widget
