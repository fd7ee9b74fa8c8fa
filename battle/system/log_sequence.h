// The show-log counter: one process-wide unsigned 64-bit count that stamps
// the turn logic's log lines and presentation actions, so that lines made
// during one turn keep their order. It restarts at 1 with every battle
// system, only ever grows during a battle and is never saved; the turn
// logic and the battle driver advance it before each unit turn, skill use
// and extra action.
#pragma once

#include <cstdint>

namespace vessik::battle {

// The count, high word above the low word.
std::uint64_t log_sequence();
// Adds 1 to the low word, carrying into the high word.
void advance_log_sequence();
// Back to 1: a new battle system starts counting.
void restart_log_sequence();
// Puts the counter at a value (tests).
void set_log_sequence_for_testing(std::uint64_t value);

}  // namespace vessik::battle
