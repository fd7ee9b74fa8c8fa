/*
 * Lays out and draws a scroll bar's thumb with its two caps, and a pulsing highlight rectangle.
 * The bar is computed as a vertical one, across and along, and Oriented turns each point for a
 * horizontal bar. Its setters clamp what they store and mark it dirty, and Rebuild makes the
 * vertices that Draw places. PartRect works from the same fields without the vertices, so hit
 * tests need no earlier draw.
 */
#include "ui/bar_appearances.h"

#include <algorithm>
#include <cmath>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/device/device_state_records.h"
#include "ui/frame_resources.h"

namespace menu2 {

// PartRect already applies the transform, so the point is compared in screen coordinates. Right
// and bottom are exclusive, so touching parts do not both claim a border point.
bool CScrollBarAppearance::HitTest(int part, DrawParameter& parameter, float x, float y) {
    const rect_f r = PartRect(part, parameter);
    return x >= r.left && y >= r.top && x < r.right && y < r.bottom;
}

CStandardScrollBarAppearance::CStandardScrollBarAppearance() : image_(GetFrameImage(4)) {}

void CStandardScrollBarAppearance::SetOrientation(int orientation) {
    orientation_ = orientation;
    MarkDirty();
}
void CStandardScrollBarAppearance::SetLength(float length) {
    length_ = length;
    MarkDirty();
}
void CStandardScrollBarAppearance::SetRange(std::int32_t minimum, std::int32_t maximum) {
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, which clamp needs. SetValue then fits the old
    // value into the new range: 8 becomes 5 when the range shrinks to 0 to 5.
    maximum_ = std::max(minimum, maximum);
    SetValue(value_);
}
void CStandardScrollBarAppearance::SetValue(std::int32_t value) {
    value_ = std::clamp(value, minimum_, maximum_);
    MarkDirty();
}
void CStandardScrollBarAppearance::SetPage(float fraction) {
    page_ = std::clamp(fraction, 0.0f, 1.0f);
    MarkDirty();
}
void CStandardScrollBarAppearance::SetShape(float f1, float f2, float f3, float f4) {
    shape_ = {f1, f2, f3, f4};
    MarkDirty();
}

float CStandardScrollBarAppearance::Fraction() const {
    // An empty range would divide by zero: the thumb stays at the start.
    if (maximum_ == minimum_) return 0.0f;
    return static_cast<float>(value_ - minimum_) / static_cast<float>(maximum_ - minimum_);
}

std::pair<float, float> CStandardScrollBarAppearance::Oriented(float across, float along) const {
    // Horizontal bars turn the vertical layout by -pi/2: along becomes x.
    if (orientation_ == 1) return {along, -across};
    return {across, along};
}

rect_f CStandardScrollBarAppearance::PartRect(int part, DrawParameter& parameter) {
    // Without a picture a 16 x 16 size stands in, so the parts keep an area for hit tests.
    const picture_size_t size = image_ ? LogicalSize(image_.get()) : picture_size_t{16, 16};
    const float hw = size.width / 2, h = size.height / 2;
    // Travel is the room the thumb can move in. Length 100 and page 0.25 leave 75, so at half the
    // range the thumb runs from 37.5 to 62.5.
    const float L = length_, p = page_, travel = L - L * p;
    float along = 0;
    // Finds the part's centre along the bar: part 0 is measured from the thumb's end, part 2 back
    // from its start, and the others from the end of the bar.
    switch (part) {
        case 0:
            along = h * shape_[3] + Fraction() * travel + L * p;
            break;
        case 1:
            along = h * shape_[3] + L;
            break;
        case 2:
            along = travel * Fraction() - shape_[1] * h;
            break;
        default:
            along = std::trunc(h) * shape_[3] + L;
            break;
    }
    const float across = hw * shape_[0], extent = h * shape_[2];
    const vessik::graphic::matrix_t& m = parameter.Transform();
    // Starts inside out so the first corner sets every side. Turning the bar flips the sign of one
    // axis, so the corners may arrive in either order.
    rect_f bounds{1e30f, 1e30f, -1e30f, -1e30f};
    for (const auto& [a, b] :
         {std::pair{-across, along - extent}, std::pair{across, along + extent}}) {
        const auto [ox, oy] = Oriented(a, b);
        const auto [x, y] = vessik::widget::transform_point(m, ox, oy);
        bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x),
                  std::max(bounds.bottom, y)};
    }
    return bounds;
}

void CStandardScrollBarAppearance::Rebuild() {
    vertices_.clear();
    indices_.clear();
    if (!image_) return;
    const picture_size_t size = LogicalSize(image_.get());
    if (size.width <= 0 || size.height <= 0) return;
    const float hw = size.width / 2, h = size.height / 2;
    const float thumb = length_ * page_;
    const float start = Fraction() * (length_ - thumb);
    // Each quad is half the picture wide, matching the 0.5 step in u, so the width is not
    // stretched.
    const auto quad = [&](float along0, float along1, float u0, float v0, float v1) {
        const auto base = static_cast<std::uint16_t>(vertices_.size());
        const float corners[4][3] = {{-hw / 2, along0, v0},
                                     {hw / 2, along0, v0},
                                     {hw / 2, along1, v1},
                                     {-hw / 2, along1, v1}};
        for (int i = 0; i < 4; ++i) {
            const auto [x, y] = Oriented(corners[i][0], corners[i][1]);
            const float u = u0 + ((i == 1 || i == 2) ? 0.5f : 0.0f);
            vertices_.push_back(
                {PixelCentre(x), PixelCentre(y), 0, 1, 0xFFFFFFFFu, u, corners[i][2]});
        }
        for (const std::uint16_t i : {0, 1, 2, 2, 3, 0})
            indices_.push_back(static_cast<std::uint16_t>(base + i));
    };
    // The thumb's body stretches over its length; the caps are fixed cells.
    if (thumb > 0) {
        // Keeps the body inside the picture's upper half. With a height of 32 the limit is 13 /
        // 32: a thumb of 10 shows 10 rows unstretched, while one of 50 stretches 13 rows.
        const float limit = (std::round(h - 2) - 1) / size.height;
        const float span = std::min(thumb / size.height, limit);
        quad(start, start + thumb, 0.5f, 0.0f, span);
    }
    // The caps lie outside the thumb, each a quarter of the picture high and so unstretched. They
    // are added for a thumb of length 0 too, and then meet at its position.
    quad(start - h / 2, start, 0.0f, 0.0f, 0.25f);
    quad(start + thumb, start + thumb + h / 2, 0.0f, 0.25f, 0.5f);
}

void CStandardScrollBarAppearance::Draw(DrawParameter& parameter) {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr || !image_ || vertices_.empty() || !(parameter.alpha > 0)) return;
    const vessik::graphic::matrix_t& m = parameter.Transform();
    const std::vector<vertex_t> placed = PlaceVertices(vertices_, m, AlphaColour(parameter.alpha));
    device->SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
    device->SetTexture(0, image_->texture.Get());
    device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::kTriangleList, 0,
                                   static_cast<std::uint32_t>(placed.size()),
                                   static_cast<std::uint32_t>(indices_.size() / 3), indices_.data(),
                                   gpu::kFmtIndex16, placed.data(), sizeof(vertex_t));
}

CStandardCursorAppearance::CStandardCursorAppearance() {
    Register();
}

void CStandardCursorAppearance::SetSize(float width, float height) {
    width_ = width;
    height_ = height;
    MarkDirty();
}

void CStandardCursorAppearance::Reset() {
    // The cosine is 1 at time 0, so the pulse starts again at full strength.
    time_ = 0;
}

void CStandardCursorAppearance::Rebuild() {
    // The far edges get the same half pixel shift as the near ones, so a width of 100 covers 100
    // pixels.
    const float r = std::round(width_) - 0.5f, b = std::round(height_) - 0.5f;
    vertices_ = {
        {{-0.5f, -0.5f, 0, 1, 0}, {r, -0.5f, 0, 1, 0}, {r, b, 0, 1, 0}, {-0.5f, b, 0, 1, 0}}};
}

void CStandardCursorAppearance::Draw(DrawParameter& parameter) {
    const std::uint32_t colour = colours[static_cast<std::size_t>(std::clamp(state_, 0, 2))];
    if (!(parameter.alpha > 0) || (colour >> 24) == 0) return;
    // Alpha 128 at time 0.5 pulses to 128 x |cos 1| = 69, and a parameter alpha of 0.5 then makes
    // it 34. The pulse repeats every pi / 2 of time_.
    double alpha = colour >> 24;
    // The same pulse as the frame menus' highlight.
    if (!steady_) alpha = std::clamp(std::round(alpha * std::abs(std::cos(2 * time_))), 0.0, 255.0);
    if (parameter.alpha < 1) alpha = std::trunc(alpha * parameter.alpha);
    const std::uint32_t drawn = (static_cast<std::uint32_t>(alpha) << 24) | (colour & 0xFFFFFFu);
    const vessik::graphic::matrix_t& m = parameter.Transform();
    std::array<vessik::widget::colour_vertex_t, 4> placed = vertices_;
    for (auto& v : placed) {
        const vessik::widget::point_t p = vessik::widget::transform_point(m, v.x, v.y);
        v.x = p.x;
        v.y = p.y;
        v.colour = drawn;
    }
    // Comes after the transform, so it works on the final screen positions.
    PlaceCorners(placed);
    vessik::graphic::state_stack_t states;
    states.render(gpu::kRsDestBlend, gpu::kBlendOne);  // additive
    vessik::widget::draw_fan(placed);
}

}  // namespace menu2
