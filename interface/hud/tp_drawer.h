// The TP panel at the right edge of the screen: the TP as a number over its
// background, chasing the true value.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/hud/gauge_value.h"
#include "interface/hud/widgets_drawer.h"

namespace vessik::widget {
class image_box_t;
class image_text_t;
}  // namespace vessik::widget

namespace vessik::Interface {

// The TP shown for `tp` of `tp_max`: the maximum when TP exceeds it (so a
// negative maximum shows as it is), else TP, at least 0.
std::int32_t clamp_tp(std::int32_t tp, std::int32_t tp_max);

class tp_drawer_t : public widgets_drawer_t, public advancer::node_t, public has_update_loss_t {
public:
    static constexpr float kX = 1280.0f, kY = 10.0f;

    // Joins the core's draw and advancer lists; the creator owns it.
    tp_drawer_t(const std::shared_ptr<tp_drawer_t>& self, core::core_t& core, std::int32_t tp,
                std::int32_t tp_max, bool visible);
    ~tp_drawer_t() override;

    // Chases the clamped TP; refreshes when the target changed.
    void set(std::int32_t tp, std::int32_t tp_max);
    void refresh();
    void update_loss() override { refresh(); }
    void advance(const advance_info_t& info) override;

    const gauge_value_t& value() const { return value_; }
    const widget::image_text_t& number() const { return *number_; }
    const widget::image_box_t& background() const { return *background_; }

private:
    std::shared_ptr<widget::image_box_t> background_;
    std::shared_ptr<widget::image_text_t> number_;
    gauge_value_t value_;
};

}  // namespace vessik::Interface
