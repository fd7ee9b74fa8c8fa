// The filter a unit's own passive effects put on the passive records it
// may pick from at random (the reaction step's kind-140 effects): the
// restriction passives that hold skills back also hold back the records
// keyed by those skills. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "data/records/passive_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The id a candidate record is held back by: p2 for kinds 87, 116 and 130,
// p1 for kinds 140 and 141, else 0.
std::int32_t candidate_passive_key(const info::passiveinf_t& record);

// Removes from `list`, keeping the order of the rest, the records whose key
// the unit's restriction passives block, and those whose key is blocked
// only once used: for a computer unit when its controller remembers the key
// among its used skills (the used-skill tracking is turned on), for any
// other unit at once. A computer boss's kind-122 chance is drawn once per
// round on its controller's third engine.
void gate_candidate_passives(unit::unit_t& unit, std::vector<info::passiveinf_t>& list);

}  // namespace vessik::battle::logic
