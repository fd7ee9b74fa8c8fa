// What the battle's actions and its driver change directly in the saved
// game data: the level a summoned valet takes, and the latest-result
// section marked for the next save. Main thread only.
#pragma once

#include <cstdint>

#include "data/records/table_queries.h"

namespace vessik::battle::logic {

// Stores `level` (level, best level, experience) in the saved record of
// valet `valet_id`, making the record from the valet's master record when
// the party has none: 1 stored; -1 not stored, because the valet has no
// btUnit record or the record lacks bit 2 of byte 73; 0 no record could be
// had (no valet of that id).
std::int32_t summon_set_valet_level(std::int32_t valet_id, const data::level_t& level);

// Decodes the latest-result section when it is not yet, then marks its
// stored bytes stale so that the next save writes it again.
void touch_result_section();

}  // namespace vessik::battle::logic
