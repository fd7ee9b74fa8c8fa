// The player's view update: after every move of the player, whenever a
// computer unit's move may change what the player sees, at floor start and
// after state changes outside a turn. It keeps the player's sight scope
// (a shared radius that lives while the player stands outside a lit room
// or is blind), the move bookkeeping of the player and of computer units
// (trail, current room, exits taken, overlap triggers), the floor-under
// aura, the roster's visibility updates, and turns the view scan
// (target_scans.h) into orders that hide units, drop retired scopes,
// switch the blind marker and refresh the markers.
//
// Everything appends to an act list or to the sub-orders of the action
// being resolved; only update_markers plays its list at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_values.h"
#include "battle/view/logic_scope.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::unit {
class unit_t;
class npc_unit_t;
class player_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// The aura kind the floor-under state shows.
inline constexpr std::int32_t kFloorUnderAura = 2;

// Where the view update puts what it decides: the order form appends to the
// turn's act list, the batched form to the sub-orders of the action being
// resolved.
class view_sink_i {
public:
    virtual ~view_sink_i() = default;
    // Whether the update shows at once (floor start): a lit room is then
    // scanned without a refresh, and the orders go without waiting.
    virtual bool instant() const = 0;
    // The floor under `unit` lit its aura (true) or put it out.
    virtual void floor_under(const unit::unit_t& unit, bool on) = 0;
    // The scan made a new scope for the player; its radius lives in it.
    virtual void new_scope(const unit::unit_t& player,
                           const std::shared_ptr<std::uint32_t>& scope) = 0;
    // A scan of the player's view ended with `record`; `mode` is the marker
    // mode (1 blind, 2 sighted).
    virtual void scanned(scoped_t& record, const unit::unit_t& player, std::int32_t mode,
                         bool refresh) = 0;
    // A moved computer unit was appraised for the player's view.
    virtual void appraised(scoped_t& record, const unit::unit_t& unit) = 0;
};

// The order form: floor-under auras (kind 2), scopes held weakly (an
// instant one about the unit and without waiting, else about no one),
// emit_view_acts for a scan and emit_unit_view_acts for an appraisal.
class view_order_sink_t final : public view_sink_i {
public:
    view_order_sink_t(act::act_list_t& acts, bool instant) : acts_(acts), instant_(instant) {}

    bool instant() const override { return instant_; }
    void floor_under(const unit::unit_t& unit, bool on) override;
    void new_scope(const unit::unit_t& player,
                   const std::shared_ptr<std::uint32_t>& scope) override;
    void scanned(scoped_t& record, const unit::unit_t& player, std::int32_t mode,
                 bool refresh) override;
    void appraised(scoped_t& record, const unit::unit_t& unit) override;

private:
    act::act_list_t& acts_;
    bool instant_;
};

// The batched form: change_aura_so, scope_so, and emit_scope_suborders for
// a scan (with its marker mode) and for an appraisal (mode 0, no refresh).
class view_suborder_sink_t final : public view_sink_i {
public:
    view_suborder_sink_t(act::action_t& action, bool instant)
        : action_(action), instant_(instant) {}

    bool instant() const override { return instant_; }
    void floor_under(const unit::unit_t& unit, bool on) override;
    void new_scope(const unit::unit_t& player,
                   const std::shared_ptr<std::uint32_t>& scope) override;
    void scanned(scoped_t& record, const unit::unit_t& player, std::int32_t mode,
                 bool refresh) override;
    void appraised(scoped_t& record, const unit::unit_t& unit) override;

private:
    act::action_t& action_;
    bool instant_;
};

// The full view update of the player from `new_cell`, coming from
// `old_cell` (-1 at floor start): sight, move bookkeeping with the
// floor-under check, the roster's visibility updates, then the scoped scan.
void update_view(act::act_list_t& acts, unit::player_unit_t& player, stratum::grid_no new_cell,
                 stratum::grid_no old_cell, bool instant, bool refresh);
// The same as sub-orders of the action being resolved: a move first marks
// every enemy's controller player-moved; the scan is never instant and
// always refreshes.
void update_view_batched(act::action_t& action, unit::player_unit_t& player,
                         stratum::grid_no new_cell, stratum::grid_no old_cell);

// The player's move bookkeeping: floor-under check (a change goes to the
// sink), current room and visited marks on the floor map, the trail, the
// exit cell taken out of a room, and the exits of the room left behind
// given to the enemies still in it as visited.
void note_player_move(unit::player_unit_t& player, stratum::grid_no new_cell,
                      stratum::grid_no old_cell, const unit::sight_t& sight, view_sink_i& sink);

// The scan: retires a scope of another radius; in a lit room (not blind)
// retires any scope and scans the room when a scope was held, the sink is
// instant or `refresh` is set; elsewhere makes a scope (to the sink) when
// none is held and scans the sight radius. The sink always gets the record.
void scan_view(unit::player_unit_t& player, stratum::grid_no cell, const unit::sight_t& sight,
               bool refresh, view_sink_i& sink);

// The orders of one scan, about the player: the hides, the retired scopes'
// discard, the blind marker when the mode (1 blind, 2 sighted) changed and
// the marker set when it changed, was refreshed or the scan touched
// objects. An empty marked set empties the controller's.
void emit_view_acts(act::act_list_t& acts, scoped_t& record, const unit::unit_t& player,
                    bool instant, std::int32_t mode, bool refresh);
// The orders of one moved unit's record, about that unit: a non-zero marker
// mode goes back to 0 (the next full update sends the blind marker again).
void emit_unit_view_acts(act::act_list_t& acts, scoped_t& record, const unit::unit_t& unit,
                         bool instant);

// Whether the floor under the unit now lights its aura: with a kind-79
// passive, on while the floor flags count every such unit as standing on
// the object or a floor object of type 1014 lies in its area; off without
// the passive. Stores and answers the new state, or none when it did not
// change (a unit without the passive and not lit changes nothing).
std::optional<bool> floor_under_state(const unit::unit_t& unit, log_t& controller);
// floor_under_state, handing a change to the sink; whether one came.
bool check_floor_under(const unit::unit_t& unit, log_t& controller, view_sink_i& sink);

// The bookkeeping after a computer unit's cell changed (`previous_cell`, a
// cell index or -1), with its orders; `appraise` also records the unit in
// the player's view.
void update_unit_view(act::act_list_t& acts, unit::unit_t& unit, stratum::grid_no previous_cell,
                      bool appraise);
// The same into the sink: an appraised unit's record, a floor-under change.
void note_unit_move(unit::unit_t& unit, stratum::grid_no cell, stratum::grid_no previous_cell,
                    bool appraise, view_sink_i& sink);

// The marker refresh outside turns (after a menu action, from a battle
// callback): the player's floor-under check, the view update on the spot,
// and an upd_marker_t when the player's marker flags changed the floor's
// combined flags. marker_refresh_acts builds the list; update_markers
// plays it at once when it is not empty.
act::act_list_t marker_refresh_acts(system_t& system, unit::player_unit_t& player);
void update_markers(system_t& system, unit::player_unit_t& player);

// Plays an act list at once on the battle's screen interface; the list dies
// when the call returns and its commands keep what they need.
void play_at_once(system_t& system, act::act_list_t acts);

// The unit's cell index on the current grid (-1 outside).
stratum::grid_no cell_index(const unit::unit_t& unit);

}  // namespace vessik::battle::logic
