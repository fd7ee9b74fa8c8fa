// The MP panel: a row of pips, full for each MP and empty for the rest of
// the capacity, two staggered rows of them, and the MP as a number; a pip
// can flash (it swells and fades out over 0.75 s).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interface/hud/gauge_value.h"
#include "interface/hud/widgets_drawer.h"

namespace vessik::widget {
class image_box_t;
class image_text_t;
}  // namespace vessik::widget

namespace vessik::Interface {

class mp_drawer_t : public widgets_drawer_t, public has_update_loss_t, public advancer::node_t {
public:
    static constexpr float kX = 280.0f, kY = 10.0f;
    static constexpr double kFlashSeconds = 0.75;

    // Joins the core's draw and advancer lists; the creator owns it.
    mp_drawer_t(const std::shared_ptr<mp_drawer_t>& self, core::core_t& core, std::int32_t mp,
                std::int32_t capacity, bool visible);
    ~mp_drawer_t() override;

    // Capacity at least 0, MP within 0..capacity; the pips are rebuilt when
    // either changed.
    void set(std::int32_t mp, std::int32_t capacity, bool immediate);
    // A flash over pip `pip` in `core`, which owns it until it ends.
    void mp_flash(std::int32_t pip, core::core_t& core);
    void update_loss() override;
    void advance(const advance_info_t& info) override;

    // Where pip i sits in the panel.
    struct pip_place_t {
        float x, y;
    };
    static pip_place_t pip_place(std::int32_t i);

    std::int32_t mp() const { return mp_; }
    std::int32_t capacity() const { return capacity_; }
    const std::vector<std::shared_ptr<widget::image_box_t>>& pips() const { return pips_; }
    const widget::image_text_t& number() const { return *number_; }
    const gauge_value_t& value() const { return value_; }

private:
    void rebuild_pips();

    std::shared_ptr<widget::image_box_t> background_;
    std::vector<std::shared_ptr<widget::image_box_t>> pips_;
    std::int32_t mp_ = 0;
    std::int32_t capacity_ = 0;
    std::shared_ptr<widget::image_text_t> number_;
    gauge_value_t value_;
};

}  // namespace vessik::Interface
