// The battle seed and the seeded engines.
#include "battle/system/seeding.h"

#include <bit>
#include <utility>

#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

// Marsaglia's xorshift128 over the four words.
void advance(seed_t& w, std::int32_t steps) {
    for (std::int32_t i = 0; i < steps; ++i) {
        const std::uint32_t t = w[0] ^ (w[0] << 11);
        w[0] = w[1];
        w[1] = w[2];
        w[2] = w[3];
        w[3] = w[3] ^ (w[3] >> 19) ^ t ^ (t >> 8);
    }
}

}  // namespace

seed_t make_seed() {
    seed_t w{static_cast<std::uint32_t>(data::ivalue_at(8)),
             static_cast<std::uint32_t>(data::ivalue_at(9)),
             static_cast<std::uint32_t>(data::ivalue_at(10)),
             static_cast<std::uint32_t>(data::ivalue_at(11))};
    const auto floor = static_cast<std::uint32_t>(data::ivalue_at(6));
    // ivalue_at reads 0 past the end, so "fewer than 8 entries" is told by
    // the section's length.
    const bool has_serial = data::ivalue_section().size() >= 8;
    std::int32_t steps;
    if (!has_serial) {
        steps = static_cast<std::int32_t>((floor >> 16) & 31) + 3;
        advance(w, steps);
    } else {
        const std::int32_t serial = data::ivalue_at(7);
        steps =
            static_cast<std::int32_t>(((floor >> 16) ^ static_cast<std::uint32_t>(serial)) & 31) +
            3;
        advance(w, steps);
        // The signed remainder: a negative serial swaps nothing.
        static constexpr std::pair<int, int> kSwaps[] = {{0, 1}, {0, 2}, {0, 3},
                                                         {1, 2}, {1, 3}, {2, 3}};
        const std::int32_t r = serial % 7;
        if (r > 0) std::swap(w[kSwaps[r - 1].first], w[kSwaps[r - 1].second]);
    }
    advance(w, steps);
    if (w == seed_t{}) w = {123456789u, 362436069u, 521288629u, 0u};
    return w;
}

void make_seeded_engine(engine64_t& engine, const seed_t& seed, std::uint32_t selector,
                        std::uint32_t skip) {
    engine.low = kDefaultEngineLow;
    engine.high = std::rotl(seed[selector & 3], static_cast<int>(selector & 31));
    engine.discard(skip);
}

}  // namespace vessik::battle
