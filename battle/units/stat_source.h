// stat_source_t: the values a use hits with in place of its user's stats
// (a growth record and four base values, grown to the floor's level).
#pragma once

#include <array>
#include <cstdint>

namespace vessik::battle {

struct stat_source_t {
    std::int32_t growth_id = 0;  // a btGrow id
    std::array<float, 4> base{};
};

}  // namespace vessik::battle
