// The miasma overlay.
#include "interface/screen/miasma.h"

#include <algorithm>
#include <cmath>

#include "data/rules/config.h"
#include "interface/screen/screen_image.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

// Turns a level index into an opacity read from the battle configuration and lets a full-screen
// image chase it. set_level stores the target and raises changing_, advance steps the shown value
// while that flag is up, and apply copies it to the image and lowers the flag on arrival.
constexpr std::int32_t kImage = 1301;
constexpr int kDrawPriority = 3;
constexpr std::int32_t kLevelCountConfig = 53;
constexpr std::int32_t kFirstLevelConfig = 55;
constexpr std::int32_t kLevelStride = 3;
// The chase runs at a fifth of the panels' pace.
constexpr double kChaseScale = 0.2;

}  // namespace

std::int32_t miasma_opacity(std::uint32_t index) {
    const std::int32_t count = battle_config().get_int(kLevelCountConfig, 0);
    // A count of 0 still gives level 0. With a count of 4, index 9 is held to level 3, read from
    // real 55 + 3 * 3 = 64.
    const auto last = static_cast<std::uint32_t>(std::max(count - 1, 0));
    const std::uint32_t level = std::min(index, last);
    const double share = battle_config().get_real(
        kFirstLevelConfig + kLevelStride * static_cast<std::int32_t>(level), 0.0);
    return static_cast<std::int32_t>(std::clamp(share * 255.0, -1.0, 2147483647.0));
}

miasma_t::miasma_t(const std::shared_ptr<miasma_t>& self, core::core_t& core)
    : image_(attach_screen_image(self, core, kImage, kDrawPriority)) {}

miasma_t::~miasma_t() = default;

void miasma_t::set_level(std::uint32_t index, bool immediate) {
    opacity_.set(miasma_opacity(index), immediate);
    changing_ = true;
    if (immediate) apply();
}

void miasma_t::apply() {
    const auto shown = static_cast<std::int32_t>(opacity_.shown);
    image_->set_alpha(shown / 255.0);
    // The truncated value is compared: falling towards 50, a shown 50.7 already ends the chase,
    // while rising, 49.9 does not.
    changing_ = shown != opacity_.target;
}

void miasma_t::advance(const advance_info_t& info) {
    if (!changing_ || !info.advancing) return;
    opacity_.step(info.dt * kChaseScale);
    apply();
}

}  // namespace vessik::Interface
