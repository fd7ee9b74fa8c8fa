// The HUD's drawers: registration, slides and self-removal.
#include "interface/hud/widgets_drawer.h"

#include <algorithm>
#include <cmath>

#include "core/scene_core.h"

namespace vessik::Interface {
namespace {

// A slide moves each axis by at most √distance × dt × this, in pixels.
constexpr double kSlideSpeed = 50.0;
// Within this distance a slide snaps to its target.
constexpr double kSnapDistance = 1.0;

// The step towards `d` away: √|d| × dt × speed, but never past it.
double slide_step(double d, double dt) {
    const double step = std::min(std::abs(d), std::sqrt(std::abs(d)) * dt * kSlideSpeed);
    return d < 0.0 ? -step : step;
}

}  // namespace

widgets_drawer_t::widgets_drawer_t(const std::shared_ptr<widgets_drawer_t>& self,
                                   core::core_t& core, int draw_order) {
    set_priority_id(draw_order);
    core.draw_tree().add(std::shared_ptr<draw::node_t>(self, static_cast<draw::node_t*>(this)));
}

movable_widgets_drawer_t::movable_widgets_drawer_t(
    const std::shared_ptr<movable_widgets_drawer_t>& self, core::core_t& core, point_t position)
    : widgets_drawer_t(self, core, kPanelDrawOrder),
      core_(&core),
      self_(self),
      position_(position) {
    bone = draw::make_translation(position.x, position.y);
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
    suicider::attach(core.suicide_list(),
                     std::shared_ptr<suicider::node_t>(self, static_cast<suicider::node_t*>(this)));
}

movable_widgets_drawer_t::~movable_widgets_drawer_t() = default;

void movable_widgets_drawer_t::move(point_t target, bool immediate, bool remove_on_arrival) {
    if (immediate) {
        position_ = target;
        bone = draw::make_translation(target.x, target.y);
        if (remove_on_arrival)
            slide_ =
                std::make_unique<slide_t>(slide_t{target.x, target.y, target.x, target.y, true});
        else
            slide_.reset();
        return;
    }
    if (target.x == position_.x && target.y == position_.y && !remove_on_arrival) return;
    if (slide_) {
        slide_->target_x = target.x;
        slide_->target_y = target.y;
        slide_->remove_on_arrival = remove_on_arrival;
    } else {
        slide_ = std::make_unique<slide_t>(
            slide_t{position_.x, position_.y, target.x, target.y, remove_on_arrival});
    }
    position_ = target;
}

void movable_widgets_drawer_t::advance(const advance_info_t& info) {
    if (!info.advancing || !slide_) return;
    slide_t& slide = *slide_;
    const double dx = slide.target_x - slide.x;
    const double dy = slide.target_y - slide.y;
    if (std::sqrt(dx * dx + dy * dy) > kSnapDistance) {
        const double old_x = std::trunc(slide.x), old_y = std::trunc(slide.y);
        slide.x += slide_step(dx, info.dt);
        slide.y += slide_step(dy, info.dt);
        // The transform follows whole pixels only.
        if (std::trunc(slide.x) != old_x || std::trunc(slide.y) != old_y)
            bone = draw::make_translation(static_cast<float>(slide.x), static_cast<float>(slide.y));
        return;
    }
    bone = draw::make_translation(static_cast<float>(slide.target_x),
                                  static_cast<float>(slide.target_y));
    const bool remove = slide.remove_on_arrival;
    slide_.reset();
    if (remove && owner() != nullptr) {
        // The list held the last owner: keep the drawer until the core's
        // next pass, as it is still inside its own advance.
        core_->defer_release(self_.lock());
        node_suicide(this);
    }
}

}  // namespace vessik::Interface
