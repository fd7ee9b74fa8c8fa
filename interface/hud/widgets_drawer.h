// The panels of the battle HUD: a widgets drawer draws its widgets (its
// children) under one transform; a movable drawer also slides to a resting
// position in design pixels, slowing down as it nears it, and can remove
// itself when a slide ends; a loss-aware panel reapplies the interface's
// loss level to its widgets.
#pragma once

#include <memory>

#include "core/node.h"
#include "core/pre_shared.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

// Draw orders of the HUD drawers.
inline constexpr int kRadarDrawOrder = 0x7fff8009;
inline constexpr int kCaptionDrawOrder = 0x7fff800a;
inline constexpr int kMpDrawOrder = 0x7fff800d;
inline constexpr int kPanelDrawOrder = 0x7fff800e;  // movable panels, TP, floor

class widgets_drawer_t : public draw::has_children_t,
                         public pre_shared::enable_pre_shared_from_this<widgets_drawer_t> {
public:
    // Joins the core's draw list (a weak entry: the creator owns it).
    widgets_drawer_t(const std::shared_ptr<widgets_drawer_t>& self, core::core_t& core,
                     int draw_order);
};

class movable_widgets_drawer_t : public widgets_drawer_t,
                                 public advancer::node_t,
                                 public suicider::node_t {
public:
    struct point_t {
        float x = 0.0f, y = 0.0f;
    };

    // Rests at `position`; joins the core's advancer list, and its suicide
    // list, which owns it from then on.
    movable_widgets_drawer_t(const std::shared_ptr<movable_widgets_drawer_t>& self,
                             core::core_t& core, point_t position);
    ~movable_widgets_drawer_t() override;

    // Slides to `target` (or jumps there when `immediate`); with
    // `remove_on_arrival` the drawer removes itself once there, at the next
    // advance when already there.
    void move(point_t target, bool immediate, bool remove_on_arrival);
    void advance(const advance_info_t& info) override;

    // The resting (target) position.
    point_t position() const { return position_; }
    bool sliding() const { return slide_ != nullptr; }

private:
    struct slide_t {
        double x, y;                // current
        double target_x, target_y;  // where it rests
        bool remove_on_arrival;
    };

    core::core_t* core_;
    std::weak_ptr<movable_widgets_drawer_t> self_;
    std::unique_ptr<slide_t> slide_;
    point_t position_;
};

// A panel that shows the interface's loss level (1.0 whole, lower fading).
class has_update_loss_t {
public:
    virtual ~has_update_loss_t() = default;
    // Reapplies `loss_level` to the panel's widgets.
    virtual void update_loss() = 0;

    double loss_level = 1.0;
};

// The common base of the HP panels.
class base_hp_drawer_t : public has_update_loss_t {};

}  // namespace vessik::Interface
