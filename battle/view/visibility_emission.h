// How a computer unit hides from the player and shows again. A hidden unit
// holds a shared hide token; the hide order keeps it weakly, and the unit's
// figure stays hidden exactly as long as the token lives. Showing hands the
// token to a discard, which drops it at its moment of the presentation.
// Both come in an order form (appended to the turn's act list, marking the
// pending actions' units as they stand now) and a batched form (sub-orders
// of the action being resolved).
#pragma once

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/units/npc_unit.h"

namespace vessik::battle::logic {

// The two flag bytes of an order: (0, 1) the default, (1, 0) at once, (0, 0)
// alongside without waiting.
void set_order_flags(act::toppable_t& order, bool first, bool second);

// Hides the unit: its controller's hidden mark is set and every pending
// action's records not yet fixed are fixed as hidden; a hide order follows
// unless the unit already holds a token with an unchanged visibility value.
// The order is about the unit, or about `viewer` when one is given (waiting
// for the unit's actor only while that actor is busy).
void emit_hide(act::act_list_t& acts, unit::npc_unit_t& unit, const unit::unit_t* viewer);
// The same as one hides_so<7> entry, without marking pending actions.
void emit_hide_batched(act::action_t& action, unit::npc_unit_t& unit);

// Shows a hidden unit again, only when it holds a hide token. Full form: a
// show order holding a fresh show token, a discard of that token after
// 0.1 s, then a discard of the hide token; the short form only the discard
// of the hide token, about `viewer` when one is given. The unit is then
// shown (value 1.0, no token). Either way its controller's hidden mark is
// cleared and the pending actions' records not yet fixed are fixed as
// visible.
void emit_show(act::act_list_t& acts, unit::npc_unit_t& unit, bool full,
               const unit::unit_t* viewer);
// The same as sub-orders of an action: a shows_so<3> with a fresh show token
// and its discard at timing 6 in the full form, then the hide token's
// discard at timing 3.
void emit_show_batched(act::action_t& action, unit::npc_unit_t& unit, bool full);

// Where npc_unit_t::update_visibility puts its acts: the turn's act list
// (hide, short show) or, for the batched update, the action being resolved.
class visibility_emitter_t final : public unit::visibility_acts_i {
public:
    explicit visibility_emitter_t(act::act_list_t& acts) : acts_(&acts) {}
    explicit visibility_emitter_t(act::action_t& action) : action_(&action) {}

    void hide(unit::npc_unit_t& unit, const unit::unit_t* viewer) override;
    void show(unit::npc_unit_t& unit, const unit::unit_t* viewer) override;
    void hide_batched(unit::npc_unit_t& unit) override;
    void show_batched(unit::npc_unit_t& unit) override;

private:
    act::act_list_t* acts_ = nullptr;
    act::action_t* action_ = nullptr;
};

// The decision frame every computer unit shares: nothing for an untracked
// unit; on turn 1 while the driver is busy (no re-check) the decision waits
// in the battle's deferred set; otherwise `near` (the side's test) hides
// the unit and stamps its last-near turn. Without a hide: shown when
// `force` is set or a whole turn passed since it was last near.
unit::visibility_change_t decide_visibility(unit::npc_unit_t& unit, bool force,
                                            bool (*near)(unit::npc_unit_t&));

// Within reach of each other for the visibility rules: `other` alive and
// at most four cells away (rectangle distance).
bool within_visibility_reach(const unit::unit_t& unit, const unit::unit_t& other);

}  // namespace vessik::battle::logic
