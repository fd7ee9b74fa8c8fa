// The floor number at the right edge of the screen, under the TP panel.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/hud/widgets_drawer.h"

namespace vessik::widget {
class image_box_t;
class image_text_t;
}  // namespace vessik::widget

namespace vessik::Interface {

class floor_drawer_t : public widgets_drawer_t {
public:
    static constexpr float kX = 1280.0f, kY = 50.0f;

    // Joins the core's draw list; the creator owns it. Floors below 1 show
    // as 1.
    floor_drawer_t(const std::shared_ptr<floor_drawer_t>& self, core::core_t& core,
                   std::int32_t floor, bool visible);
    ~floor_drawer_t() override;

    std::int32_t floor() const { return floor_; }
    const widget::image_box_t& image() const { return *image_; }
    const widget::image_text_t& number() const { return *number_; }

private:
    std::shared_ptr<widget::image_box_t> image_;
    std::shared_ptr<widget::image_text_t> number_;
    std::int32_t floor_;
};

}  // namespace vessik::Interface
