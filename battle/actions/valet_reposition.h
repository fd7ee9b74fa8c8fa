// The repositioning of the party's valets around their leader: back onto
// the cells the dungeon record remembers for them, or onto the cells of a
// formation around the user, ordered by the user's facing. The placement
// is worked out before the targets on the real grid, kept in the action's
// placement map and undone; each valet the use reaches then moves to its
// planned cell; afterwards the valets' controllers restart. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>

#include "battle/resolver/logic_action.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// p0: 0x220000FB the remembered cells, any other value the formation value
// of the target computation; p1: 0 orders the formation by the user's
// facing, otherwise it is a file ordered by distance and angle.
class repos_valet_t final : public action_t,
                            public has_global_before_compute_t,
                            public has_global_after_compute_t {
public:
    using action_t::action_t;

    struct planned_t {
        std::int32_t direction = 0;
        stratum::point_t cell;
    };
    // Valet id -> where it goes.
    using placement_map_t = std::map<std::uint32_t, planned_t>;
    // The remembered cells: valet id -> {cell index x + y * width (-1 off
    // the grid), direction}.
    using remembered_t = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;

    // Plans the placement when the battle has an active player; false
    // without one or without formation cells.
    bool global_before_compute(target_list_t& targets) override;
    // A valet the plan names takes its planned cell and direction, and the
    // act record its area and hit state 2. True for every target.
    bool apply(act::subject_t& subject, participant_t& target) override;
    // Every companion's controller takes the turn counter as the turn its
    // trail restarts; the dungeon record's valets-placed flag is set.
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;

    // Works the plan out for the user's unit; false without formation cells.
    bool place_valets();
    // Adds the unit's current cell and direction under its id when the map
    // has no entry for it yet.
    static void remember_cell(remembered_t& map, const unit::unit_t& unit);
    // The score penalty of the k-th candidate of a valet file (0 to 7).
    static double file_penalty(std::size_t k);

    placement_map_t placement;
};

}  // namespace vessik::battle::logic
