// A trap's skill resolved on the unit that sprang it.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_order.h"
#include "data/records/skill_record.h"
#include "data/records/unit_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Resolves `skill` (the trap's own id in the skill table) with `unit` as its
// user and appends the orders. Answers the resolver's result: negative when
// the unit's cell changed (the driver collects the floor objects anew).
// Least body: the skill is performed as a bare record use; `triggered` is
// passed on as its count, and the trap's id and record are not read (the
// logic keeps no per-trap bookkeeping yet).
std::int32_t run_trap_skill(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& unit,
                            std::int32_t trap_id, const info::unitinf_t& trap_record,
                            const info::skillinf_t& skill, bool triggered);

}  // namespace vessik::battle::logic
