// The white screen flash.
#include "interface/aura/screen_flash.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "core/node.h"
#include "core/pre_shared.h"
#include "core/scene_core.h"
#include "core/suicider.h"
#include "ui/boxes.h"

namespace vessik::Interface {
namespace {

// Runs a white box through fade-in, hold and fade-out as a phase machine stepped by the scene's
// advance. playScreenFlash builds the node, whose constructor enters the box and itself in the
// core's lists, and advance then sets the alpha until the node ends itself. flash_from_block
// reaches the same path with a speed and fade-out taken from an effect request.
constexpr int kFlashPriority = 2147483644;
constexpr double kFadeIn[] = {0.1, 0.1, 0.0};
constexpr double kHold[] = {0.3, 0.1, 0.0};

class white_t final : public suicider::node_t, public advancer::node_t {
public:
    white_t(const std::shared_ptr<white_t>& self, core::core_t& core, ScreenFlashSpeed speed,
            double fade_out)
        : speed_(speed),
          fade_out_(fade_out),
          box_(std::make_shared<widget::solid_box_t>(widget::rect_t{0, 0, 1280, 720}, 0xFFFFFFFFu,
                                                     0.0)) {
        box_->set_priority_id(kFlashPriority);
        box_->set_depth(1.0f);
        core.draw_tree().add(box_);
        ptr_container::push_weak(core.advancers(), std::shared_ptr<advancer::node_t>(self));
        suicider::attach(core.suicide_list(), self);
    }

    // Phases fall through, so one tick can finish several: with kFlashAtOnce the first tick passes
    // zero-length fade-in and hold and leaves alpha 1 at the start of the fade-out.
    void advance(const advance_info_t& info) override {
        if (!info.advancing) return;
        elapsed_ += info.dt;
        switch (phase_) {
            case 0:
                enter(1, kFadeIn[index()]);
                [[fallthrough]];
            case 1:
                // A zero duration is tested first because 0.0 / 0.0 would give NaN, which clamp
                // does not repair.
                box_->set_alpha(duration_ == 0.0 ? 1.0
                                                 : std::clamp(elapsed_ / duration_, 0.0, 1.0));
                if (elapsed_ < duration_) return;
                enter(2, kHold[index()]);
                [[fallthrough]];
            case 2:
                if (duration_ > elapsed_) return;
                enter(3, fade_out_);
                [[fallthrough]];
            case 3:
                box_->set_alpha(
                    duration_ == 0.0 ? 0.0 : std::clamp(1.0 - elapsed_ / duration_, 0.0, 1.0));
                if (elapsed_ < duration_) return;
                phase_ = 4;
                elapsed_ = 0.0;
                [[fallthrough]];
            default:
                node_suicide(this);
        }
    }

private:
    // A speed outside 0 to 2 uses the normal timings, which keeps the array reads in bounds.
    int index() const { return speed_ >= 0 && speed_ <= 2 ? speed_ : 1; }
    // Time left over from the previous phase is dropped: a 0.1 s fade-in that ends at 0.12 starts
    // the hold at 0, not 0.02.
    void enter(int phase, double duration) {
        phase_ = phase;
        duration_ = duration;
        elapsed_ = 0.0;
    }

    int speed_;
    double fade_out_;
    int phase_ = 0;
    double elapsed_ = 0.0;
    double duration_ = 0.0;
    std::shared_ptr<widget::solid_box_t> box_;
};

}  // namespace

void playScreenFlash(core::core_t& core, ScreenFlashSpeed speed, double fade_out) {
    pre_shared::make<white_t>(core, speed, fade_out);
}

// A NaN fails both comparisons and gives the normal speed.
ScreenFlashSpeed flash_speed_of(float value) {
    if (value < -0.01f) return kFlashSlow;
    if (value > 0.01f) return kFlashAtOnce;
    return kFlashNormal;
}

void flash_from_block(core::core_t& core, const EffectRequest& block) {
    playScreenFlash(core, flash_speed_of(std::bit_cast<float>(block.value)),
                    static_cast<double>(block.height));
}

}  // namespace vessik::Interface
