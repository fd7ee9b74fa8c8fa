// Miasma warnings: as the player's counted turns pass the thresholds of the
// battle configuration (value 53 the level count n, 54 + 3k the threshold of
// level k), the level rises, a warning line (text 179 + k) goes into the
// message log and the screen's miasma display shows the level. Rest floors
// are exempt. Main thread only.
#pragma once

#include <cstdint>

namespace vessik::battle {

class system_t;

// The battle's turn counts and miasma bookkeeping.
struct miasma_state_t {
    // Player turns since the battle began (the turn logic adds them), and
    // those taken while the floor's stw record existed, which do not count.
    std::uint32_t player_turns = 0;
    std::uint32_t uncounted_turns = 0;
    // The player turn count at the last check.
    std::uint32_t turns_checked = 0;
    // The counted turns at the last announcement; thresholds up to it
    // count as passed.
    std::uint32_t miasma_last = 0;
    // The threshold the next check waits for: 0 scans again, 0x7FFFFFFF
    // none is left; with the level it belongs to (-1 none).
    std::uint32_t miasma_next = 0;
    std::int32_t miasma_next_level = 0;
    // The level last announced (-1 none yet), and whether it is the last
    // configured one.
    std::int32_t miasma_level = -1;
    std::uint8_t miasma_top = 0;
};

// Announces at most one level, the highest whose threshold lies above the
// last announcement and has been reached; `restoring` goes on scanning below
// it and writes no log line (the restore of a saved battle).
void check_miasma(system_t& system, bool restoring);

}  // namespace vessik::battle
