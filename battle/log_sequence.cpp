/*
 * Holds the count in storage private to these functions, which read it by value, raise it by one
 * or overwrite it.
 */
#include "battle/log_sequence.h"

namespace vessik::battle {

namespace {
std::uint64_t g_log_sequence = 0;
}

std::uint64_t log_sequence() {
    return g_log_sequence;
}

void advance_log_sequence() {
    ++g_log_sequence;
}

void set_log_sequence_for_testing(std::uint64_t value) {
    g_log_sequence = value;
}

}  // namespace vessik::battle
