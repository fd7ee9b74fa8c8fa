// The after-image trail and its fading copies.
#include "interface/actions/blur.h"

#include <algorithm>

#include "core/scene_core.h"
#include "figure/figure.h"
#include "interface/actors/actor.h"
#include "interface/commands/implement.h"

namespace vessik::Interface {
namespace {

constexpr double kStartFactor = 0.75;
// The copy's red and green run from this byte value down to the floor.
constexpr double kStartShade = 128.0;
// The drop ends exactly on the floor, 128 - 80 = 48, so the clamp in apply() matters just for
// progress outside 0 to 1.
constexpr double kShadeDrop = 80.0;
constexpr double kShadeFloor = 48.0;

}  // namespace

blur_t::fadeout_t::fadeout_t(std::shared_ptr<puppet_t> copy) : copy_(std::move(copy)) {
    puppet::implement_t& figure = *copy_->raw;
    factor_handle_ = figure.push_factor(kStartFactor);
    colour_handle_ = std::make_shared<gpu::ColorValue>(gpu::ColorValue{1, 1, 1, 1});
    figure.push_colors({colour_handle_});
    apply(0.0);
}

blur_t::fadeout_t::~fadeout_t() = default;

void blur_t::fadeout_t::apply(double p) {
    factor_ = kStartFactor - kStartFactor * p;
    *factor_handle_ = factor_;
    // The shade is cut to a whole byte value before scaling: at p = 0.5 it is 128 - 40 = 88, a
    // channel of about 0.345, while the factor is 0.375.
    const double shade =
        static_cast<int>(std::clamp(kStartShade - kShadeDrop * p, kShadeFloor, kStartShade));
    const auto channel = static_cast<float>(shade / 255.0);
    colour_ = gpu::ColorValue{channel, channel, 1, 1};
    *colour_handle_ = colour_;
}

void blur_t::fadeout_t::advance(const advance_info_t& info) {
    if (!info.advancing || !factor_handle_) return;
    elapsed_ += info.dt;
    if (elapsed_ < duration_) {
        apply(elapsed_ / duration_);
        return;
    }
    // The end values go out before the resets because apply() writes through both handles; the
    // empty factor handle then turns later calls away.
    apply(1.0);
    factor_handle_.reset();
    colour_handle_.reset();
    node_suicide(this);
}

blur_t::blur_t(implement_t& implement, std::uint32_t unit, std::weak_ptr<const void> watched)
    : sustained_actor_command_t(implement, unit, /*attach_to_figure=*/false),
      watched_(std::move(watched)) {}

void blur_t::advance(const advance_info_t& info) {
    if (!info.advancing || finished()) return;
    countdown_ -= info.dt;
    if (countdown_ > 0.0) return;
    // Checked when an image is due, so the command finishes at the first due time after the object
    // is gone.
    if (watched_.expired()) {
        done();
        return;
    }
    // Adding keeps the lateness: 0.005 left less a 0.016 step is -0.011, so the next image is due
    // in 0.014. A call leaves one image at most; after a long frame the shortfall is worked off
    // over the following calls.
    countdown_ += interval_;
    const std::shared_ptr<actor_t> actor = frame_actor(info);
    if (!actor) return;
    std::shared_ptr<puppet_t> copy =
        actor->figure() != nullptr ? actor->figure_handle()->clone() : nullptr;
    if (!copy) {
        done();
        return;
    }
    // The copies fade in the scene core's lists; an interface without a
    // core leaves no copies behind.
    core::core_t* core = implement().core();
    if (core == nullptr) return;
    // The command keeps no reference to the fadeout, so a copy fades on after the trail has
    // finished.
    auto fade = std::make_shared<fadeout_t>(std::move(copy));
    ptr_container::push_weak(core->advancers(), std::shared_ptr<advancer::node_t>(fade));
    suicider::attach(core->suicide_list(), std::shared_ptr<suicider::node_t>(fade));
}

}  // namespace vessik::Interface
