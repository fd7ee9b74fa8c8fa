// The act layer's random draws: a 31-bit xorshift engine seeded from the
// program's seeding source, one process-wide engine of that kind for
// uniform doubles, uniform floats over an engine of the caller's, and
// uniform integers from the program-wide 128-bit engine. The draws are part
// of what a battle shows; their order never changes.
//
// These are the act layer's; core::random_uniform_float and
// core::random_uniform_double draw from the program-wide engine over a range.
#pragma once

#include <cstdint>

#include "core/random_engine.h"

namespace vessik::battle::act {

// x ^= x << 13; x ^= x >> 17; x ^= x << 5; the draw is x >> 1 (31 bits).
class xorshift32_seeded {
public:
    // The state is the next word of the seeding source.
    xorshift32_seeded();
    explicit xorshift32_seeded(std::uint32_t state) { engine.x = state; }

    std::uint32_t next() { return engine.next() >> 1; }

    Xorshift::xorshift_t<32> engine;
};

// The process-wide engine of random_uniform_double, seeded on first use.
xorshift32_seeded& uniform_engine();
// Forgets it: the next use seeds a new one (tests).
void reset_uniform_engine_for_testing();

// lo when lo equals hi (no draw); else, with the bounds in order, lo + u *
// (hi - lo) with u = (d1 + d2 * 2^31) / 2^62 from two draws of
// uniform_engine. (The 53-bit precision switch this rule asks for is the
// only precision on x86-64.)
double random_uniform_double(double lo, double hi);
// lo + u * (hi - lo) with u = d / 2^31 from one draw of `engine`.
float random_uniform_float(xorshift32_seeded& engine, float lo, float hi);
// a when a equals b (no draw); else a uniform integer in [min(a, b),
// max(a, b)] from the program-wide 128-bit engine, redrawing the biased top
// of its range.
std::int32_t random_int_between(std::int32_t a, std::int32_t b);

}  // namespace vessik::battle::act
