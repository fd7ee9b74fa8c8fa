// The game's xorshift engines: plain value types of 32, 64 and 128 bits of
// state (copying an engine copies its sequence), the seed sequence that
// dungeon streams are seeded from, and the one program-wide 128-bit engine
// with its uniform draws. Their outputs are part of saved games: the steps
// below are pinned by golden tests and must never change.
#pragma once

#include <array>
#include <cstdint>

namespace vessik::Xorshift {

template <int Bits>
struct xorshift_t;

// x ^= x << 13; x ^= x >> 17; x ^= x << 5; the new x is the draw.
template <>
struct xorshift_t<32> {
    std::uint32_t x = 2463534242u;

    std::uint32_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
    // Takes exactly `count` steps (a 64-bit count is honoured whole).
    xorshift_t& discard(std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) next();
        return *this;
    }
    bool operator==(const xorshift_t&) const = default;
};

// One 64-bit word kept as two 32-bit words, low word first (the order saved
// games lay it out in); x ^= x << 13; x ^= x >> 7; x ^= x << 17 on the whole
// word; the draw is the new low word.
template <>
struct xorshift_t<64> {
    std::uint32_t low = 1;
    std::uint32_t high = 0;

    std::uint64_t value() const { return std::uint64_t{high} << 32 | low; }
    std::uint32_t next() {
        std::uint64_t x = value();
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        low = static_cast<std::uint32_t>(x);
        high = static_cast<std::uint32_t>(x >> 32);
        return low;
    }
    xorshift_t& discard(std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) next();
        return *this;
    }
    // From the seeding source's four words: the high word takes the first,
    // the low word the second; the other two are not used.
    static xorshift_t seed(const std::array<std::uint32_t, 4>& words) {
        xorshift_t engine;
        engine.reseed(words);
        return engine;
    }
    void reseed(const std::array<std::uint32_t, 4>& words) {
        high = words[0];
        low = words[1];
    }
    bool operator==(const xorshift_t&) const = default;
};

// t = x ^ (x << 11); x = y; y = z; z = w; w ^= (w >> 19) ^ t ^ (t >> 8); the
// new w is the draw.
template <>
struct xorshift_t<128> {
    std::uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u;

    std::uint32_t next() {
        const std::uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
        return w;
    }
    // The seeding source's four words, in order, into x, y, z, w.
    static xorshift_t seed(const std::array<std::uint32_t, 4>& words) {
        return {words[0], words[1], words[2], words[3]};
    }
    bool operator==(const xorshift_t&) const = default;
};

}  // namespace vessik::Xorshift

namespace vessik::core {

using xorshift128_t = Xorshift::xorshift_t<128>;

// The state dungeon records seed their many 32-bit streams from.
struct seed_sequence_t {
    std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    bool operator==(const seed_sequence_t&) const = default;
};

// Advances the state one step and returns its new s0. No word stays zero:
// a zero word is rebuilt from the others (as already repaired), else from
// the standard xorshift128 seed of its place.
std::uint32_t seed_sequence_next(seed_sequence_t& state);

// The one program-wide 128-bit engine of the scripts, the effects and the
// floor generator. It starts from the seeding source's words (a floor
// reseeds it from its stored seed); callers that must not disturb its
// sequence swap in a state of their own for the call.
xorshift128_t& global_random_state();
// The same engine under the name the scripts and the effects use; each caller
// keeps the range it draws over.
inline xorshift128_t& global_xorshift128() {
    return global_random_state();
}
// Draws its first state from the seeding source again (tests, after they
// replaced the source). Four words; when the engine was not made yet, its
// making draws four more after them, which it then drops.
void reset_global_random_state_for_testing();
// Unmakes the engine: its next use seeds it, as in a new process (tests).
void forget_global_random_state_for_testing();

// One step of the global engine.
std::uint32_t random_u32();
// One step of the global engine with its top bit cleared: 0 to 2^31 - 1
// (the scenario's layer shakes and random choices).
std::int32_t random_nonnegative();

// The range of a uniform draw, low and high included as the draw allows.
template <typename Real>
struct uniform_range_t {
    Real low;
    Real high;
};
// 0.0 up to the largest 32-bit real below 1.0 (0.99999994).
inline constexpr uniform_range_t<float> kUnitFloatRange{0.0f, 0.99999994f};
inline constexpr uniform_range_t<double> kUnitDoubleRange{0.0, 1.0};

// low + (high - low) * (w / 2^32) in 32-bit reals, from one step w of the
// global engine (w is rounded to a 32-bit real first, so over the unit range
// w = 0xFFFFFFFF gives the high bound).
float random_uniform_float(const uniform_range_t<float>& range);
// low + (high - low) * ((w1 + w2 * 2^32) / 2^64), from two steps w1, w2.
double random_uniform_double(const uniform_range_t<double>& range);
// A 64-bit real draw between two bounds given in either order, from
// min(a, b) up to max(a, b); equal bounds give that bound. It always takes
// its two steps, so that the sequence does not depend on the bounds.
double RandomRange(double a, double b);

}  // namespace vessik::core
