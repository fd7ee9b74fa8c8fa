// Untextured draw-node widgets and the two decorated boxes: a filled
// rectangle, a bar gauge, a two-colour gradient box, a box drawn with the
// menu window frame and a speech-balloon box over an optional blurred
// backdrop. Rectangles are (left, top, right, bottom) in local pixels.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/matrix.h"
#include "core/node.h"
#include "ui/bokeh.h"
#include "ui/widget_base.h"

class CBalloon;

namespace menu2 {
class CStandardFrameAppearance;
}

namespace vessik::widget {

struct rect_t {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class solid_box_t : public draw::node_t,
                    public writable_rect_t<solid_box_t>,
                    public writable_color_t<solid_box_t> {
public:
    solid_box_t(const rect_t& rect, std::uint32_t colour, double alpha);
    void prepare(draw::context_t& context) override;
    void draw(draw::context_t& context) override;
    // The local corners (left-top, right-top, right-bottom, left-bottom).
    const std::array<point_t, 4>& corners() const { return corners_; }

protected:
    // Lays the corners out from the rectangle.
    virtual void layout();

    std::array<point_t, 4> corners_{};
    serial_watch_t watch_{*this};
};

class solid_gauge_t : public solid_box_t,
                      public writable_value_t<solid_gauge_t>,
                      public writable_range_t<solid_gauge_t>,
                      public writable_dir_t<solid_gauge_t> {
public:
    // Value 0 in the range 0 to 1.
    solid_gauge_t(const rect_t& rect, directional_t direction, std::uint32_t colour, double alpha);
    void prepare(draw::context_t& context) override;

    // The fill fraction: 1 when the range is empty.
    double fraction() const;

private:
    void layout() override;
};

// Colour B lies on the edge the direction points to (up: the top edge) and
// blends into colour A over `length` units (NaN: the whole box).
class gradation_box_t : public draw::node_t,
                        public writable_rect_t<gradation_box_t>,
                        public writable_dir_t<gradation_box_t>,
                        public writable_alpha_t<gradation_box_t> {
public:
    gradation_box_t(const rect_t& rect, directional_t direction, std::uint32_t colour_a,
                    std::uint32_t colour_b, double alpha, float length);
    void prepare(draw::context_t& context) override;
    void draw(draw::context_t& context) override;
    // V0..V3 take colour A, V4 and V5 colour B.
    const std::array<point_t, 6>& vertices() const { return vertices_; }

    std::uint32_t colour_a, colour_b;
    float length;

private:
    std::array<point_t, 6> vertices_{};
    serial_watch_t watch_{*this};
};

// The pixel rectangle a decorated box covers after the world transform's
// scale and translation (rotation ignored), each rounded half to even.
struct pixel_rect_t {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const pixel_rect_t&) const = default;
};

class decorated_box_t : public draw::node_t,
                        public writable_rect_t<decorated_box_t>,
                        public writable_alpha_t<decorated_box_t> {
public:
    void prepare(draw::context_t& context) override;
    const pixel_rect_t& pixels() const { return pixels_; }

protected:
    decorated_box_t(const rect_t& rect);
    virtual void layout() = 0;

    pixel_rect_t pixels_;

private:
    graphic::vector3_t scale_{NAN, NAN, NAN}, translation_{NAN, NAN, NAN};
    serial_watch_t watch_{*this};
};

class frame_box_t : public decorated_box_t {
public:
    explicit frame_box_t(const rect_t& rect);
    ~frame_box_t() override;
    void draw(draw::context_t& context) override;
    menu2::CStandardFrameAppearance* appearance() const { return appearance_.get(); }

private:
    void layout() override;
    std::shared_ptr<menu2::CStandardFrameAppearance> appearance_;
};

class balloon_box_t : public decorated_box_t {
public:
    explicit balloon_box_t(const rect_t& rect);
    ~balloon_box_t() override;
    // Switches the blurred backdrop; off releases it at once.
    balloon_box_t& set_bokeh(bool on);
    void draw(draw::context_t& context) override;

    CBalloon* balloon() const { return balloon_.get(); }
    const menu2::bokeh_rect_t& bokeh_rect() const { return bokeh_rect_; }
    bool has_backdrop() const { return bokeh_ != nullptr; }

private:
    void layout() override;
    std::unique_ptr<CBalloon> balloon_;
    bool bokeh_on_ = false;
    std::unique_ptr<menu2::bokeh_t> bokeh_;
    menu2::bokeh_rect_t bokeh_rect_;
};

}  // namespace vessik::widget
