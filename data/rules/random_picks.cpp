// Random decisions and picks.
#include "data/rules/random_picks.h"

#include <optional>

#include "core/band_ratio.h"
#include "data/rules/config.h"

namespace vessik::Xorshift {

// Turns engine draws into uniform reals, and those into plain, paired and streak rolls; it also
// picks integers from a range and weighted values from the battle configuration. A real costs two
// draws, the first filling the low bits, while certain outcomes cost none. The streak roll keeps
// its memory in the caller's state, which has to be passed back in for runs to be seen.
double canonical(xorshift_t<32>& engine) {
    const double d1 = static_cast<double>(engine.next() >> 1);
    const double d2 = static_cast<double>(engine.next() >> 1);
    return (d1 + d2 * 2147483648.0) / 4611686018427387904.0;
}

double canonical(xorshift_t<64>& engine) {
    const double o1 = static_cast<double>(engine.next());
    const double o2 = static_cast<double>(engine.next());
    return (o1 + o2 * 4294967296.0) / 18446744073709551616.0;
}

namespace {

template <typename Engine>
bool chance_of(Engine& engine, double p) {
    if (p >= 1.0) return true;
    if (p <= 0.0) return false;
    return p > canonical(engine);
}

}  // namespace

bool chance(xorshift_t<32>& engine, double p) {
    return chance_of(engine, p);
}

bool chance(xorshift_t<64>& engine, double p) {
    return chance_of(engine, p);
}

bool chance_of_pair(engine_pair_t& engines, double p, bool second) {
    return chance(second ? engines.second : engines.first, p);
}

bool streak_chance(streak_state_t& state, double p, xorshift_t<64>& engine) {
    bool result;
    if (p <= 0.0) {
        result = false;
    } else if (p >= 1.0) {
        result = true;
    } else {
        // A copy of p for band_ratio to remap; the tests and the roll below use the remapped
        // value.
        double q = p;
        const bool reached = core::band_ratio(q, state.streak);
        if (reached) {
            std::optional<bool> forced;
            // A forced result is the opposite of the last one. With q = 0.3 a run of true is
            // broken, but a run of false goes on to the normal roll.
            if (q <= 0.45 && state.last) forced = false;
            if (q >= 0.55 && !state.last) forced = true;
            if (q > 0.45 && q < 0.55) forced = !state.last;
            if (forced) {
                state.streak = 1;
                state.last = *forced;
                return *forced;
            }
        }
        result = q > canonical(engine);
    }
    // Results that were certain count towards the run too.
    if (result == state.last) {
        ++state.streak;
    } else {
        state.streak = 1;
        state.last = result;
    }
    return result;
}

std::int32_t pick(xorshift_t<64>& engine, std::int32_t lo, std::int32_t hi) {
    // Unsigned arithmetic keeps wide ranges from overflowing. The full int32 range wraps n to 0,
    // which means any draw fits. Needs lo <= hi.
    const std::uint32_t n = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
    std::uint32_t offset;
    if (n == 0) {
        offset = engine.next();
    } else {
        constexpr std::uint32_t kMax = 0xFFFFFFFFu;
        for (;;) {
            const std::uint32_t r = engine.next();
            // For n = 10 the draws from 4294967290 up are an incomplete group of ten and are
            // redrawn. The second test accepts every draw when n divides 2^32.
            if (r / n < kMax / n || kMax % n == n - 1) {
                offset = r % n;
                break;
            }
        }
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + offset);
}

}  // namespace vessik::Xorshift

namespace vessik::data {

std::int32_t config_weighted_pick(Xorshift::xorshift_t<64>& engine, bool flag) {
    const std::int32_t base = flag ? 145 : 127;
    const std::int32_t pairs = flag ? 4 : 8;
    std::vector<Xorshift::weighted_t<std::int32_t>> list;
    for (std::int32_t k = 0; k < pairs; ++k) {
        const std::int32_t value = battle_config().get_int(base + 2 * k + 1, 0);
        // Skipping here also keeps the pair's weight out of the total.
        if (value == 0) continue;
        list.push_back({battle_config().get_real(base + 2 * k, 0.0), value});
    }
    if (list.empty()) return 0;
    return Xorshift::pick_weighted_sum(engine, list);
}

}  // namespace vessik::data
