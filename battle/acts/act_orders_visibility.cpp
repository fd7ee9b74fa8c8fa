// The bodies of the orders that show, hide, create and remove actors and
// release presentation objects.
#include <cmath>
#include <exception>
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/fade_opacity.h"
#include "battle/acts/order_attach.h"
#include "battle/acts/scope_commands.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "battle/units/unit_view.h"
#include "core/log.h"

namespace vessik::battle::act {
namespace {

// The rank of the requests that removals and leaving units make: they
// govern over every pending show.
constexpr std::int32_t kRemovalRank = -1;
// The drop-in: the height the actor starts at (world units), the speed
// its fall runs at, and the btSingly presentation at its cell.
constexpr float kDropHeight = 10.0f;
constexpr double kDropSpeed = 1.0;
constexpr std::int32_t kDropSingly = 41;

}  // namespace

driver::node_ptr scope_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach(after, scope_command(ui, unit, watched, on));
    return same_place(after);
}

driver::node_ptr show_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach_show(ui, after, unit, watched, fade_opt_a, fade_opt_b, fade_arg);
    return same_place(after);
}

driver::node_ptr hide_t::body(Interface::interface_t& ui, const body_after_t& after) {
    attach_hide(ui, after, unit, watched, fade_opt_a, fade_opt_b, fade_arg, fade_opacity(opacity));
    return same_place(after);
}

driver::node_ptr hides_t::body(Interface::interface_t& ui, const body_after_t& after) {
    for (const hide_entry& entry : entries) {
        if (entry.watched.expired()) continue;
        attach_hide(ui, after, entry.unit, entry.watched, fade_opt_a, false, kRemovalRank,
                    fade_opacity(entry.opacity));
    }
    return same_place(after);
}

driver::node_ptr discard_t::body(Interface::interface_t& ui, const body_after_t& after) {
    // The copy keeps the objects alive until the chain reaches the callback.
    return attach(after, ui.callback([held = objects]() mutable { held.clear(); }));
}

driver::node_ptr waited_discard_t::body(Interface::interface_t& ui, const body_after_t& after) {
    return discard_t::body(ui, delayed(ui, after, delay));
}

void base_add_unit_actor_t::with_unit_placed(
    const std::function<void(unit::unit_t&)>& present) const {
    const auto live = unit.lock();
    if (!live) return;
    const unit::area_t saved_area = live->area();
    const std::int32_t saved_direction = live->direction();
    const std::int32_t size = live->size();
    live->place({cell_x, cell_y, cell_x + size, cell_y + size}, facing);
    try {
        present(*live);
    } catch (const std::exception& error) {
        log_printf("Actor of unit %08X not made: %s", static_cast<unsigned>(live->id()),
                   error.what());
    } catch (...) {
        log_printf("Actor of unit %08X not made: unknown error", static_cast<unsigned>(live->id()));
    }
    // The actor is made as the unit stood; the unit itself stays where it is.
    live->place(saved_area, saved_direction);
}

void add_unit_actor_t::present(Interface::interface_t& ui, const body_after_t& after,
                               unit::unit_t& placed) const {
    system_t* system = current_system();
    if (system == nullptr) return;
    const driver::node_ptr chain = make_unit_actor(*system, place_node(ui, after), placed,
                                                   kPresentationView, Interface::role_t::command);
    if (mode != 1) return;
    const unit::area_t& area = placed.area();
    const rect_t cell{area.x0, area.y0, area.x1, area.y1};
    chain->push(ui.set_actor_height(placed.id(), kDropHeight))
        ->push(ui.subside(placed.id(), kDropSpeed))
        ->push(ui.singly(kDropSingly, cell, placed.id(), cell));
}

driver::node_ptr add_unit_actor_t::body(Interface::interface_t& ui, const body_after_t& after) {
    with_unit_placed([&](unit::unit_t& placed) { present(ui, after, placed); });
    return same_place(after);
}

driver::node_ptr del_unit_actor_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const Interface::command_t erase =
        Interface::actor_command(Interface::command_kind_t::erase_actor, target);
    if (!(time > 0.0)) {
        attach(ui, after, erase);
        return same_place(after);
    }
    // Faded out and held hidden while the token lives; the token goes only
    // once the actor is erased.
    auto token = make_token();
    const driver::node_ptr fade =
        attach_hide(ui, after, target, token, false, false, kRemovalRank, /*opacity=*/0.0);
    const driver::node_ptr erased = attach(ui, attach_wait(ui, fade, time), erase);
    attach_release(ui, erased, std::move(token));
    return same_place(after);
}

driver::node_ptr on_enemy_t::body(Interface::interface_t& ui, const body_after_t& after) {
    if (builder == nullptr || !builder->warped || !builder->pending_a) return same_place(after);
    // The held stopper starts a chain of its own now; this order's chain
    // waits for it through a stopper of its own, so that no node is linked
    // into two chains.
    driver::node_ptr pending = std::exchange(builder->pending_a, nullptr);
    ui.driver_a().push(pending);
    const driver::node_ptr reached = attach(after, make_stopper(pending));
    builder->pending_a = make_stopper(reached);
    return reached;
}

void turnend_t::play(act_builder_t& /*builder*/) {
    if (reset_step_rhythm) g_lead_step = 0;
}

}  // namespace vessik::battle::act
