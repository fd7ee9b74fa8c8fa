// Seeds for the game's xorshift engines: one process-wide Mersenne Twister,
// seeded once from the operating system's random source, hands out four
// non-zero 32-bit words per request under a lock, from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

// Fills the four words of an engine state (the first word drawn goes to
// word 3, the last to word 0), then redraws each zero word, word 0 first, up
// to four more times. Returns `state`. The first call creates the seeding
// engine; it raises std::runtime_error "invalid random_device value" when the
// random source fails.
std::array<std::uint32_t, 4>& seed_xorshift(std::array<std::uint32_t, 4>& state);

// The process-wide seeding engine, created on first use (the random source
// gives its seed; the first 100 outputs are discarded). Use it only under the
// lock that seed_xorshift takes, i.e. through draw_seed_word.
std::mt19937& seed_engine();

// One uniformly distributed 32-bit word from the seeding engine.
std::uint32_t draw_seed_word();

// The random source: one 32-bit value, or nothing when it fails.
using random_source_t = std::function<std::optional<std::uint32_t>()>;

// Replaces the operating system's random source (an empty function restores
// it) and forgets the seeding engine, so that the next request creates it
// again from the new source.
void set_random_source_for_testing(random_source_t source);
