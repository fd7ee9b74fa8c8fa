// The floor number panel.
#include "interface/hud/floor_drawer.h"

#include <algorithm>

#include "ui/image_text.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

constexpr std::int32_t kImage = 1105;
constexpr std::int32_t kNumberFont = 6;

}  // namespace

// The bone places the whole panel, so the children's coordinates are relative to it: the number at
// -38, 24 lands at 1242, 74 on screen. Both widgets start at alpha 0, and an invisible panel stays
// that way with its number unset, though floor_ already holds the clamped floor.
floor_drawer_t::floor_drawer_t(const std::shared_ptr<floor_drawer_t>& self, core::core_t& core,
                               std::int32_t floor, bool visible)
    : widgets_drawer_t(self, core, kPanelDrawOrder),
      image_(std::make_shared<widget::image_box_t>(kImage, 0.0f, 0.0f, 0.0, 1.0f)),
      number_(std::make_shared<widget::image_text_t>(kNumberFont, -38.0f, 24.0f, 0.0, 1.0f)),
      floor_(std::max(floor, 1)) {
    bone = draw::make_translation(kX, kY);
    number_->set_align(1, 1);
    children.add(image_);
    children.add(number_);
    if (!visible) return;
    image_->set_alpha(1.0);
    number_->set_number(static_cast<std::uint32_t>(floor_)).set_alpha(1.0);
}

floor_drawer_t::~floor_drawer_t() = default;

}  // namespace vessik::Interface
