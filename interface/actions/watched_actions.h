// Actor commands that last while a watched object lives: the high scale,
// which grows the actor with its height, and the unit wait, which holds its
// chain until the object (a running effect, say) is gone.
#pragma once

#include <memory>

#include "interface/actions/sustained_actor_command.h"

namespace vessik::Interface {

// The actor's animated scale := 1 + (peak - 1) × √height / √reference, so it
// reaches `peak` at the reference height; back to 1 once the watched object
// has expired.
class hiscale_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    hiscale_t(implement_t& implement, std::uint32_t unit, std::weak_ptr<const void> watched,
              float reference_height, float peak);
    void advance(const advance_info_t& info) override;

private:
    std::weak_ptr<const void> watched_;
    float reference_;  // √ of the reference height
    float peak_;
};

// Finishes once the watched object is empty or expired; at once when the
// unit has no actor.
class unit_wait_t final : public sustained_actor_command_t, public advancer::node_t {
public:
    unit_wait_t(implement_t& implement, std::uint32_t unit, std::weak_ptr<const void> watched);
    void advance(const advance_info_t& info) override;

private:
    std::weak_ptr<const void> watched_;
};

}  // namespace vessik::Interface
