// The state of the program-wide 128-bit xorshift engine. The game data owns
// the engine and draws from this state; code that needs random numbers without
// disturbing the program's sequence swaps in a private state for the call.
#pragma once

#include <cstdint>

namespace vessik::core {

struct xorshift128_t {
    std::uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u;

    std::uint32_t next() {
        const std::uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
        return w;
    }
    bool operator==(const xorshift128_t&) const = default;
};

xorshift128_t& global_random_state();

}  // namespace vessik::core
