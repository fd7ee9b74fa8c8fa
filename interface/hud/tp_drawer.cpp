// The TP panel.
#include "interface/hud/tp_drawer.h"

#include <algorithm>

#include "core/scene_core.h"
#include "ui/image_text.h"
#include "ui/image_widgets.h"

namespace vessik::Interface {
namespace {

constexpr std::int32_t kBackgroundImage = 1103;
constexpr std::int32_t kNumberFont = 5;

}  // namespace

// Two separate tests, because std::clamp(tp, 0, tp_max) is undefined for a negative maximum: 120
// of 100 gives 100, -5 of 100 gives 0, and 5 of -1 gives -1.
std::int32_t clamp_tp(std::int32_t tp, std::int32_t tp_max) {
    return tp > tp_max ? tp_max : std::max(tp, 0);
}

tp_drawer_t::tp_drawer_t(const std::shared_ptr<tp_drawer_t>& self, core::core_t& core,
                         std::int32_t tp, std::int32_t tp_max, bool visible)
    : widgets_drawer_t(self, core, kPanelDrawOrder),
      background_(std::make_shared<widget::image_box_t>(kBackgroundImage, 0.0f, 0.0f, 0.0, 1.0f)),
      number_(std::make_shared<widget::image_text_t>(kNumberFont, -38.0f, 24.0f, 0.0, 1.0f)) {
    bone = draw::make_translation(kX, kY);
    number_->set_align(1, 1);
    children.add(background_);
    children.add(number_);
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
    value_.set(clamp_tp(tp, tp_max), /*immediate=*/false);
    // A drawer made invisible leaves the number and both alphas unwritten here; a later set() with
    // a different clamped target reaches refresh().
    if (!visible) return;
    // The detour through int32 matters for a negative value, since converting a negative floating
    // value straight to unsigned is undefined.
    number_->set_number(static_cast<std::uint32_t>(static_cast<std::int32_t>(value_.shown)));
    refresh();
}

tp_drawer_t::~tp_drawer_t() = default;

void tp_drawer_t::set(std::int32_t tp, std::int32_t tp_max) {
    const std::int32_t clamped = clamp_tp(tp, tp_max);
    // Compared before value_.set() takes the new target, or the change could no longer be seen.
    const bool changed = value_.target != clamped;
    value_.set(clamped, /*immediate=*/false);
    if (changed) refresh();
}

void tp_drawer_t::refresh() {
    // The loss level dims the number alone; the background stays at full alpha.
    background_->set_alpha(1.0);
    number_->set_alpha(loss_level);
}

void tp_drawer_t::advance(const advance_info_t& info) {
    // While info.advancing is false, step() is not called, so the shown number holds still.
    if (info.advancing && value_.step(info.dt))
        number_->set_number(static_cast<std::uint32_t>(static_cast<std::int32_t>(value_.shown)));
}

}  // namespace vessik::Interface
