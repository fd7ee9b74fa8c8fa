// Pops over the battlefield: a picture that rises from a cell's place on the
// screen, grows, holds and fades out, on a timing of its kind; and the
// exclamation mark that springs up over a cell, dips and settles. Both are
// nodes of a scene core that remove themselves when their time is over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/node.h"
#include "core/suicider.h"
#include "dungeon/grid.h"

namespace vessik::core {
class core_t;
}

namespace vessik::widget {
class image_box_t;
}

namespace vessik::Interface {

// What a pop shows: placed in design pixels, scaled, faded.
class shape_t {
public:
    virtual ~shape_t() = default;
    virtual void set_position(float x, float y) = 0;
    virtual void set_scale(float scale) = 0;
    virtual void set_alpha(double alpha) = 0;
};

// A picture of the image table in a core's draw list, not snapped to whole
// pixels; each operation passes on only a changed value.
class image_shape_t final : public shape_t {
public:
    image_shape_t(core::core_t& core, std::int32_t image_id);
    void set_position(float x, float y) override;
    void set_scale(float scale) override;
    void set_alpha(double alpha) override;

    const widget::image_box_t& box() const { return *box_; }
    std::int32_t image_id() const { return image_id_; }

private:
    std::shared_ptr<widget::image_box_t> box_;
    std::int32_t image_id_;
};

// Seconds of a pop's fade-in, hold and whole life; its rise in design pixels
// (negative is up) over its rise time; its scale from start to end.
struct pop_spec_t {
    double fade_in_end, hold_end, total;
    double rise_time;
    float y_offset, rise;
    double scale_time;
    float start_scale, end_scale;
};
// 0 standard, 1 short (also any other kind), 2 flash, 3 high, 4 low start.
const pop_spec_t& pop_spec(std::int32_t kind);

// Started `delay` seconds before the pop ends (delay is negative); a pop
// that ends first drops it unstarted.
struct pop_request_t {
    std::function<void()> start;
    double delay = -0.3;
};

class pop_any_t final : public advancer::node_t, public suicider::node_t {
public:
    // Use make_pop_any.
    pop_any_t(stratum::point_t cell, const pop_spec_t& spec, std::unique_ptr<pop_request_t> request,
              std::shared_ptr<shape_t> shape);
    void advance(const advance_info_t& info) override;
    // Places, scales and fades the shape for the time elapsed.
    void update();

    double elapsed() const { return elapsed_; }
    const std::shared_ptr<shape_t>& shape() const { return shape_; }

private:
    gpu::Vector3 anchor_;
    const pop_spec_t& spec_;
    std::shared_ptr<shape_t> shape_;
    std::unique_ptr<pop_request_t> request_;
    double elapsed_ = 0.0;
};

// The pop in the core's advancer and suicide lists, updated once at once.
std::shared_ptr<pop_any_t> make_pop_any(core::core_t& core, stratum::point_t cell,
                                        const pop_spec_t& spec,
                                        std::unique_ptr<pop_request_t> request,
                                        std::shared_ptr<shape_t> shape);
// The standard pop of an image.
std::shared_ptr<pop_any_t> pop_image(core::core_t& core, stratum::point_t cell,
                                     std::shared_ptr<shape_t> shape);

// The screen point of a world point in design pixels, through the frame's
// camera; NaN for a NaN point.
gpu::Vector2 project_to_design(const gpu::Vector3& world);

// The exclamation's height factor at `elapsed` seconds: it springs up from a
// flat line by 0.15 s, dips to 95 % at 0.25 s and is whole again at 0.35 s.
float exclamation_stretch(double elapsed);
// The exclamation mark (image 1011) 100 design pixels over the cell for a
// second, with the sound "sc701".
void pop_exclamation(core::core_t& core, stratum::point_t cell);

}  // namespace vessik::Interface
