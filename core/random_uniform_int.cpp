// Uniform integers by rejection.
#include "core/random_uniform_int.h"

namespace vessik::core {

std::int32_t random_uniform_int(xorshift128_t& engine, const uniform_range_t<std::int32_t>& range) {
    const std::uint32_t span =
        static_cast<std::uint32_t>(range.high) - static_cast<std::uint32_t>(range.low);
    if (span == 0) return range.low;
    // Here span + 1 would wrap to 0 and the divisions below would divide by zero.
    if (span == 0xFFFFFFFFu)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(range.low) + engine.next());
    const std::uint32_t n = span + 1;
    const std::uint32_t limit = 0xFFFFFFFFu / n;
    // True when n divides 2^32, so no r needs rejecting. For 1 to 6, n is 6, limit is 715827882
    // and the remainder is 3, so r from 4294967292 up is drawn again, which keeps the results
    // equally likely.
    const bool exact = 0xFFFFFFFFu % n == n - 1;
    for (;;) {
        const std::uint32_t r = engine.next();
        if (r / n < limit || exact)
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(range.low) + r % n);
    }
}

std::int32_t random_uniform_int(const uniform_range_t<std::int32_t>& range) {
    return random_uniform_int(global_random_state(), range);
}

}  // namespace vessik::core
