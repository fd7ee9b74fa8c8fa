// The valet relocater: orders the valet panels and the DP panel one frame
// after the last request for it, however many requests came in between.
#pragma once

#include <memory>

#include "core/node.h"
#include "core/suicider.h"

namespace vessik::Interface {

class cockpit_t;

struct valet_relocater_t : public advancer::node_t,
                           public suicider::node_t,
                           public suicider::has_on_suicide {
    valet_relocater_t(std::weak_ptr<cockpit_t> cockpit, bool immediate)
        : cockpit(std::move(cockpit)), immediate(immediate) {}

    // Removes itself at its first advance, which runs the relocation.
    void advance(const advance_info_t& info) override;
    // Relocates once, unless the core is being torn down.
    void on_suicide(bool by_teardown) override;

    std::weak_ptr<cockpit_t> cockpit;
    bool armed = true;
    bool immediate;  // later requests OR theirs in
};

}  // namespace vessik::Interface
