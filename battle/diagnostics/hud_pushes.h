// The screen commands the diagnostic commands push on the interface's
// second container (each starts at once as a chain of its own, or after
// `after` when given): the party gauges, a unit's HP gauge and the level
// and HP panels.
#pragma once

#include <cstdint>

#include "core/driver.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::diagnostics {

using driver::node_ptr;

node_ptr push_show_hp(system_t& system, double hp, double max_hp, const node_ptr& after = nullptr);
node_ptr push_actor_hp(system_t& system, const unit::unit_t& unit, const node_ptr& after = nullptr);
node_ptr push_show_mp(system_t& system, const node_ptr& after = nullptr);
node_ptr push_show_dp(system_t& system, const node_ptr& after = nullptr);
node_ptr push_unit_display(system_t& system, std::uint32_t player, const node_ptr& after = nullptr);
// The player's level panel shows the saved player level.
node_ptr push_pc_level(system_t& system);
node_ptr push_valet_hp(system_t& system, const unit::unit_t& valet,
                       const node_ptr& after = nullptr);
node_ptr push_valet_level(system_t& system, std::uint32_t valet, std::int32_t level);

}  // namespace vessik::battle::diagnostics
