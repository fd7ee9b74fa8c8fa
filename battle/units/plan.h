// battle::plan_t: a unit's move over several steps, made in one place and
// carried out step by step elsewhere. A walking skill leaves one for the
// caller of the resolver; the battle driver keeps one for its own runs.
#pragma once

#include <cstdint>
#include <map>

#include "dungeon/grid.h"

namespace vessik::battle {

struct plan_t {
    // Steps still to take along the mover's direction.
    std::int32_t steps = 0;
    std::uint8_t flag = 1;
    // The mover's cell when the plan was made.
    stratum::point_t start{};
    // Units the move goes through, by id, with the cell each stands on when
    // the plan is made; the step loop moves them out of the mover's way.
    std::map<std::uint32_t, stratum::point_t> displaced;
};

}  // namespace vessik::battle
