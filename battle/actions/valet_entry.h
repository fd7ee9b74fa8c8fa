// Companions coming into the running battle: the unit made beside the
// party's last living member with its controller's entrance state, the
// orders and log line of its entrance, the random return of a companion
// that left, and the level a called companion takes. Nothing here waits:
// the orders are played later. Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_orders.h"
#include "battle/resolver/logic_action.h"
#include "battle/system/system.h"
#include "data/records/dungeon_record.h"
#include "data/records/table_queries.h"

namespace vessik::battle::logic {

// The floor set-up's flag (its fourth value): a capture joins quietly,
// nothing is captured after a kill, and valet summons are refused.
bool quiet_floor();

// The party member the new companion appears beside and the companion.
struct spawned_valet_t {
    std::shared_ptr<unit::unit_t> anchor;
    std::shared_ptr<unit::unit_t> unit;
};

// Nothing for id 0, an id the party has no record of, or an id that may not
// enter (already on the floor, no active player, no unit record, no cell).
// Otherwise the companion is placed beside `cell` (the anchor's cell when
// null), its controller takes the four round bytes and the summoned mark,
// and it joins the units that entered this turn. It enters whole.
spawned_valet_t spawn_valet_unit(system_t& system, std::int32_t valet_id,
                                 std::int32_t entrance_option, const stratum::point_t* cell);

// The entrance line: mode 1 with an id other than 0 and 1 is text 238,
// mode 2 with an id other than 0 text 243 (both with "<str>" the id's
// name); otherwise text 88.
act::text_t valet_entry_text(const unit::unit_t& unit, std::int32_t mode, std::int32_t id);

// Brings the companion in beside the anchor and appends, in this order, a
// discard holding the anchor, the entrance display (btSingly 35), the
// cockpit panel and the entrance line (mode 2 with `text_id`). The new
// unit, or null with nothing appended.
std::shared_ptr<unit::unit_t> enter_valet(system_t& system, act::act_list_t& acts,
                                          std::int32_t valet_id, std::int32_t entrance_option,
                                          std::int32_t text_id);

// A companion drawn from the weighted list of the departed companion's
// parameter table (its own further id left out) takes the departed one's
// level triple where its record allows (summon_set_valet_level), enters, and gains condition
// 0x2400002B for good. The draw is made from a copy of stream s24, which
// itself advances one step. Null when nothing entered.
std::shared_ptr<unit::unit_t> enter_random_valet(system_t& system, act::act_list_t& acts,
                                                 const data::dungeon_level_t& departed);

// The level triple a called companion takes from `action`'s use: the pc
// section's when the effect's integer 3 is set and there is an active
// player; else the unit's own (a companion's record, the pc section for the
// player, the level table's triple for any other unit).
data::level_t level_source(const action_t& action, const unit::unit_t& unit);

// spawn_valet_unit beside `cell`, then a participant for it at the end of
// `targets` (also handed out through `added` when not null), its cockpit
// sub-order and its entrance line (level 3) on `order`. The text id is also
// the spawn's mark. Null when nothing came.
std::shared_ptr<unit::unit_t> summon_valet(system_t& system, act::action_t& order,
                                           target_list_t& targets, std::int32_t valet_id,
                                           std::int32_t entrance_option,
                                           const stratum::point_t& cell, std::int32_t text_mode,
                                           std::int32_t text_id, participant_t** added);

}  // namespace vessik::battle::logic
