// Which enemies may hold items: the rule the held-item roll of a new enemy
// and the scripts' hand-over of an item share.
#pragma once

#include "data/records/unit_record.h"

namespace vessik::battle::unit {

// The base record (the one the enemy was made with) does not forbid items
// (byte 70 bit 7) and the current one is no object unit (byte 70 bit 1).
// False when either record is missing.
bool holds_items(const info::unitinf_t& base, const info::unitinf_t& current);

}  // namespace vessik::battle::unit
