// The blinking full-screen signs of the battle scene: a centred picture that
// fades in (0.75 s), holds (0.5 s), fades out (1.5 s) and pauses (1.5 s), over
// and over while the sign is on. Switched off, it finishes its blink and
// leaves the scene at the end of the pause's first step.
#pragma once

#include <cstdint>
#include <memory>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}

namespace vessik::widget {
class image_box_t;
}

namespace vessik::Interface {

class override_image_t : public suicider::node_t, public advancer::node_t {
public:
    enum state_t : std::int32_t { kFadeIn = 0, kHold = 1, kFadeOut = 2, kPause = 3 };

    ~override_image_t() override;

    // What the sign does when it is switched on, and off.
    virtual void start(core::core_t& core);
    virtual void stop();
    void advance(const advance_info_t& info) override;

    bool on = false;

    std::int32_t state() const { return state_; }
    double alpha() const { return alpha_; }
    const widget::image_box_t& image() const { return *image_; }

protected:
    // Puts picture `image_id` in the core's draw list at `priority` and
    // joins the advancer list and the suicide list, which owns the sign.
    override_image_t(const std::shared_ptr<override_image_t>& self, core::core_t& core,
                     std::int32_t image_id, int priority);

private:
    std::int32_t state_ = kFadeIn;
    double elapsed_ = 0.0;
    double alpha_ = 0.0;
    std::shared_ptr<widget::image_box_t> image_;
};

}  // namespace vessik::Interface
