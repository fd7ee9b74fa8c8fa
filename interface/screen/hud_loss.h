// The HUD loss: fades the HUD panels out and back in (0.5 s each way) and,
// while it is on, holds the HP gauges of the footers of actors of kinds 12
// and 13 cleared.
#pragma once

#include <memory>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

class cockpit_t;

class loss_t : public advancer::node_t, public suicider::node_t {
public:
    // Joins the core's advancer list and its suicide list, which owns it.
    loss_t(const std::shared_ptr<loss_t>& self, core::core_t& core,
           std::weak_ptr<cockpit_t> cockpit);

    // Fades out (`stop` false) or back in; `immediate` completes the change at
    // the next advance.
    void set(bool stop, bool immediate);
    // Hands the level to every loss-aware panel of the cockpit.
    void push_level();
    void advance(const advance_info_t& info) override;

    // 1.0 panels whole, 0.0 panels gone.
    double level() const { return level_; }
    bool on() const { return token_ != nullptr; }

private:
    std::weak_ptr<cockpit_t> cockpit_;
    double level_ = 1.0;
    std::shared_ptr<int> token_;  // the footer hold while on
};

}  // namespace vessik::Interface
