// The pops' timing, placement and the exclamation mark's spring.
#include "interface/shapes/pops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/frame_hooks.h"
#include "audio_input/sound_by_name.h"
#include "core/scene_core.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

// Animates short-lived pictures anchored to grid cells. Each node keeps a world anchor and its own
// clock; `advance` adds the frame's time to it, and `update` turns the clock into position, scale
// and alpha, projecting the anchor again so that the picture follows the camera. A pop drives a
// shape through the `shape_t` interface with the timings of a spec, while the exclamation mark
// owns its image box and takes its height from `exclamation_stretch`. Both are entered in the
// core's advancer and suicide lists and ask for their own removal when their time is over.
constexpr int kPopDrawOrder = 0x7fff8006;
constexpr int kExclamationDrawOrder = 0x7fff8005;
constexpr std::int32_t kExclamationImage = 1011;
constexpr float kExclamationScale = 0.25f;
constexpr double kExclamationSeconds = 1.0;
// The 0.1 s spans the exclamation's timing reads, as the doubles 1.0 - 0.9
// and 0.35 - 0.25.
constexpr double kLastTenth = 1.0 - 0.9;
constexpr double kSettleSpan = 0.35 - 0.25;
constexpr float kDip = 0.95f;
constexpr float kFlat = 0.05f;

// fade-in end, hold end, total; rise time; y offset, rise; scale time;
// start scale, end scale.
constexpr pop_spec_t kSpecs[] = {
    {0.5, 2.17, 2.5, 1.4, -75.0f, -75.0f, 0.6, 0.25f, 1.0f},   // 0 standard
    {0.5, 0.92, 1.25, 0.9, -75.0f, -75.0f, 0.6, 0.25f, 1.0f},  // 1 short
    {0.0, 0.37, 0.7, 0.4, -75.0f, -75.0f, 0.6, 0.66f, 0.66f},  // 2 flash
    {0.5, 2.17, 2.5, 1.4, -75.0f, -100.0f, 0.6, 0.25f, 1.0f},  // 3 high
    {0.5, 2.17, 2.5, 1.4, -40.0f, -100.0f, 0.6, 0.25f, 1.0f},  // 4 low start
};

gpu::Vector3 cell_anchor(stratum::point_t cell) {
    return stratum::grid_point_to_world(stratum::grid_to_float(cell));
}

}  // namespace

image_shape_t::image_shape_t(core::core_t& core, std::int32_t image_id)
    : box_(std::make_shared<widget::image_box_t>(image_id, 0.0f, 0.0f, 1.0, 1.0f)),
      image_id_(image_id) {
    box_->set_priority_id(kPopDrawOrder);
    box_->set_depth(1.0f);
    box_->set_round(false);
    // The tree gets the same box that `box_` refers to, so later calls of the setters act on the
    // picture being drawn.
    core.draw_tree().add(box_);
}

void image_shape_t::set_position(float x, float y) {
    box_->set_position(x, y);
}

void image_shape_t::set_scale(float scale) {
    box_->set_scale(scale, scale);
}

void image_shape_t::set_alpha(double alpha) {
    box_->set_alpha(alpha);
}

// A kind outside 0..4, negative ones included, falls back to row 1. The result refers to the
// static table, so a pop may keep the reference for its whole life.
const pop_spec_t& pop_spec(std::int32_t kind) {
    return kind >= 0 && kind <= 4 ? kSpecs[kind] : kSpecs[1];
}

// The combined view-projection goes in once and the other two matrices are identity, so neither
// transform is applied twice. The frame's corner is then taken off and the scale divided out: with
// the frame's left at 100 and a scale of 2, screen x 300 becomes 100.
gpu::Vector2 project_to_design(const gpu::Vector3& world) {
    const render::view_record_t& view = render::shared_view_record();
    const gpu::Matrix identity = gpu::MatrixIdentity();
    const gpu::Vector3 screen =
        gpu::Vec3Project(world, view.viewport, identity, identity, view.view_projection);
    const app::content_rect_t& frame = app::content_rect();
    const auto inverse = static_cast<float>(1.0 / app::screen_scale());
    return {(screen.x - static_cast<float>(frame.left)) * inverse,
            (screen.y - static_cast<float>(frame.top)) * inverse};
}

// The spec is kept by reference and must outlive the pop, as the rows of `pop_spec` do; a
// temporary would not. A null shape is accepted: the pop then only keeps time and starts its
// request.
pop_any_t::pop_any_t(stratum::point_t cell, const pop_spec_t& spec,
                     std::unique_ptr<pop_request_t> request, std::shared_ptr<shape_t> shape)
    : anchor_(cell_anchor(cell)),
      spec_(spec),
      shape_(std::move(shape)),
      request_(std::move(request)) {
    // A scale that does not change is set once.
    if (spec_.start_scale == spec_.end_scale && shape_) shape_->set_scale(spec_.start_scale);
}

void pop_any_t::update() {
    const double t = elapsed_;
    if (shape_) {
        const gpu::Vector2 at = project_to_design(anchor_);
        // For the standard kind at 0.7 s, r is 0.5 and 0.5^0.2 is about 0.87, so the shape stands
        // at -75 - 65 = -140 from the anchor, on its way to -150.
        const double r = spec_.rise_time == 0.0 ? 1.0 : std::clamp(t / spec_.rise_time, 0.0, 1.0);
        // The exponent 0.2 starts quickly and settles.
        shape_->set_position(
            at.x, at.y + spec_.y_offset + static_cast<float>(std::pow(r, 0.2)) * spec_.rise);
        if (spec_.start_scale != spec_.end_scale) {
            const double u = spec_.scale_time == 0.0 ? 1.0 : t / spec_.scale_time;
            const double low = std::min(spec_.start_scale, spec_.end_scale);
            const double high = std::max(spec_.start_scale, spec_.end_scale);
            // The exponent acts on the interpolated scale, not on the time: a start scale of 0.25
            // shows as about 0.76, and halfway to 1.0 the value 0.625 shows as about 0.91. A
            // constant scale skips this and is used as given.
            const double s = std::clamp(
                spec_.start_scale + (spec_.end_scale - spec_.start_scale) * u, low, high);
            shape_->set_scale(static_cast<float>(std::pow(s, 0.2)));
        }
        // Fade-in follows the same fifth root, fade-out is linear: the standard kind is at about
        // 0.87 after 0.25 s and at 0.5 after 2.335 s. The flash kind has no fade-in and is opaque
        // from t = 0.
        double alpha;
        if (t < spec_.fade_in_end)
            alpha = spec_.fade_in_end == 0.0 ? 1.0 : std::pow(t / spec_.fade_in_end, 0.2);
        else if (t < spec_.hold_end)
            alpha = 1.0;
        else
            alpha = spec_.total == spec_.hold_end
                        ? 0.0
                        : 1.0 - (t - spec_.hold_end) / (spec_.total - spec_.hold_end);
        shape_->set_alpha(alpha);
    }
    if (request_ && spec_.total + request_->delay <= t) {
        // The request leaves the member before it runs, so it can start only once, even if `start`
        // leads back into this pop. With a total of 2.5 and a delay of -0.3 that is at the first
        // update from 2.2 s on.
        const std::unique_ptr<pop_request_t> request = std::move(request_);
        if (request->start) request->start();
    }
}

void pop_any_t::advance(const advance_info_t& info) {
    // Written as a negated comparison so that a NaN step is turned away together with zero and
    // negative ones; a NaN would otherwise stay in the clock for good.
    if (!info.advancing || !(info.dt > 0.0)) return;
    elapsed_ += info.dt;
    if (elapsed_ < spec_.total)
        update();
    else
        node_suicide(this);
}

std::shared_ptr<pop_any_t> make_pop_any(core::core_t& core, stratum::point_t cell,
                                        const pop_spec_t& spec,
                                        std::unique_ptr<pop_request_t> request,
                                        std::shared_ptr<shape_t> shape) {
    auto pop = std::make_shared<pop_any_t>(cell, spec, std::move(request), std::move(shape));
    ptr_container::push_weak(core.advancers(), pop);
    suicider::attach(core.suicide_list(), pop);
    // The first update runs at elapsed 0, so the shape is placed and faded before it can be drawn
    // with its initial values. A request whose delay reaches back over the whole life starts here,
    // before the caller has the pop.
    pop->update();
    return pop;
}

std::shared_ptr<pop_any_t> pop_image(core::core_t& core, stratum::point_t cell,
                                     std::shared_ptr<shape_t> shape) {
    return make_pop_any(core, cell, pop_spec(0), nullptr, std::move(shape));
}

// Three straight pieces: 0.05 up to 1.0, down to 0.95, back up to 1.0. At 0.075 s the factor is
// 0.525, at 0.2 s and again at 0.3 s about 0.975. The last piece keeps growing after 0.35 s, and
// the clamp holds it at 1.
float exclamation_stretch(double elapsed) {
    const double dip = 1.0 - static_cast<double>(kDip);
    if (elapsed < 0.15)
        return std::clamp(static_cast<float>(elapsed / 0.15 * kDip + kFlat), kFlat, 1.0f);
    double f;
    if (elapsed < 0.25)
        f = 1.0 - (elapsed - 0.15) / 0.1 * dip;
    else
        f = (elapsed - 0.25) / kSettleSpan * dip + kDip;
    return static_cast<float>(std::clamp(f, static_cast<double>(kDip), 1.0));
}

namespace {

class exclamation_t final : public suicider::node_t, public advancer::node_t {
public:
    exclamation_t(core::core_t& core, stratum::point_t cell)
        : image_(std::make_shared<widget::image_box_t>(kExclamationImage, 0.0f, 0.0f, 1.0,
                                                       kExclamationScale)),
          anchor_(cell_anchor(cell)) {
        image_->set_priority_id(kExclamationDrawOrder);
        image_->set_depth(1.0f);
        core.draw_tree().add(image_);
        update();
    }
    void advance(const advance_info_t& info) override {
        if (!info.advancing) return;
        elapsed_ += info.dt;
        if (elapsed_ < kExclamationSeconds) {
            update();
            return;
        }
        // `update` uses the image without a check, so the image is dropped only on the path that
        // no longer calls it.
        image_.reset();
        node_suicide(this);
    }

private:
    // Alpha is 0.5 at 0.05 s and again at 0.95 s. Only the height is stretched; the width keeps
    // the base scale of 0.25, so at 0.075 s the mark is scaled 0.25 wide and about 0.13 high.
    void update() {
        const gpu::Vector2 at = project_to_design(anchor_);
        image_->set_position(at.x, at.y - 100.0f);
        double alpha = 1.0;
        if (elapsed_ < 0.1)
            alpha = elapsed_ / 0.1;
        else if (elapsed_ > 0.9)
            alpha = 1.0 - (elapsed_ - 0.9) / kLastTenth;
        image_->set_alpha(std::clamp(alpha, 0.0, 1.0));
        image_->set_scale(kExclamationScale, kExclamationScale * exclamation_stretch(elapsed_));
    }

    std::shared_ptr<widget::image_box_t> image_;
    gpu::Vector3 anchor_;
    double elapsed_ = 0.0;
};

}  // namespace

void pop_exclamation(core::core_t& core, stratum::point_t cell) {
    auto mark = std::make_shared<exclamation_t>(core, cell);
    PlaySoundByName("sc701", 1.0f);
    ptr_container::push_weak(core.advancers(), mark);
    suicider::attach(core.suicide_list(), mark);
}

}  // namespace vessik::Interface
