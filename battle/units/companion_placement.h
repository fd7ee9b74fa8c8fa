// A companion entering the floor beside the unit it follows: the entry
// check, the search for a free cell near a centre, the unit itself with its
// registrations, and its screen actor with, on request, its cockpit panel
// and a visibility binding.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "core/driver.h"

namespace vessik::battle {

namespace unit {
class valet_unit_t;
}

struct companion_entry_t {
    std::shared_ptr<unit::player_unit_t> leader;
    info::unitinf_t record;  // none when the companion may not enter
};
// None when the id is registered and alive, there is no active player, or
// the id has no unit record.
companion_entry_t companion_entry(system_t& system, std::int32_t companion_id);
bool can_enter_companion(system_t& system, std::int32_t companion_id);

struct placed_companion_t {
    std::shared_ptr<unit::valet_unit_t> unit;
    driver::node_ptr chain;  // the last node of its set-up commands
};

// With a target: the accepted cell of spiral indices 0 to 8 nearest to the
// target (Chebyshev; the earlier index wins a tie); else, or when none of
// them is accepted, the first accepted one of the remaining indices up to
// 199. The centre, not found, when nothing is accepted.
template <typename Test>
found_cell_t find_companion_cell(stratum::point_t centre, std::int32_t direction, Test&& accepts,
                                 const stratum::point_t* target) {
    std::int32_t next = 0;
    if (target != nullptr) {
        bool kept = false;
        found_cell_t best{centre, false};
        std::int32_t best_distance = 0;
        for (std::int32_t i = 0; i <= 8; ++i) {
            const stratum::point_t c = logic::spiral_cell(i, centre, direction);
            if (c == stratum::kNonePoint || !accepts(c)) continue;
            const std::int32_t distance =
                std::max(std::abs(c.x - target->x), std::abs(c.y - target->y));
            if (!kept || distance < best_distance) {
                best = {c, true};
                best_distance = distance;
                kept = true;
            }
        }
        if (kept) return best;
        next = 9;
    }
    for (std::int32_t i = next; i < 200; ++i) {
        const stratum::point_t c = logic::spiral_cell(i, centre, direction);
        if (c != stratum::kNonePoint && accepts(c)) return {c, true};
    }
    return {centre, false};
}

// Places the companion: searching from `centre` (the leader's cell when
// null) in the leader's facing, or turned a quarter clockwise unless
// `keep_facing`; `fixed` replaces the search's cell unless null or none.
// While `visibility_source` holds an object the actor stays hidden; a
// `hold` holding an object delays the cockpit panel until it expires (no
// panel without one). Without `keep_hp` the companion enters at full
// health. Null on every failure.
placed_companion_t place_companion(system_t& system, std::int32_t companion_id,
                                   std::int32_t entry_value, bool keep_facing,
                                   const std::shared_ptr<const void>* visibility_source,
                                   const stratum::point_t* centre,
                                   const std::shared_ptr<const void>* hold,
                                   const stratum::point_t* fixed, bool group, bool keep_hp);

}  // namespace vessik::battle
