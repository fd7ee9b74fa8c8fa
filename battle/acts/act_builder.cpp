/*
 * Turns battle orders into nodes of the interface's two driver containers, so that commands wait
 * for the earlier work of the actors they concern. One builder serves a whole order list and
 * carries the state between orders: the last kind of work, the last node of each unit, and any
 * focus or warp still to be released. Unit moves and actions enter through busy_unit and
 * begin_action, toppable orders through their own play. What is still pending when the builder is
 * destroyed is flushed behind everything in the main container.
 */
#include "battle/acts/act_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "battle/acts/act_helpers.h"
#include "interface/actions/actor_commands.h"

namespace vessik::battle::act {

namespace {

// A unit that moved pauses this long before its next action starts.
constexpr double kMoveThenActPause = 0.25;

// The second container as the place an order's commands start at once.
std::shared_ptr<driver::has_push_t> container_place(driver::container_t& container) {
    // The empty owner makes this a non-owning pointer that still tests as non-null. The container
    // must outlive it.
    return {std::shared_ptr<void>{}, &container};
}

std::vector<gameid::UNIT_ID> nonzero(const std::vector<gameid::UNIT_ID>& units) {
    std::vector<gameid::UNIT_ID> ids;
    for (const gameid::UNIT_ID id : units)
        if (id != 0) ids.push_back(id);
    return ids;
}

}  // namespace

void timing_pair_t::advance(double delay) {
    Interface::suborder_timing_step(first, second, delay, *first.ui);
}

driver::node_ptr push_after_actors(driver::container_t& container,
                                   std::vector<gameid::UNIT_ID> ids) {
    // Zero means no unit and is dropped; sorting puts duplicates side by side for unique, so {7,
    // 0, 3, 7} becomes {3, 7}.
    ids.erase(std::remove(ids.begin(), ids.end(), 0u), ids.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return container.push_after_if(make_empty_stopper(), Interface::is_actors_t(std::move(ids)));
}

act_builder_t::act_builder_t(Interface::interface_t& ui) : ui(&ui) {}

act_builder_t::~act_builder_t() {
    // These flushes keep a focus or a warp token from being lost when no later order released it.
    if (focus_pending) flush_focus(ui->driver_a().push_after_all(make_empty_stopper()));
    if (warp_token) flush_warps(ui->driver_a().push_after_all(make_empty_stopper()));
}

act_builder_t::note_t act_builder_t::note_kind(std::int32_t kind, gameid::UNIT_ID id,
                                               std::int32_t key) {
    note_t note;
    // Both results are read before the state below is overwritten. Two kind 1 notes in a row give
    // prev 0, so different units need not wait for each other, while a change of kind, or kind 2,
    // gives the previous id.
    note.seen = kind == 1 && busy_ids.contains(id);
    note.prev = last_kind == kind && kind != 2 ? 0 : last_id;
    last_id = id;
    last_kind = kind;
    last_key = key;
    // Clearing this ends any continuation, so begin_action has to read last_after before it calls
    // here.
    last_after.reset();
    if (kind == 1)
        busy_ids.insert(id);
    else
        busy_ids.clear();
    return note;
}

driver::node_ptr act_builder_t::busy_unit(gameid::UNIT_ID unit) {
    mode = 1;
    const note_t note = note_kind(1, unit, 0);
    driver::node_ptr after;
    // A unit already noted since the last action has its earlier work in the main container, so it
    // queues there directly. main_wait forces the same path once.
    if (note.seen || main_wait != 0) {
        main_wait = 0;
        after = push_after_actors(ui->driver_a(), {unit, note.prev});
    } else {
        // The unit's work in the second container ends first; its commands
        // then run in the main one.
        const driver::node_ptr w = push_after_actors(ui->driver_b(), {unit, note.prev});
        after = ui->driver_a().push(ui->wait_watch(w));
    }
    return finish_busy(std::move(after), unit, false, false);
}

driver::node_ptr act_builder_t::begin_action(gameid::UNIT_ID user,
                                             const std::vector<subject_t>& subjects,
                                             std::int32_t key, bool user_only) {
    const std::int32_t old_mode = std::exchange(mode, 2);
    driver::node_ptr after;
    // A continuation needs the same nonzero key, an action as the last note, and a node that is
    // still alive, since last_after is weak. It then hangs on that node instead of waiting for the
    // actors again.
    if (key != 0 && key == last_key && last_kind == 2) after = last_after.lock();
    const bool continued = after != nullptr;
    const gameid::UNIT_ID prev = note_kind(2, user, key).prev;
    if (!continued) {
        if (user_only) {
            after = ui->push_after_actor_secondary(make_empty_stopper(), user);
        } else {
            // The wait covers the user, the subjects and the previously noted unit; zeros and
            // repeats are removed by push_after_actors.
            std::vector<gameid::UNIT_ID> ids{user, prev};
            for (const subject_t& subject : subjects) ids.push_back(subject.id);
            if (main_wait != 0) {
                after = push_after_actors(ui->driver_a(), std::move(ids));
            } else {
                const driver::node_ptr w = push_after_actors(ui->driver_b(), std::move(ids));
                after = ui->driver_a().push(ui->wait_watch(w));
            }
        }
    }
    // old_mode is 1 when busy_unit was the last to set the mode. The pause goes in before
    // last_after is stored, so a continuation also follows it.
    if (old_mode == 1) after = after->push(ui->wait_time(kMoveThenActPause));
    main_wait = 0;
    last_after = after;
    return finish_busy(std::move(after), user, continued, user_only);
}

driver::node_ptr act_builder_t::finish_busy(driver::node_ptr after, gameid::UNIT_ID unit,
                                            bool continued, bool second) {
    // A continued action skips this, because the pending node was already considered when its
    // first part began. A secondary use takes pending_b when there is one and pending_a otherwise.
    if (!continued) {
        const driver::node_ptr& pending = second && pending_b ? pending_b : pending_a;
        if (pending) {
            const driver::node_ptr hung = after->push(pending);
            after = hung->push(make_stopper(after));
        }
    }
    // Toppable orders that chain by unit look up this node to start behind the unit's latest work.
    last_by_unit[unit] = after;
    return after;
}

bool act_builder_t::flush_focus(const driver::node_ptr& after) {
    if (!focus_pending) return false;
    // Cleared at once, so the destructor does not queue the same focus again. The look hangs on
    // the stop command's node and thus comes after it.
    focus_pending = false;
    const driver::node_ptr released =
        ui->push(Interface::role_t::command,
                 Interface::actor_command(Interface::command_kind_t::camera_stop, 0), after);
    const stratum::float_point_t centre = stratum::grid_rect_center(focus_area);
    const gpu::Vector3 at = stratum::grid_point_to_world_at(centre, 0.0f);
    Interface::command_t look =
        Interface::actor_command(Interface::command_kind_t::look_at, focus_unit);
    // No height offset: the look keeps the point's own height.
    look.reals = {at.x, std::numeric_limits<double>::quiet_NaN(), at.z};
    ui->push(Interface::role_t::command, std::move(look), released);
    return true;
}

void act_builder_t::push_warp(const driver::node_ptr& after, gameid::UNIT_ID unit,
                              const std::shared_ptr<Interface::warp_t>& warp) {
    // Earlier warps are released first, even when `warp` is null; such a call serves purely as a
    // flush.
    flush_warps(after);
    if (!warp) return;
    if (!warp_token) warp_token = make_token();
    after->push(ui->warp(unit, warp, warp_token));
    warped = true;
}

bool act_builder_t::flush_warps(const driver::node_ptr& after) {
    if (!warp_token) return false;
    // The builder's reference moves into the callback, so it is let go when the callback runs in
    // sequence, not when this function returns.
    after->push(ui->callback([token = std::move(warp_token)]() mutable { token.reset(); }));
    warp_token.reset();
    return true;
}

void play_orders(Interface::interface_t& ui, const act_list_t& orders) {
    // The builder is shared by the whole list, and its destructor flushes what remains after the
    // last order.
    act_builder_t builder(ui);
    for (const std::shared_ptr<order_t>& order : orders)
        if (order) order->play(builder);
}

// The order runner shared by every toppable order.
void toppable_t::play(act_builder_t& b) {
    if (!is_playable()) return;
    Interface::interface_t& ui = *b.ui;
    std::shared_ptr<driver::has_push_t> after;
    const bool has_units = unit != 0 || !units.empty();
    bool chained = false;
    if (has_units && chain_by_unit) {
        chained = true;
        // An order with only `units` looks up key 0, which never holds a node.
        after = b.last_by_unit[unit];
    }
    if (!after) {
        // A lone unit is merged into the list so that the branches below handle either one unit or
        // one list.
        if (unit != 0 && !units.empty()) {
            units.push_back(unit);
            unit = 0;
        }
        if (wait_for_actors && has_units) {
            // The commands start once everything queued for the units' actors
            // ran: a watch in the second container waits for a token that a
            // callback behind those actors' chains lets go.
            auto token = make_token();
            after = ui.driver_b().push(ui.wait_watch(token));
            driver::node_ptr release = ui.callback([token]() mutable { token.reset(); });
            token.reset();
            // The lane chooses where the release callback queues, and so which work is waited for;
            // the watch itself stays in the second container.
            driver::container_t& lane_container = lane == 2 ? ui.driver_a() : ui.driver_b();
            if (units.empty())
                lane_container.push_after_if(std::move(release), Interface::is_actor_t(unit));
            else
                lane_container.push_after_if(std::move(release),
                                             Interface::is_actors_t(nonzero(units)));
        } else if (unit != 0) {
            after = push_after_actors(ui.driver_a(), {unit});
        } else if (!units.empty()) {
            after = push_after_actors(ui.driver_a(), units);
        } else if (wait_for_actors) {
            // With no units to wait for, the commands start directly in the second container,
            // whereas the last branch waits for everything in the main one.
            after = container_place(ui.driver_b());
        } else {
            after = ui.driver_a().push_after_all(make_empty_stopper());
        }
    }
    // The builder is reachable through this member during body alone; it must not be used
    // afterwards.
    builder = &b;
    const driver::node_ptr last = body(ui, after);
    builder = nullptr;
    // If body returns no node, the old entries stay. Otherwise the unit and each listed unit get
    // the new node, so their next chained orders follow this one.
    if (chained && last) {
        if (unit != 0) b.last_by_unit[unit] = last;
        for (const gameid::UNIT_ID id : units) b.last_by_unit[id] = last;
    }
    pending = false;
}

}  // namespace vessik::battle::act
