// The hide and show emission of computer units and their decision frame.
#include "battle/view/visibility_emission.h"

#include <memory>
#include <utility>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_services.h"
#include "battle/system/system.h"
#include "battle/units/unit_ai.h"

namespace vessik::battle::logic {

namespace {

// Turns a unit's change of visibility into presentation orders and keeps the unit's own state in
// step with them. decide_visibility gives the verdict from a side's `near` test; a
// visibility_emitter_t passes a hide or show on to the list or batched function that fits what it
// was built on. Hides and shows share two fields of the unit, `hide_token` and `visibility_value`:
// a hide fills them and compares against them to avoid repeating itself, while a show gives the
// token away and sets the value to 1.0.
constexpr double kShowTokenDelay = 0.1;  // seconds the show token outlives the show
constexpr std::int32_t kHideMode = 2;
constexpr std::int32_t kShowMode = 1;
// Nearer than this many cells (rectangle distance) is within reach.
constexpr std::int32_t kVisibilityReach = 4;

// Fixes the visibility of a pending action's unit record once: the first
// hide or show after the record was made decides whether it is hidden.
void fix_record(act::detail::pre_unit_t& record, bool hidden) {
    if (record.flag_a) return;
    record.flag_a = true;
    record.concealed = hidden;
}

void fix_pending_actions(act::act_list_t& acts, bool hidden) {
    for (const auto& order : acts) {
        // The list may hold orders of several kinds; the cast gives null for those that are not
        // actions and so have no user or subjects to fix.
        auto* action = dynamic_cast<act::action_t*>(order.get());
        if (action == nullptr) continue;
        fix_record(action->user, hidden);
        for (act::subject_t& subject : action->subjects) fix_record(subject, hidden);
    }
}

void clear_hidden_mark(unit::npc_unit_t& unit) {
    // A unit without an AI has no mark to clear, so a null pointer is passed over.
    if (unit.controllers().ai) unit.controllers().ai->hidden = false;
}

// About the unit alone (waiting for its actor), or over the viewer without
// waiting.
void address(act::toppable_t& order, const unit::unit_t& unit, const unit::unit_t* viewer) {
    order.unit = viewer != nullptr ? viewer->id() : unit.id();
    set_order_flags(order, false, viewer == nullptr);
}

bool actor_busy(const unit::npc_unit_t& unit) {
    system_t* system = unit.system();
    return system != nullptr && system->ui().actor_shape_check(unit.id());
}

}  // namespace

void set_order_flags(act::toppable_t& order, bool first, bool second) {
    order.chain_by_unit = first;
    order.wait_for_actors = second;
}

void emit_hide(act::act_list_t& acts, unit::npc_unit_t& unit, const unit::unit_t* viewer) {
    if (!unit.tracked) return;
    // The mark and the records are set ahead of the early return below, so a repeated hide that
    // adds no order still fixes actions appended since the last one.
    unit_ai_get(unit).hidden = true;
    fix_pending_actions(acts, true);
    const double value = unit.npc_value();
    // The comparison can be exact because the value stored below is an unchanged npc_value()
    // result. With a token held at 0.0, a new 0.0 ends here, while 0.5 sends another hide on the
    // same token, so one later discard ends both.
    if (unit.hide_token && unit.visibility_value == value) return;
    if (!unit.hide_token) unit.hide_token = std::make_shared<std::int32_t>(0);
    unit.visibility_value = value;

    auto hide = std::make_shared<act::hide_t>();
    hide->watched = unit.hide_token;
    hide->opacity = value;
    hide->unit = unit.id();
    hide->fade_arg = kHideMode;
    // Without a viewer the flags become (0, 1) and `fade_opt_a` is false; with a viewer and an
    // idle actor (0, 0) and false; with a viewer and a busy actor (0, 1) and true.
    const bool busy = viewer != nullptr && actor_busy(unit);
    static_cast<act::toppable_t&>(*hide).unit = viewer != nullptr ? viewer->id() : unit.id();
    set_order_flags(*hide, false, viewer == nullptr || busy);
    hide->fade_opt_a = busy;
    acts.push_back(std::move(hide));
}

void emit_hide_batched(act::action_t& action, unit::npc_unit_t& unit) {
    if (!unit.tracked) return;
    unit_ai_get(unit).hidden = true;
    const double value = unit.npc_value();
    // Both hide forms use the same token and value, so a batched hide is also skipped when a list
    // hide already set this value.
    if (unit.hide_token && unit.visibility_value == value) return;
    if (!unit.hide_token) unit.hide_token = std::make_shared<std::int32_t>(0);
    unit.visibility_value = value;

    auto hides = std::make_unique<act::hides_so<7>>();
    hides->entries.emplace_back(unit.id(), value, unit.hide_token);
    hides->fade_arg = kHideMode;
    action.suborders.push_back(std::move(hides));
}

void emit_show(act::act_list_t& acts, unit::npc_unit_t& unit, bool full,
               const unit::unit_t* viewer) {
    // `tracked` is not tested here, unlike in the hides, so a unit that stopped being tracked can
    // still give up its token.
    if (unit.hide_token) {
        if (full) {
            auto token = std::make_shared<std::int32_t>(0);
            auto show = std::make_shared<act::show_t>();
            address(*show, unit, nullptr);
            show->watched = token;
            show->unit = unit.id();
            show->fade_arg = kShowMode;
            show->fade_opt_a = true;
            acts.push_back(std::move(show));
            auto wait = std::make_shared<act::waited_discard_t>();
            address(*wait, unit, nullptr);
            wait->delay = kShowTokenDelay;
            wait->objects.push_back(std::move(token));
            acts.push_back(std::move(wait));
        }
        auto discard = std::make_shared<act::discard_t>();
        // The full form ignores `viewer`: its three orders are about the unit.
        address(*discard, unit, full ? nullptr : viewer);
        // The discard takes over the unit's reference. A copy left in the unit would keep the
        // token alive past the discard, and the figure hidden.
        discard->objects.push_back(std::move(unit.hide_token));
        acts.push_back(std::move(discard));
        unit.visibility_value = 1.0;
        unit.hide_token.reset();
    }
    clear_hidden_mark(unit);
    fix_pending_actions(acts, false);
}

void emit_show_batched(act::action_t& action, unit::npc_unit_t& unit, bool full) {
    if (unit.hide_token) {
        if (full) {
            auto token = std::make_shared<std::int32_t>(0);
            std::vector<act::show_entry_t> entries;
            entries.emplace_back(unit.id(), token);
            push_shows_so<3>(action, std::move(entries), /*fade_opt_a=*/true,
                             /*fade_opt_b=*/false, kShowMode);
            push_discard_object<6>(action, std::move(token));
        }
        push_discard_object<3>(action, std::move(unit.hide_token));
        unit.visibility_value = 1.0;
        unit.hide_token.reset();
    }
    // This form gets no act list, so the records of pending actions stay as they are.
    clear_hidden_mark(unit);
}

// Each constructor sets one of the two pointers, so a call of the other form does nothing: an
// emitter built on an act list ignores hide_batched.
void visibility_emitter_t::hide(unit::npc_unit_t& unit, const unit::unit_t* viewer) {
    if (acts_ != nullptr) emit_hide(*acts_, unit, viewer);
}
void visibility_emitter_t::show(unit::npc_unit_t& unit, const unit::unit_t* viewer) {
    if (acts_ != nullptr) emit_show(*acts_, unit, false, viewer);
}
void visibility_emitter_t::hide_batched(unit::npc_unit_t& unit) {
    if (action_ != nullptr) emit_hide_batched(*action_, unit);
}
void visibility_emitter_t::show_batched(unit::npc_unit_t& unit) {
    if (action_ != nullptr) emit_show_batched(*action_, unit, false);
}

unit::visibility_change_t decide_visibility(unit::npc_unit_t& unit, bool force,
                                            bool (*near)(unit::npc_unit_t&)) {
    if (!unit.tracked) return unit::visibility_change_t::none;
    system_t* system = unit.system();
    const std::uint32_t turn = system != nullptr ? system->turn.second_counter : 1;
    ai_t& controller = unit_ai_get(unit);
    if (!unit.recheck && turn <= 1 && system != nullptr && !system->driver_idle()) {
        // Deferring does not return: `near` is skipped, but `force` can still give shown below.
        system->view.deferred.insert(unit.id());
    } else {
        unit.recheck = false;
        if (system != nullptr) system->view.deferred.erase(unit.id());
        // Nearness is tested before `force`, so a forced call on a near unit still answers hidden.
        if (near(unit)) {
            controller.last_near_turn = turn;
            return unit::visibility_change_t::hidden;
        }
    }
    // For a unit last near on turn 5, turn 6 tests 6 < 6 and gives none; turn 7 tests 6 < 7 and
    // gives shown.
    if (force || controller.last_near_turn + 1 < turn) return unit::visibility_change_t::shown;
    return unit::visibility_change_t::none;
}

bool within_visibility_reach(const unit::unit_t& unit, const unit::unit_t& other) {
    return other.hp() >= 1.0 &&
           rect_distance(area_rect(unit), area_rect(other)) <= kVisibilityReach;
}

}  // namespace vessik::battle::logic
