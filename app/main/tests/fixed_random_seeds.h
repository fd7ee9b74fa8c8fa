// Test support: the program-wide random source fixed for a run. Effects,
// floor seeds and the battles' rolls all draw from it; counted up from 1,
// every run of a test sees the same sparks, layouts and rolls. The operating
// system's source comes back afterwards.
#pragma once

#include <cstdint>
#include <optional>

#include "core/random_engine.h"
#include "core/random_seed.h"

namespace solvenk::testing {

class FixedRandomSeeds {
public:
    FixedRandomSeeds() {
        set_random_source_for_testing(
            [next = std::uint32_t{1}]() mutable -> std::optional<std::uint32_t> { return next++; });
        vessik::core::reset_global_random_state_for_testing();
    }
    ~FixedRandomSeeds() {
        set_random_source_for_testing({});
        vessik::core::reset_global_random_state_for_testing();
    }
    FixedRandomSeeds(const FixedRandomSeeds&) = delete;
    FixedRandomSeeds& operator=(const FixedRandomSeeds&) = delete;
};

}  // namespace solvenk::testing
