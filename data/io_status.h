// The status bodies that the camp's and the battle's item and status
// interfaces share: the player's level record and the stats with worn
// equipment, both over the saved game data.
#pragma once

#include <cstdint>

#include "data/data_io.h"

namespace vessik::data {

// The saved "pc" section's level record for `player`; the experience still
// needed for the next level (at least 1) while below the level cap.
camp::level_info_t saved_level_info(std::int32_t player);

// The stats of unit `id` (the interface's base stats and passive bonuses)
// with the equipment it wears in the belongings, the change the previewed
// item makes, and the labels of its worn pieces in the slots of kind 7, 8
// and 9 (the preview's own in `colour` when it is worn).
camp::stat_result_t worn_stats(io_t& io, std::int32_t id, const item_t* preview, bool flag,
                               std::uint32_t colour);

}  // namespace vessik::data
