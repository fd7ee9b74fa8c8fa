// The battle configuration values the defeat and DP logic reads on every
// defeat and turn end, read once per run into one record with the default
// of each absent id. The game-data reset drops the record with the battle's
// other caches, so that a reloaded "btConfig" is read again.
#pragma once

#include <array>
#include <cstdint>

namespace vessik::battle::logic {

struct logic_config_t {
    double dp_drain = 1.0;  // real 70: DP lost at each player turn end
    // Reals 21 to 24: the earner's share, the player's share when another
    // unit earned, the companions' share, and the cap of an absent companion.
    std::array<double, 4> exp_share{0.5, 0.5, 0.5, 0.5};
    double in_action_exp = 1.0;             // real 25: experience of a defeat in a skill
    double ranked_exp_low = 1.0;            // real 164: ranked dungeons 1 and 2
    double ranked_exp_high = 1.0;           // real 165: ranked dungeon 3
    double loot_chance = 0.1;               // real 161: a loot object's drop
    std::int32_t loot_kind6_weight = 1;     // integer 162
    std::int32_t youkon_rolls = 1;          // integer 195: rolls per companion
    std::int32_t stock_ceiling = 99999999;  // integer 9: integer variable 3's cap
};

// The record, read on first use.
const logic_config_t& logic_config();
// Drops the record; the next use reads "btConfig" again.
void release_logic_config();

}  // namespace vessik::battle::logic
