// The show-log counter: one process-wide unsigned 64-bit count that stamps
// message-log lines, so that lines made during one turn keep their order.
// The floor start advances it; actions and log lines copy it when made.
#pragma once

#include <cstdint>

namespace vessik::battle {

std::uint64_t log_sequence();
void advance_log_sequence();
// Puts the counter back to a value (tests).
void set_log_sequence_for_testing(std::uint64_t value);

}  // namespace vessik::battle
