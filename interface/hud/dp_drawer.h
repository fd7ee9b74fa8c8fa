// The DP panel above the valet panels: up to three stacked bars of three
// segments each fill with the DP shown, and a percentage of the base the
// battle configuration names. The valet relocater makes, shows and hides it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "interface/hud/gauge_value.h"
#include "interface/hud/widgets_drawer.h"

namespace vessik::widget {
class image_box_t;
class image_gauge_t;
class image_text_t;
}  // namespace vessik::widget

namespace vessik::Interface {

class dp_drawer_t : public movable_widgets_drawer_t, public has_update_loss_t {
public:
    static constexpr float kShownX = 0.0f, kHiddenX = -300.0f, kY = 50.0f;

    dp_drawer_t(const std::shared_ptr<dp_drawer_t>& self, core::core_t& core, double loss);
    ~dp_drawer_t() override;

    // DP within 0..the deviltry's highest rank; refreshes when the shown
    // number jumped.
    void set(std::int32_t dp, bool immediate);
    // Slides in (hide cancelled) or out, removing itself once out.
    void show(bool immediate);
    void hide(bool immediate);
    void refresh();
    void update_loss() override { refresh(); }
    void advance(const advance_info_t& info) override;

    // Seconds until a pending hide; below 0 none is pending.
    double hide_timer = 0.0;

    // The bar being filled (0..2) for the shown DP.
    std::int32_t filled_bar() const;
    std::int32_t per_bar() const { return per_bar_; }
    const gauge_value_t& value() const { return value_; }
    const widget::image_box_t& bar(std::size_t k) const { return *bars_[k]; }
    const widget::image_gauge_t& segment(std::size_t k) const { return *segments_[k]; }
    const widget::image_text_t& percent() const { return *percent_; }

private:
    gauge_value_t value_;
    std::int32_t dp_max_;
    std::int32_t per_bar_;
    std::int32_t percent_base_;
    std::shared_ptr<widget::image_box_t> background_;
    std::array<std::shared_ptr<widget::image_box_t>, 3> bars_;
    std::array<std::shared_ptr<widget::image_gauge_t>, 9> segments_;
    std::shared_ptr<widget::image_text_t> percent_;
};

}  // namespace vessik::Interface
