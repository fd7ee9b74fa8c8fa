// The HUD loss's fade and footer hold.
#include "interface/screen/hud_loss.h"

#include <algorithm>
#include <cmath>

#include "core/scene_core.h"
#include "interface/actors/actor.h"
#include "interface/actors/footer.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace vessik::Interface {
namespace {

// Level per second of the fade.
constexpr double kFadeSpeed = 2.0;
// The footers of these actor kinds lose their HP while the HUD is lost.
constexpr std::int32_t kHeldKinds[] = {12, 13};

}  // namespace

loss_t::loss_t(const std::shared_ptr<loss_t>& self, core::core_t& core,
               std::weak_ptr<cockpit_t> cockpit)
    : cockpit_(std::move(cockpit)) {
    ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(
                                                   self, static_cast<advancer::node_t*>(this)));
    suicider::attach(core.suicide_list(),
                     std::shared_ptr<suicider::node_t>(self, static_cast<suicider::node_t*>(this)));
}

void loss_t::set(bool stop, bool immediate) {
    if (stop) {
        token_.reset();
    } else if (!token_) {
        token_ = std::make_shared<int>(0);
        if (const auto cockpit = cockpit_.lock()) {
            add_footer_hold(token_);
            for (const auto& [unit, actor] : cockpit->implement().actors().actor_map()) {
                footer_t* footer = actor ? actor->footer() : nullptr;
                if (footer == nullptr || footer->held()) continue;
                if (std::find(std::begin(kHeldKinds), std::end(kHeldKinds), footer->kind()) ==
                    std::end(kHeldKinds))
                    continue;
                footer->hold_hp();
            }
        }
    }
    // One step short of the end, so that the next advance completes it.
    if (immediate) level_ = std::nextafter(stop ? 1.0 : 0.0, stop ? 0.0 : 1.0);
    push_level();
}

void loss_t::push_level() {
    if (const auto cockpit = cockpit_.lock()) cockpit->push_loss_level(level_);
}

void loss_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    if (token_) {
        if (level_ <= 0.0) return;
        level_ = std::max(0.0, level_ - kFadeSpeed * info.dt);
        push_level();
        return;
    }
    if (level_ >= 1.0) return;
    level_ += kFadeSpeed * info.dt;
    if (level_ >= 1.0) {
        level_ = 1.0;
        // The core's advance walk holds this node for the rest of the call.
        node_suicide(this);
    }
    push_level();
}

}  // namespace vessik::Interface
