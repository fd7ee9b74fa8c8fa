#include "battle/system/log_sequence.h"

namespace vessik::battle {

namespace {

// Two 32-bit words, low word first; an increment carries out of the low
// word. A plain global: only the battle step on the main thread touches it.
struct counter_t {
    std::uint32_t low = 1;
    std::uint32_t high = 0;
};
counter_t g_counter;

}  // namespace

std::uint64_t log_sequence() {
    return std::uint64_t{g_counter.high} << 32 | g_counter.low;
}

void advance_log_sequence() {
    if (++g_counter.low == 0) ++g_counter.high;
}

void restart_log_sequence() {
    g_counter = {};
}

void set_log_sequence_for_testing(std::uint64_t value) {
    g_counter.low = static_cast<std::uint32_t>(value);
    g_counter.high = static_cast<std::uint32_t>(value >> 32);
}

}  // namespace vessik::battle
