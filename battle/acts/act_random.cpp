/*
 * Supplies uniform numbers from separate engines. Doubles share one engine, created on first
 * request and kept until reset; floats advance the engine the caller passes in; integers use
 * core::random_u32 and leave the shared engine alone. An added or reordered draw shifts every
 * later result of the same engine.
 */
#include "battle/acts/act_random.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/random_seed.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::act {

namespace {

std::unique_ptr<xorshift32_seeded>& uniform_engine_slot() {
    static std::unique_ptr<xorshift32_seeded> engine;
    return engine;
}

}  // namespace

xorshift32_seeded::xorshift32_seeded() {
    engine.x = draw_seed_word();
}

xorshift32_seeded& uniform_engine() {
    auto& engine = uniform_engine_slot();
    if (!engine) engine = std::make_unique<xorshift32_seeded>();
    return *engine;
}

// Destroys the engine, so a reference obtained earlier from uniform_engine must not be used
// afterwards.
void reset_uniform_engine_for_testing() {
    uniform_engine_slot().reset();
}

double random_uniform_double(double lo, double hi) {
    if (lo == hi) return lo;
    if (hi < lo) std::swap(lo, hi);
    // canonical draws two 31-bit values of the 32-bit engine: the same rule.
    return lo + Xorshift::canonical(uniform_engine().engine) * (hi - lo);
}

float random_uniform_float(xorshift32_seeded& engine, float lo, float hi) {
    // The largest draws round up to 2^31 as a float, so u can be exactly 1 and hi itself can be
    // returned.
    const float u = static_cast<float>(engine.next()) / 2147483648.0f;
    return lo + u * (hi - lo);
}

std::int32_t random_int_between(std::int32_t a, std::int32_t b) {
    if (a == b) return a;
    const std::int64_t lo = std::min(a, b);
    // Computed in 64 bits because the full int range has a span of 2^32.
    const std::uint64_t span = static_cast<std::uint64_t>(std::int64_t{std::max(a, b)} - lo) + 1;
    constexpr std::uint64_t kRange = std::uint64_t{1} << 32;
    // The largest multiple of span within the range. For 1 to 6 the span is 6 and the limit
    // 4294967292, so the top four draws are repeated and each result stays equally likely.
    const std::uint64_t limit = kRange - kRange % span;
    std::uint64_t draw = core::random_u32();
    while (draw >= limit) draw = core::random_u32();
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(draw % span));
}

}  // namespace vessik::battle::act
