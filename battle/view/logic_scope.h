// What the player can see and which markers the map shows, as acts: the
// scope emitter turns one result of the turn logic's visibility scan into
// sub-orders of the skill action being built; the marker emitter appends
// the order that refreshes the markers at the end of a unit's turn, after a
// log line for the floor effects that have just started.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_suborders.h"
#include "battle/view/view_bookkeeping.h"
#include "interface/game_id.h"

namespace vessik::battle::unit {
class object_t;
class unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// One result of the visibility scan, handed over by move.
struct scoped_t {
    // Records one scanned object: a marked one joins `markers`; a visible
    // one gives up its hide token into `discards` (an enemy back in view
    // also moves into the encounter set); a hidden one gets a hide token and
    // an entry in `leaving` once. Sets `markers_dirty` (touched) always.
    void record(unit::object_t& object, bool visible, bool marked);

    // Retired scopes and hide tokens, dropped by the discard that shows them.
    std::vector<std::shared_ptr<void>> discards;
    std::set<gameid::UNIT_ID> markers;       // the units to mark
    bool markers_dirty = false;              // the scan touched an object
    scope_state_t* shared = nullptr;         // the player controller's markers; not owned
    std::uint8_t marker_flag = 0;            // filled for one moved unit, not by a scan
    std::vector<act::hide_entry_t> leaving;  // units that leave the player's sight
};

// Appends to the action, in order: the hides of the leaving units (`hide`
// the fade option), the discards, the markers' blind state when `blind`
// changed to a state other than 0, and the marker set when it differs from
// the one last shown or `force` is set. The scope's leaving, discards and
// markers end empty. The remembered set is cleared by an empty marker set
// and is never assigned here.
void emit_scope_suborders(act::action_t& action, scoped_t& scoped, bool hide, std::int32_t blind,
                          bool force);

// Text 285 naming the floor effects set in `now` and not in `before` (null
// reads as none); empty when there are none.
act::text_t report_new_floor_effects(const std::uint32_t* now, const std::uint32_t* before);

// At the end of `unit`'s turn: the line of the floor effects that started,
// then the marker refresh with `mode` (null reads as 0). The acts are about
// the unit, or over the pair of the unit and `source`.
void emit_marker_update(act::act_list_t& acts, const unit::unit_t& unit, const std::uint32_t* now,
                        const std::uint32_t* before, const std::int32_t* mode,
                        const unit::unit_t* source);

}  // namespace vessik::battle::logic
