// The unlock table of the companions: the skills the party's companions
// open, built over as many companions as are free to fight and shared by
// every battle of the run; and the announcement, after a script added
// companions, of the skills that became available.
#pragma once

#include <cstdint>
#include <vector>

#include "data/rules/deviltry.h"

namespace vessik::battle {

class system_t;

// The shared table, built again when the companion roster changed and the
// count of companions with a clear flag byte differs from the count the
// table was built for.
const info::deviltry_set_t& valet_unlocks(system_t& system);

// The ids of the skills in the shared table, in table order.
std::vector<std::int32_t> valet_unlock_ids(system_t& system);

// The script function: a log line for each skill the companions added since
// the table was last built.
void BTL_AddedSummons();

}  // namespace vessik::battle
