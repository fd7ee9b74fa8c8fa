// The actions that lay new floor objects during a use: traps in rings
// around a computer-controlled user (kind 59), traps over the floor's rooms
// by ratio (kind 63), on the use's own area (kind 90) or by the skill's own
// "area-ratio" entry (kind 66), and a zone under the user (kind 35). The
// trap placers work once per use, in the hook before the per-target phase;
// their objects share one placement token (battle/resolver/trap_tokens.h). Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/resolver/logic_action.h"
#include "core/random_engine.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

// The room cells a trap may go to, in the engine's shuffled order, and the
// number of floor cells over all rooms.
struct room_cells_t {
    std::vector<stratum::grid_no> cells;
    std::int32_t floor_cells = 0;
};

// Every floor cell of every room (room order, rows down, cells right) is
// counted; it is a candidate unless `exclude_occupied` is set and it is the
// active player's cell or holds a floor object. The candidates are then
// shuffled with `engine`.
room_cells_t room_cells_for_traps(system_t& system, Xorshift::xorshift_t<64>& engine,
                                  bool exclude_occupied);

// Traps around a computer-controlled user, in up to four rings (counts in
// the four bytes of parameter 2, keep chances in the four real
// parameters), kinds drawn from the configuration's trap table; every draw
// is made on a copy of the user controller's engine. Reports true.
class add_trap_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// The common base of the trap placers over the rooms.
class add_trap_b_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
};

// Traps of parameter 1's kind over the room cells: a first batch of
// (floor cells x real 1) shown as the kind says, a second of (floor cells x
// real 2) shown at once, unless the difficulty leaves the second out.
// Draws on a copy of the battle's trap engine, which advances one step.
// Only a computer-controlled user lays them. Reports true.
class add_trap_fr_t final : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    bool global_before_compute(target_list_t& targets) override;
};

// Traps of parameter 1's kind on the cells of the use's area, in the area's
// order; those inside the user's room start shown. Reports true.
class add_trap_eff_t final : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    bool global_before_compute(target_list_t& targets) override;
};

// Traps from the skill's parameter entry: the user controller's n-th
// weighted trap list (n its trap draw count, raised by each run) over a
// share of the free room cells ("area-ratio", 0.25 when absent). False for
// a party user, an empty list or no free cell.
class add_trap_ex_t final : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    bool global_before_compute(target_list_t& targets) override;
};

// A zone of parameter 1's kind under the user, unless a floor object other
// than a plain trap (sub-kind 7) or a kind-12 object already lies there; the
// line then names that object.
class add_zone_t final : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    bool is_hit(participant_t& target) override;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

}  // namespace vessik::battle::logic
