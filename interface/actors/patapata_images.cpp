// Flipping the decorations' pictures and placing them over the actor.
#include "interface/actors/patapata_images.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/scene_core.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/actors/screen_point.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

// Shows one picture at a time from a sorted list of ids, placed on the screen relative to an
// actor. Two paths meet here: advance() runs the countdown and lets next_image() swap the picture,
// while prepare_with() calls place() to project the actor and set depth, alpha and transform. The
// derived classes supply only the scale and offset formulas. The actor is held weakly, so a
// decoration does not keep it alive.
constexpr double kFlipSeconds = 0.5;
// The widget library draws at design size: u = UI scale × 125 / 100.
constexpr float kUiUnit = 1.0f * 125.0f / 100.0f;

}  // namespace

patapata_images_t::patapata_images_t(const std::shared_ptr<patapata_images_t>& self,
                                     core::core_t& core, const std::shared_ptr<actor_t>& actor,
                                     std::vector<std::int32_t> ids)
    : actor_(actor), core_(&core) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids_ = std::move(ids);
    // Runs this class's own next_image(), since the derived part is not built yet. shown_id_ is
    // still 0, so the first id above 0 comes up.
    next_image();
    // The aliasing constructor shares self's ownership while pointing at this object's
    // draw::node_t base.
    core.draw_tree().add(std::shared_ptr<draw::node_t>(self, static_cast<draw::node_t*>(this)));
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
}

patapata_images_t::~patapata_images_t() = default;

void patapata_images_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    countdown_ -= info.dt;
    // The overshoot is dropped: a step of 1.2 seconds flips once, then a full 0.5 starts.
    if (countdown_ <= 0.0) next_image();
}

void patapata_images_t::next_image() {
    if (ids_.empty()) {
        current_.reset();
        countdown_ = std::numeric_limits<double>::infinity();
        return;
    }
    // With {3, 7, 9}, 7 leads to 9, and 9 finds nothing greater and wraps to 3.
    const auto next = std::upper_bound(ids_.begin(), ids_.end(), shown_id_);
    shown_id_ = next != ids_.end() ? *next : ids_.front();
    current_ = std::make_shared<widget::image_box_t>(shown_id_, 0.0f, 0.0f, 1.0, 1.0f);
    children.add(current_);
    // Subtracting any dt from infinity leaves infinity, so a single picture never flips.
    countdown_ = ids_.size() == 1 ? std::numeric_limits<double>::infinity() : kFlipSeconds;
}

void patapata_images_t::set_ids(std::vector<std::int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Comparing after the sort means {7, 3, 3} equals a kept {3, 7}, and the running countdown is
    // undisturbed.
    if (ids == ids_) return;
    ids_ = std::move(ids);
    if (!std::binary_search(ids_.begin(), ids_.end(), shown_id_)) {
        shown_id_ = 0;
        next_image();
    } else if (ids_.size() == 1) {
        // The shown picture stays; only the timer adapts. Going from one id to several needs a
        // finite countdown again, while one already running keeps its remaining time.
        countdown_ = std::numeric_limits<double>::infinity();
    } else if (std::isinf(countdown_)) {
        countdown_ = kFlipSeconds;
    }
}

void patapata_images_t::place() {
    const std::shared_ptr<actor_t> actor = actor_.lock();
    if (!actor) return;
    const float h = actor->height();
    const puppet_t* figure = actor->figure();
    const gpu::Vector3 p = figure != nullptr ? figure->raw->base : actor->position();
    // A one-cell actor measures at its base height, a two-cell one a cell higher.
    const float top = static_cast<float>(actor->size() - 1) * kCellWorld;
    const gpu::Vector3 feet = screen_point(p);
    const gpu::Vector3 head = screen_point({p.x, p.y + h, p.z});
    const gpu::Vector3 third = screen_point({p.x, p.y + top, p.z});
    const gpu::Vector3 fourth = screen_point({p.x + kCellWorld, p.y + top, p.z});
    if (!depth_on_screen(head.z)) {
        alpha = 0.0;
        return;
    }
    set_priority_id(kDecorationDrawOrder);
    set_depth(head.z);
    const float scale = icon_scale(std::abs(fourth.x - third.x));
    // Whole pixels feed the comparison below, so a shift that rounds to the same pixel does not
    // rebuild the transform.
    const auto x = static_cast<std::int32_t>(std::lround(feet.x));
    const auto y = static_cast<std::int32_t>(std::lround(feet.y));
    if (!placed_ || scale != last_scale_ || h != last_height_ || x != last_x_ || y != last_y_) {
        placed_ = true;
        last_scale_ = scale;
        last_height_ = h;
        last_x_ = x;
        last_y_ = y;
        const auto [dx, dy] = icon_offset(scale, h);
        const graphic::matrix_t move = graphic::matrix_t::translation(
            static_cast<float>(x) + dx, static_cast<float>(y) + dy, 0.0f);
        bone = std::make_shared<const graphic::matrix_t>(
            scale == 1.0f ? move : graphic::matrix_t::scaling(scale, scale, 1.0f) * move);
    }
    // Set on each placement that gets this far, which also undoes the 0.0 of an off-screen frame.
    alpha = figure != nullptr ? figure->raw->draw_alpha / 255.0 : 1.0;
}

void patapata_images_t::prepare_with(draw::context_t& own, draw::context_t& parent) {
    // Must come first, so the base class prepares with this frame's transform and alpha.
    place();
    has_children_t::prepare_with(own, parent);
}

conditions_t::conditions_t(const std::shared_ptr<conditions_t>& self, core::core_t& core,
                           const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids)
    : patapata_images_t(self, core, actor, std::move(ids)) {}

float conditions_t::icon_scale(float px) const {
    // 160 pixels give 160 / 128 / 1.25 = 1.0.
    return px / 128.0f / kUiUnit;
}

std::pair<float, float> conditions_t::icon_offset(float scale, float h) const {
    return {50.0f * scale, -22.5f * scale * h};
}

manpu_t::manpu_t(const std::shared_ptr<manpu_t>& self, core::core_t& core,
                 const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids, float size)
    : patapata_images_t(self, core, actor, std::move(ids)), size_(size) {}

float manpu_t::icon_scale(float px) const {
    return size_factor() * px / kUiUnit;
}

std::pair<float, float> manpu_t::icon_offset(float scale, float h) const {
    // Divides the size factor back out, so set_size() changes the picture but not its offset: for
    // 120 pixels g is 1 at any nonzero size.
    const float g = scale / (size_factor() * 96.0f);
    return {-35.0f * g, -22.5f * g * h};
}

}  // namespace vessik::Interface
