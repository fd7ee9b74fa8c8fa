// Services of the turn logic's view bookkeeping that the condition-change
// emitters and the hug release call: the player's view update, the
// bookkeeping after a computer unit's cell changed, the floor-under aura
// decision, and the acts that show a hidden computer unit again.
//
// The view update, the unit bookkeeping and the floor-under decision are
// least bodies until the turn logic's view scans exist (see each).
#pragma once

#include <optional>

#include "battle/act_action.h"
#include "battle/act_order.h"
#include "battle/turn_entries.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
class npc_unit_t;
class player_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// Recomputes what the player sees from `new_cell` (coming from `old_cell`)
// and appends the orders that show it. Least body: the view scan is not
// built yet; nothing is recomputed or appended.
void update_view(act::act_list_t& acts, unit::player_unit_t& player, stratum::grid_no new_cell,
                 stratum::grid_no old_cell, bool instant, bool refresh);

// The bookkeeping after a computer unit's cell changed (`previous_cell`, a
// cell index or -1). Least body: the controllers keep no cell bookkeeping
// yet; nothing happens.
void update_unit_view(act::act_list_t& acts, unit::unit_t& unit, stratum::grid_no previous_cell,
                      bool appraise);

// The sub-order twin of update_view, onto the skill action being resolved.
// Least body: as update_view, nothing is recomputed or appended.
void update_view_batched(act::action_t& action, unit::player_unit_t& player,
                         stratum::grid_no new_cell, stratum::grid_no old_cell);

// The scoped scan of what `player` sees from `cell` within `radius`, with
// its orders (its sub-orders in the batched form). Least body: the view
// scan is not built yet; nothing is appended.
void scan_scoped(act::act_list_t& acts, unit::player_unit_t& player, stratum::grid_no cell,
                 std::int32_t radius, bool instant, bool refresh);
void scan_scoped_batched(act::action_t& action, unit::player_unit_t& player, stratum::grid_no cell,
                         std::int32_t radius, bool instant, bool refresh);

// The batched bookkeeping after a unit's cell changed: `floor_under` is
// called with the new state when the floor under the unit lights or puts
// out its aura, `scan` when the player's view needs the scoped scan. Least
// body: the controllers keep no cell bookkeeping yet and the floor-under
// decision never changes (floor_under_state), so neither is called.
struct unit_move_callbacks_t {
    void (*floor_under)(act::action_t& action, const unit::unit_t& unit, bool on) = nullptr;
    void (*scan)(act::action_t& action, unit::player_unit_t& player) = nullptr;
};
void note_unit_move(act::action_t& action, unit::unit_t& unit, stratum::grid_no cell,
                    stratum::grid_no previous_cell, bool appraise,
                    const unit_move_callbacks_t& callbacks);

// Whether the floor under a unit now lights its aura (a value) or nothing
// changed (none); `has_floor_aura` is whether the unit has passive kind 79.
// Least body: the floor-under decision of the view update is not built
// yet, so nothing ever changes.
std::optional<bool> floor_under_state(log_t& controller, bool has_floor_aura);

// The unit's cell index on the current grid (-1 outside).
stratum::grid_no cell_index(const unit::unit_t& unit);

// Shows a hidden computer unit again, only when it holds a hide token. Full
// form: a show order holding a fresh show token, a discard of that token
// after 0.1 s, then a discard of the hide token; the short form only the
// discard of the hide token, about `viewer` when one is given. The unit is
// then shown (value 1.0, no token). Either way its controller's hidden mark
// is cleared. The pending actions' records are not marked visible here:
// the act units keep no visibility-fixed mark yet.
void emit_show(act::act_list_t& acts, unit::npc_unit_t& unit, bool full,
               const unit::unit_t* viewer);
// The same as sub-orders of an action: a shows_so<3> with a fresh show token
// and its discard at timing 6 in the full form, then the hide token's
// discard at timing 3.
void emit_show_batched(act::action_t& action, unit::npc_unit_t& unit, bool full);

}  // namespace vessik::battle::logic
