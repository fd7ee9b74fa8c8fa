// The frame and cursor styles of the save and load menus.
#include <algorithm>
#include <cmath>

#include "scenario/saves/save_load_menu.h"

namespace vessik {

// Draws the standard frame with a grid of lines over it, and passes a cursor's corners through the
// same PixelCentre step as the line ends. Rebuild turns the row and column counts into line end
// points in the frame's own coordinates, two vertices for each line. Draw moves a copy of them
// through the current transform, so the stored lines stay valid from one draw to the next until
// Rebuild runs again.
save_load_menu_t::frame_appearance_t::frame_appearance_t(int columns, int rows,
                                                         std::uint32_t line_colour)
    : columns_(columns), rows_(rows), line_colour_(line_colour) {}

void save_load_menu_t::frame_appearance_t::Rebuild() {
    CStandardFrameAppearance::Rebuild();
    lines_.clear();
    const float w = std::round(width_), h = std::round(height_);
    const auto line = [this](float x0, float y0, float x1, float y1) {
        lines_.push_back({menu2::PixelCentre(x0), menu2::PixelCentre(y0), 0, 1, line_colour_});
        lines_.push_back({menu2::PixelCentre(x1), menu2::PixelCentre(y1), 0, 1, line_colour_});
    };
    // The last row's line lies on the bottom edge, while the column loop stops before the right
    // edge: 4 rows at height 400 give lines at 100, 200, 300 and 400.
    for (int row = 1; row <= rows_; ++row) {
        const float y = h * static_cast<float>(row) / static_cast<float>(rows_);
        line(0, y, w, y);
    }
    for (int column = 1; column < columns_; ++column) {
        const float x = w * static_cast<float>(column) / static_cast<float>(columns_);
        line(x, 0, x, h);
    }
}

void save_load_menu_t::frame_appearance_t::Draw(menu2::DrawParameter& parameter) {
    CStandardFrameAppearance::Draw(parameter);
    const float alpha = parameter.alpha * alpha_;
    if (lines_.empty() || !(alpha > 0)) return;
    // Clamped to 1 so that the product fits the colour's top byte: 0.5 times 0x80 gives 64.
    const float line_alpha = std::min(alpha, 1.0f) * static_cast<float>(line_colour_ >> 24);
    const std::uint32_t colour =
        (static_cast<std::uint32_t>(std::lround(line_alpha)) << 24) | (line_colour_ & 0xFFFFFFu);
    const graphic::matrix_t& m = parameter.Transform();
    std::vector<widget::colour_vertex_t> placed(lines_);
    for (widget::colour_vertex_t& v : placed) {
        const widget::point_t p = widget::transform_point(m, v.x, v.y);
        v.x = p.x;
        v.y = p.y;
        v.colour = colour;
    }
    widget::draw_line_list(placed);
}

void save_load_menu_t::cursor_appearance_t::PlaceCorners(
    std::array<widget::colour_vertex_t, 4>& corners) const {
    for (widget::colour_vertex_t& v : corners) {
        v.x = menu2::PixelCentre(v.x);
        v.y = menu2::PixelCentre(v.y);
    }
}

}  // namespace vessik
