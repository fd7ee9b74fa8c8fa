// The pace of one grid step and the unit action played outside an act list.
#pragma once

#include <cstdint>
#include <memory>

#include "core/driver.h"
#include "interface/commands/interface.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::act {

// Seconds per cell length of a step facing `facing` (odd: diagonal, √2
// cells). A given `step_time` (not NaN) is the whole step's time; else the
// pace is 0.25, matched to the lead's last step for a follower and sped up
// by `speed` (1: × 0.49, 2: × 0.3233333333333333). A lead step records its
// orientation in g_lead_step; a follower's pace is × 0.9999.
double step_pace(double step_time, std::int32_t facing, bool lead, std::int32_t speed);

// Plays one self-targeted skill action of `unit` with btMotion key `key`
// through a builder of its own; returns the node the timeline returned.
driver::node_ptr play_unit_action(Interface::interface_t& ui, std::int32_t key,
                                  const unit::unit_t& unit);

}  // namespace vessik::battle::act
