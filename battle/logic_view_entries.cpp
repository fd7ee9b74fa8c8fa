/*
 * Brings hidden computer units back into view, either as orders in an act list or as sub-orders of
 * an action. Both forms hinge on the unit's hide token: if it is set, they queue its discard, in
 * the full form after a show, and set the unit to visible. The controller's hidden mark is cleared
 * with or without a token. The view updates, scans and move bookkeeping append nothing, and the
 * floor-under decision reports no change.
 */
#include "battle/logic_view_entries.h"

#include "battle/act_orders.h"
#include "battle/act_suborders.h"
#include "battle/npc_unit.h"
#include "battle/player_unit.h"

namespace vessik::battle::logic {

namespace {

constexpr double kShowTokenDelay = 0.1;  // seconds the show token outlives the show

// Addresses an order to the unit alone (waiting for its actor), or over
// the viewer without waiting.
void address(act::toppable_t& order, const unit::unit_t& unit, const unit::unit_t* viewer) {
    order.chain_by_unit = false;
    if (viewer != nullptr) {
        order.unit = viewer->id();
        order.wait_for_actors = false;
    } else {
        order.unit = unit.id();
        order.wait_for_actors = true;
    }
}

void clear_hidden_mark(unit::npc_unit_t& unit) {
    // A unit may have no ai controller, and then there is no mark to clear.
    if (unit.controllers().ai) unit.controllers().ai->hidden = false;
}

}  // namespace

void update_view(act::act_list_t&, unit::player_unit_t&, stratum::grid_no, stratum::grid_no, bool,
                 bool) {}

void update_unit_view(act::act_list_t&, unit::unit_t&, stratum::grid_no, bool) {}

void update_view_batched(act::action_t&, unit::player_unit_t&, stratum::grid_no, stratum::grid_no) {
}

void scan_scoped(act::act_list_t&, unit::player_unit_t&, stratum::grid_no, std::int32_t, bool,
                 bool) {}

void scan_scoped_batched(act::action_t&, unit::player_unit_t&, stratum::grid_no, std::int32_t, bool,
                         bool) {}

void note_unit_move(act::action_t&, unit::unit_t&, stratum::grid_no, stratum::grid_no, bool,
                    const unit_move_callbacks_t&) {}

std::optional<bool> floor_under_state(log_t&, bool) {
    return std::nullopt;
}

// Only the top-left corner of the area counts, so a unit covering several cells still has a single
// index.
stratum::grid_no cell_index(const unit::unit_t& unit) {
    return stratum::grid_index({unit.area().x0, unit.area().y0});
}

// The order of the appended acts matters: show, delayed discard of the show token, discard of the
// hide token. A second call finds no hide token, so it appends nothing and only clears the mark.
void emit_show(act::act_list_t& acts, unit::npc_unit_t& unit, bool full,
               const unit::unit_t* viewer) {
    if (unit.hide_token) {
        if (full) {
            // One token ties the show to the waited discard below. The show must receive it first,
            // because the later move leaves this variable empty.
            auto token = std::make_shared<std::int32_t>(0);
            auto show = std::make_shared<act::show_t>();
            address(*show, unit, nullptr);
            show->watched = token;
            show->unit = unit.id();
            show->fade_arg = 1;
            show->fade_opt_a = true;
            acts.push_back(std::move(show));
            auto wait = std::make_shared<act::waited_discard_t>();
            address(*wait, unit, nullptr);
            wait->delay = kShowTokenDelay;
            wait->objects.push_back(std::move(token));
            acts.push_back(std::move(wait));
        }
        auto discard = std::make_shared<act::discard_t>();
        // The viewer matters only in the short form; the full form addresses the unit itself, as
        // its two earlier orders do.
        address(*discard, unit, full ? nullptr : viewer);
        // The token moves into the order, so the unit gives up its hold now while the order keeps
        // the object until it is carried out.
        discard->objects.push_back(std::move(unit.hide_token));
        acts.push_back(std::move(discard));
        // The unit's own state changes as soon as the orders are queued, not when they play, so
        // code that runs next already sees it as visible.
        unit.visibility_value = 1.0;
        unit.hide_token.reset();
    }
    // Stands outside the token test so that a unit marked hidden but holding no token is cleared
    // as well.
    clear_hidden_mark(unit);
}

void emit_show_batched(act::action_t& action, unit::npc_unit_t& unit, bool full) {
    if (unit.hide_token) {
        if (full) {
            auto token = std::make_shared<std::int32_t>(0);
            auto shows = std::make_unique<act::shows_so<3>>();
            // Copies the token, since the discard at timing 6 below takes the original by move.
            shows->entries.emplace_back(unit.id(), token);
            shows->fade_opt_a = true;
            shows->fade_opt_b = false;
            shows->fade_arg = 1;
            action.suborders.push_back(std::move(shows));
            action.suborders.push_back(
                std::make_unique<act::discard_object_t<6>>(std::move(token)));
        }
        // Appended in both forms. It comes last in the list even though its timing, 3, is lower
        // than the 6 of the show token's discard.
        action.suborders.push_back(
            std::make_unique<act::discard_object_t<3>>(std::move(unit.hide_token)));
        unit.visibility_value = 1.0;
        unit.hide_token.reset();
    }
    clear_hidden_mark(unit);
}

}  // namespace vessik::battle::logic
