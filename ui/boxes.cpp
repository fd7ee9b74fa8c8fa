/*
 * Draws the plain, gauge, gradient, frame and balloon boxes of the widget layer in two steps. The
 * prepare step recomputes stored geometry when the box's watch reports a change, and draw applies
 * the current alpha and colour to it, so prepare has to run first. The plain boxes keep local
 * points and send them through the context's transform while drawing. The frame and balloon boxes
 * instead turn the transform into a whole-pixel rectangle during prepare and hand it to an
 * appearance or a balloon object.
 */
#include "ui/boxes.h"

#include <algorithm>
#include <cmath>

#include "core/rounding.h"
#include "graphics/sprites/balloon.h"
#include "ui/appearance.h"
#include "ui/device_guards.h"
#include "ui/menu_widget.h"

namespace vessik::widget {
namespace {

// Carries the local points through the context and draws them as one fan of
// untextured vertices, each with its colour.
void draw_points(const draw::context_t& context, std::span<point_t> points,
                 std::span<const std::uint32_t> colours) {
    // Overwrites the caller's points, which is why the draw methods pass copies of their stored
    // corners. The vertex array has room for six points, and there must be a colour for each.
    place_points(context, points);
    std::array<colour_vertex_t, 6> vertices{};
    for (std::size_t i = 0; i < points.size(); ++i)
        vertices[i] = {points[i].x, points[i].y, 0.0f, 1.0f, colours[i]};
    draw_fan(std::span<const colour_vertex_t>(vertices.data(), points.size()));
}

}  // namespace

solid_box_t::solid_box_t(const rect_t& rect, std::uint32_t colour, double alpha) {
    set_rect(rect.left, rect.top, rect.right, rect.bottom);
    set_color(colour);
    set_alpha(alpha);
    watch_ = serial_watch_t(*this);
}

// Colour changes need no new layout, because draw reads the colour and alpha each time.
void solid_box_t::prepare(draw::context_t&) {
    if (watch_.take(*this, /*geometry=*/true, /*content=*/true, /*colour=*/false)) layout();
}

// The order is top left, top right, bottom right, bottom left. The gauge's layout moves edges by
// these indices, so the two must change together.
void solid_box_t::layout() {
    corners_ = {point_t{left, top}, point_t{right, top}, point_t{right, bottom},
                point_t{left, bottom}};
}

void solid_box_t::draw(draw::context_t& context) {
    const std::uint32_t argb = modulate_colour(colour, alpha, context.alpha);
    if (!visible_colour(argb)) return;
    std::array<point_t, 4> points = corners_;
    const std::array<std::uint32_t, 4> colours{argb, argb, argb, argb};
    draw_points(context, points, colours);
}

solid_gauge_t::solid_gauge_t(const rect_t& rect, directional_t direction, std::uint32_t colour,
                             double alpha)
    : solid_box_t(rect, colour, alpha) {
    maximum = 1.0;
    this->direction = direction;
}

void solid_gauge_t::prepare(draw::context_t&) {
    if (watch_.take(*this, /*geometry=*/true, /*content=*/true, /*colour=*/false)) layout();
}

// An empty range counts as full. The result is not clamped, which layout deals with, and a
// reversed range works: from 10 down to 0, the value 5 gives -5 / -10 = 0.5.
double solid_gauge_t::fraction() const {
    return maximum == minimum ? 1.0 : (value - minimum) / (maximum - minimum);
}

// Starts from the full box and pulls in the edge that the gauge grows towards.
void solid_gauge_t::layout() {
    solid_box_t::layout();
    const double t = fraction();
    if (t >= 1) return;
    // Written as a negation so that NaN also lands here. The corners collapse into one point,
    // which covers no area.
    if (!(t > 0)) {
        corners_.fill(point_t{left, top});
        return;
    }
    const auto lerp = [t](float from, float to) {
        return static_cast<float>(from + (to - from) * t);
    };
    // Two corners share the moving edge. In a box from x 0 to 200 growing right, a fraction of
    // 0.25 puts corners 1 and 2 at 50; growing up from y 100 to 0, it puts corners 0 and 1 at 75.
    switch (direction) {
        case directional_t::up:
            corners_[0].y = corners_[1].y = lerp(bottom, top);
            break;
        case directional_t::right:
            corners_[1].x = corners_[2].x = lerp(left, right);
            break;
        case directional_t::down:
            corners_[2].y = corners_[3].y = lerp(top, bottom);
            break;
        case directional_t::left:
            corners_[0].x = corners_[3].x = lerp(right, left);
            break;
    }
}

gradation_box_t::gradation_box_t(const rect_t& rect, directional_t direction,
                                 std::uint32_t colour_a, std::uint32_t colour_b, double alpha,
                                 float length)
    : colour_a(colour_a), colour_b(colour_b), length(length) {
    set_rect(rect.left, rect.top, rect.right, rect.bottom);
    this->direction = direction;
    this->alpha = alpha;
    watch_ = serial_watch_t(*this);
}

// Splits the box into a part of solid colour_a and a band that blends to colour_b at the edge the
// direction names. The length is the band's depth, measured back from that edge.
void gradation_box_t::prepare(draw::context_t&) {
    if (!watch_.take(*this, /*geometry=*/true, /*content=*/false, /*colour=*/false)) return;
    // The band's far edge, clamped to the box in the box's own orientation
    // (a negative length ends it at its own edge).
    const auto band = [this](float from, float to) {
        // A NaN length stretches the blend over the whole box.
        if (std::isnan(length)) return to;
        // std::clamp needs its lower bound first, so a flipped box takes the second branch. From 0
        // to 100 a length of 30 ends at 30, from 100 to 0 it ends at 70, and a length of 500 stops
        // at the far edge.
        return from <= to ? std::clamp(from + length, from, to)
                          : std::clamp(from - length, to, from);
    };
    const float l = left, t = top, r = right, b = bottom;
    switch (direction) {
        case directional_t::up: {
            const float h = band(t, b);
            // The first four points enclose the solid part and the last two lie on the colour_b
            // edge, matching the colours in draw. The fan turns about a point on the dividing
            // line, so two triangles fill the solid part and two the band.
            vertices_ = {point_t{r, h}, {r, b}, {l, b}, {l, h}, {l, t}, {r, t}};
            break;
        }
        case directional_t::right: {
            const float a = band(r, l);
            vertices_ = {point_t{a, b}, {l, b}, {l, t}, {a, t}, {r, t}, {r, b}};
            break;
        }
        case directional_t::down: {
            const float h = band(b, t);
            vertices_ = {point_t{l, h}, {l, t}, {r, t}, {r, h}, {r, b}, {l, b}};
            break;
        }
        case directional_t::left: {
            const float a = band(l, r);
            vertices_ = {point_t{a, t}, {r, t}, {r, b}, {a, b}, {l, b}, {l, t}};
            break;
        }
    }
}

void gradation_box_t::draw(draw::context_t& context) {
    const std::uint32_t a = modulate_colour(colour_a, alpha, context.alpha);
    const std::uint32_t b = modulate_colour(colour_b, alpha, context.alpha);
    // One visible colour is enough to draw, since the band fades between the two.
    if (!visible_colour(a) && !visible_colour(b)) return;
    std::array<point_t, 6> points = vertices_;
    const std::array<std::uint32_t, 6> colours{a, a, a, a, b, b};
    draw_points(context, points, colours);
}

decorated_box_t::decorated_box_t(const rect_t& rect) {
    set_rect(rect.left, rect.top, rect.right, rect.bottom);
    watch_ = serial_watch_t(*this);
}

// The pixel rectangle depends on the context's transform as well as on the box, so scale and
// translation are compared with the last ones used. Rotation is not applied to it.
void decorated_box_t::prepare(draw::context_t& context) {
    graphic::vector3_t scale, translation;
    graphic::quaternion_t rotation;
    // Leaving before the watch is asked keeps the old pixels and leaves a pending change for the
    // next prepare.
    if (!decompose_transform(context.transform, scale, rotation, translation)) return;
    bool moved = false;
    const auto differs = [](const graphic::vector3_t& a, const graphic::vector3_t& b) {
        return !(a.x == b.x && a.y == b.y && a.z == b.z);
    };
    if (differs(scale, scale_) || differs(translation, translation_)) {
        scale_ = scale;
        translation_ = translation;
        moved = true;
    }
    // The watch is asked first so that its change is consumed even when the transform moved too;
    // otherwise the next prepare would lay out again.
    if (!watch_.take(*this, /*geometry=*/true, /*content=*/false, /*colour=*/false) && !moved)
        return;
    const auto whole = [](float v) { return static_cast<std::int32_t>(round_half_even_float(v)); };
    // The size is rounded by itself, not from rounded edges, so it stays the same while the box
    // slides. At scale 1, a left of 10.4 and a width of 20.4 give 10 and 20, though the right edge
    // at 30.8 would round to 31.
    pixels_ = {whole(scale_.x * left + translation_.x), whole(scale_.y * top + translation_.y),
               whole((right - left) * scale_.x), whole((bottom - top) * scale_.y)};
    layout();
}

frame_box_t::frame_box_t(const rect_t& rect)
    : decorated_box_t(rect), appearance_(std::make_shared<menu2::CStandardFrameAppearance>()) {
    // The menus' frame style: the alternative (blurred backdrop) one.
    if (menu::options().frame_style) appearance_->SetBlur(true);
}

frame_box_t::~frame_box_t() = default;

// Only the size is passed on here; the position goes in with each draw.
void frame_box_t::layout() {
    appearance_->SetSize(static_cast<float>(pixels_.width), static_cast<float>(pixels_.height));
}

void frame_box_t::draw(draw::context_t& context) {
    const double a = std::min(1.0, alpha * context.alpha);
    if (!(a > 0) || !appearance_) return;
    appearance_->SetAlpha(static_cast<float>(a));
    menu2::CDeviceStateGuard states(gpu::kTexFLinear);
    menu2::DrawParameter at(static_cast<float>(pixels_.x), static_cast<float>(pixels_.y));
    menu2::Render(*appearance_, at);
}

balloon_box_t::balloon_box_t(const rect_t& rect)
    : decorated_box_t(rect), balloon_(CreateBalloon(0, 0, 0, 0, nullptr, nullptr, 0x4010004)) {}

balloon_box_t::~balloon_box_t() = default;

// The backdrop's rectangle is computed in layout only while the backdrop is on, so a switch raises
// the geometry serial to get a new layout. Switching off also gives up this box's share of the
// common texture.
balloon_box_t& balloon_box_t::set_bokeh(bool on) {
    if (on != bokeh_on_) {
        bokeh_on_ = on;
        ++geometry_serial;
        if (!on) bokeh_.reset();
    }
    return *this;
}

void balloon_box_t::layout() {
    const auto whole = [](float v) { return static_cast<std::int32_t>(round_half_even_float(v)); };
    const float width = static_cast<float>(pixels_.width);
    const float height = static_cast<float>(pixels_.height);
    const std::int32_t cx = whole(width * 0.5f + static_cast<float>(pixels_.x));
    const std::int32_t cy = whole(height * 0.5f + static_cast<float>(pixels_.y));
    if (balloon_) {
        const std::int32_t bw = balloon_->CellWidth(), bh = balloon_->CellHeight();
        // The balloon is larger than the box by its border cells. With cells of 16 by 16, a box of
        // 200 by 100 gives 232 by 132 when centred and 232 by 148 otherwise.
        const std::int32_t k = (balloon_->flags & CBalloon::kCentred) ? 2 : 3;
        balloon_->rect = {0, 0, pixels_.width + 2 * bw, k * bh + pixels_.height};
        balloon_->anchor = {cx, cy};
        balloon_->Place();
    }
    if (bokeh_on_) {
        // The backdrop reaches 12 pixels past the box on each side at any scale: a width of 200
        // centred on 300 spans 188 to 412.
        const float half_w = width * 0.5f + 12, half_h = height * 0.5f + 12;
        bokeh_rect_ = {static_cast<int>(static_cast<float>(cx) - half_w),
                       static_cast<int>(static_cast<float>(cy) - half_h),
                       static_cast<int>(static_cast<float>(cx) + half_w),
                       static_cast<int>(static_cast<float>(cy) + half_h)};
    }
}

void balloon_box_t::draw(draw::context_t& context) {
    const double a = std::min(1.0, alpha * context.alpha);
    if (!(a > 0) || !balloon_) return;
    // Has to come before the balloon, or the copied screen would contain it. Because of the
    // doubling, the darkened tap is at full strength once the box's alpha is 0.5; beyond that only
    // the weaker taps still gain. A failed backdrop doesn't stop the balloon.
    if (bokeh_on_) menu2::DrawBokeh(bokeh_, bokeh_rect_, static_cast<float>(2 * a));
    balloon_->color = (static_cast<std::uint32_t>(std::trunc(a * 255.0)) << 24) | 0xFFFFFFu;
    // The flag is lifted just for this draw and set again afterwards, so the balloon stays marked
    // hidden between draws.
    balloon_->flags &= ~CBalloon::kHidden;
    balloon_->Draw();
    balloon_->flags |= CBalloon::kHidden;
}

}  // namespace vessik::widget
