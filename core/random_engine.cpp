/*
 * Keeps one process-wide xorshift128 engine and turns its 32-bit steps into integers and reals
 * within a range. The engine sits in an optional that stays empty until the first use, which fills
 * it with four words from seed_xorshift. The draws below all step that engine, so adding, dropping
 * or reordering one shifts every later result. The seed sequence is separate: it works only on the
 * state its caller passes in.
 */
#include "core/random_engine.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "core/random_seed.h"

namespace vessik::core {
namespace {

// The standard xorshift128 seeds, which stand in for a word that the seed
// sequence could not rebuild from the others.
constexpr std::uint32_t kSeed0 = 123456789u;
constexpr std::uint32_t kSeed1 = 362436069u;
constexpr std::uint32_t kSeed2 = 521288629u;
constexpr std::uint32_t kSeed3 = 88675123u;

std::uint32_t Repaired(std::uint32_t rebuilt, std::uint32_t fallback) {
    return rebuilt != 0 ? rebuilt : fallback;
}

xorshift128_t SeededEngine() {
    std::array<std::uint32_t, 4> words{};
    seed_xorshift(words);
    return xorshift128_t::seed(words);
}

}  // namespace

// The repairs run in order, so a later one sees the words already rebuilt before it. From {1, 0,
// 0, 0} the steps give s0 = 0, s1 = 1, s2 = 0xFFFFFFFF and s3 = 0x80000000, and s0 is then rebuilt
// as 0x7FFFFFFE.
std::uint32_t seed_sequence_next(seed_sequence_t& state) {
    state.s0 = std::rotl(state.s0 - 1, 1);
    state.s1 = state.s1 + 1;
    state.s2 = state.s2 - 1;
    state.s3 = std::rotr(state.s3 + 1, 1);
    if (state.s0 == 0) state.s0 = Repaired(state.s3 ^ state.s2 ^ state.s1, kSeed0);
    if (state.s1 == 0) state.s1 = Repaired(state.s2 ^ state.s3 ^ state.s0, kSeed1);
    if (state.s2 == 0) state.s2 = Repaired(state.s3 ^ state.s1 ^ state.s0, kSeed2);
    if (state.s3 == 0) state.s3 = Repaired(state.s2 ^ state.s1 ^ state.s0, kSeed3);
    return state.s0;
}

namespace {

std::optional<xorshift128_t>& global_state_slot() {
    static std::optional<xorshift128_t> state;
    return state;
}

}  // namespace

xorshift128_t& global_random_state() {
    std::optional<xorshift128_t>& state = global_state_slot();
    if (!state) state = SeededEngine();
    return *state;
}

void reset_global_random_state_for_testing() {
    const xorshift128_t first = SeededEngine();
    global_random_state() = first;
}

void forget_global_random_state_for_testing() {
    global_state_slot().reset();
}

std::uint32_t random_u32() {
    return global_random_state().next();
}

std::int32_t random_nonnegative() {
    return static_cast<std::int32_t>(random_u32() & 0x7FFFFFFFu);
}

float random_uniform_float(const uniform_range_t<float>& range) {
    const float unit = static_cast<float>(random_u32()) / 4294967296.0f;
    return range.low + (range.high - range.low) * unit;
}

double random_uniform_double(const uniform_range_t<double>& range) {
    // The two draws are separate statements because operands of one expression have no fixed
    // order; the first must stay the low word.
    const double first = random_u32();
    const double second = random_u32();
    const double unit = (first + second * 4294967296.0) / 18446744073709551616.0;
    return range.low + (range.high - range.low) * unit;
}

double RandomRange(double a, double b) {
    return random_uniform_double({std::min(a, b), std::max(a, b)});
}

}  // namespace vessik::core
