// The status record an enemy keeps in itself (the player and the companions
// keep theirs in the party records): level, reward level, HP, its own
// conditions, the items it carries, a takeable stock and the unit record it
// has changed into; and its saved form, the "npc" value of the enemy's
// unit record.
#pragma once

#include <cfloat>
#include <cstdint>
#include <deque>
#include <vector>

#include "data/items/item.h"
#include "data/records/table_queries.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle::unit {

inline constexpr std::int32_t kEnemyLevelCap = 32767;

struct enemy_status_t {
    data::level_t level = data::level_t::make(1, kEnemyLevelCap);
    // Moves with the level, unclamped; the defeat reward reads it.
    std::int32_t reward_level = 0;
    double hp = DBL_MAX;
    data::timed_passives_t passives;
    std::deque<data::item_t> carried;  // front first
    std::int32_t stock = 0;
    bool stock_set = false;
    // The unit record in use, 0 while it is the one the enemy was made with.
    std::int32_t race_override = 0;
};

// The carried item made for a unit record id: equipment (owner and appends
// 0) for record kinds 7, 8 and 9, else a stack of one; a zero item when the
// unit table has no record of the id.
data::item_t enemy_item_of(std::int32_t id);

// The saved form: the three condition arrays, level, best level, HP, 0 (the
// former single carried item), race override, the carried items (nil for
// none, the item itself for one, else "" followed by each item), reward
// level, and the stock when it is set (else nil).
std::vector<std::uint8_t> write_status(const enemy_status_t& status);

// Reads saved bytes over `status` (the default record): each absent or
// mistyped value keeps its default. An old save's single item id (value 7)
// becomes the carried item when no item list is present; the reward level
// defaults to the level; the experience is clamped into the level's band.
void read_status(const std::vector<std::uint8_t>& bytes, enemy_status_t& status);

}  // namespace vessik::battle::unit
