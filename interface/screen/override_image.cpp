// The signs' blink.
#include "interface/screen/override_image.h"

#include "interface/screen/screen_image.h"

namespace vessik::Interface {
namespace {

// Runs a sign's blink as a four-state machine on one clock, elapsed_, which grows by each step's
// dt and is zeroed at every change of state. The two fades write the image's alpha; the hold and
// the pause leave it as it is. A cleared `on` is looked at only in the hold and the pause, so a
// fade under way runs to its end first.
constexpr double kFadeInSeconds = 0.75;
constexpr double kHoldSeconds = 0.5;
constexpr double kFadeOutSeconds = 1.5;
constexpr double kPauseSeconds = 1.5;

}  // namespace

override_image_t::override_image_t(const std::shared_ptr<override_image_t>& self,
                                   core::core_t& core, std::int32_t image_id, int priority)
    : image_(attach_screen_image(self, core, image_id, priority)) {}

override_image_t::~override_image_t() = default;

void override_image_t::start(core::core_t&) {}

void override_image_t::stop() {}

void override_image_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    elapsed_ += info.dt;
    switch (state_) {
        case kFadeIn:
            if (elapsed_ >= kFadeInSeconds) {
                alpha_ = 1.0;
                // Time past the limit is dropped, not carried over: a step that reaches 0.80 s
                // starts the hold at 0, so a full blink takes at least 4.25 s.
                elapsed_ = 0.0;
                state_ = kHold;
            } else {
                alpha_ = elapsed_ / kFadeInSeconds;
            }
            image_->set_alpha(alpha_);
            break;
        case kHold:
            // Switching off cuts the hold short at the next advancing step, without waiting for
            // the 0.5 s.
            if (!on || elapsed_ >= kHoldSeconds) {
                state_ = kFadeOut;
                elapsed_ = 0.0;
            }
            break;
        case kFadeOut:
            if (elapsed_ >= kFadeOutSeconds) {
                alpha_ = 0.0;
                state_ = kPause;
                elapsed_ = 0.0;
            } else {
                alpha_ = 1.0 - elapsed_ / kFadeOutSeconds;
            }
            image_->set_alpha(alpha_);
            break;
        default:
            if (!on) {
                // The core's advance walk holds this node for the rest of the call.
                node_suicide(this);
            } else if (elapsed_ >= kPauseSeconds) {
                state_ = kFadeIn;
                elapsed_ = 0.0;
            }
            break;
    }
}

}  // namespace vessik::Interface
