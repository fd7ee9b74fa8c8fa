// The player's view update: the scan core with its scope, the roster's
// visibility updates, and the orders and sub-orders of a scan.
#include "battle/view/logic_view_entries.h"

#include <bit>
#include <tuple>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/view/roster_visibility.h"
#include "battle/view/target_scans.h"
#include "battle/view/visibility_emission.h"

namespace vessik::battle::logic {

namespace {

constexpr std::int32_t kBlindMode = 1;
constexpr std::int32_t kSightedMode = 2;

std::int32_t marker_mode(const unit::sight_t& sight) {
    return sight.blind ? kBlindMode : kSightedMode;
}

// -1 covers a missing system or layout as well as what room_of itself answers, and scan_view then
// takes the sight-radius path.
std::int32_t room_at(const system_t* system, stratum::grid_no cell) {
    const stratum::implement_t* layout =
        system != nullptr ? system->floor_holder().layout() : nullptr;
    return layout != nullptr ? layout->room_of(cell) : -1;
}

std::pair<std::int32_t, std::int32_t> factor_bits(const unit::unit_t& unit) {
    const auto [a, b] = unit.actor_factors();
    // Copies the bit patterns, not the numbers: a float 1.0 becomes 0x3F800000, where a plain
    // conversion would give 1 and lose fractions.
    return {std::bit_cast<std::int32_t>(a), std::bit_cast<std::int32_t>(b)};
}

// Passes two opposite flags, so an order is marked one way or the other and never both.
void set_instant_flags(act::toppable_t& order, bool instant) {
    set_order_flags(order, instant, !instant);
}

std::shared_ptr<act::hides_t> make_hides(scoped_t& record, gameid::UNIT_ID subject) {
    auto hides = std::make_shared<act::hides_t>();
    hides->unit = subject;
    // Bound by non-const reference so that each token can be moved out; the order's entry takes
    // the fields in reverse, token first and id last.
    for (auto& [id, value, token] : record.leaving)
        hides->entries.push_back({std::move(token), value, id});
    record.leaving.clear();
    return hides;
}

// Steps 4 to 6 of a scan's orders: the marked set against the one last sent.
void emit_markers(act::act_list_t& acts, scoped_t& record, gameid::UNIT_ID subject, bool instant,
                  bool refresh) {
    // Only a non-empty set is compared: with {3, 5} shown, {3, 5} sends nothing unless refreshed
    // or touched, while {3} is sent. An empty set clears the memory, so the next non-empty one
    // counts as different.
    if (record.shared != nullptr) {
        if (record.markers.empty())
            record.shared->shown_ids.clear();
        else if (refresh || record.markers != record.shared->shown_ids)
            record.markers_dirty = true;
    }
    if (record.markers_dirty) {
        // Reset along with the moved markers, so using the record again does not send a second,
        // empty order.
        record.markers_dirty = false;
        auto marker = std::make_shared<act::marker_t>();
        marker->unit = subject;
        marker->marked = std::move(record.markers);
        set_instant_flags(*marker, instant);
        acts.push_back(std::move(marker));
    }
    record.markers.clear();
}

}  // namespace

void update_view(act::act_list_t& acts, unit::player_unit_t& player, stratum::grid_no new_cell,
                 stratum::grid_no old_cell, bool instant, bool refresh) {
    // Read once, so the move bookkeeping and the scan work from the same radius and blindness even
    // if the steps between drop the unit's caches.
    const unit::sight_t sight = player.sight_radius();
    view_order_sink_t sink(acts, instant);
    // The sink and the roster update append to the same list, so the call order here is also the
    // order of the acts: bookkeeping, roster, scan.
    note_player_move(player, new_cell, old_cell, sight, sink);
    update_roster_visibility(acts, player);
    scan_view(player, new_cell, sight, refresh, sink);
}

void update_view_batched(act::action_t& action, unit::player_unit_t& player,
                         stratum::grid_no new_cell, stratum::grid_no old_cell) {
    // A call with equal cells still updates the view but is not counted as a move.
    if (new_cell != old_cell && player.system() != nullptr) mark_player_moved(*player.system());
    const unit::sight_t sight = player.sight_radius();
    view_suborder_sink_t sink(action, /*instant=*/false);
    note_player_move(player, new_cell, old_cell, sight, sink);
    update_roster_visibility_so(action);
    // The sink is not instant, so the refresh is what makes a lit room get scanned even when no
    // scope was held.
    scan_view(player, new_cell, sight, /*refresh=*/true, sink);
}

void scan_view(unit::player_unit_t& player, stratum::grid_no cell, const unit::sight_t& sight,
               bool refresh, view_sink_i& sink) {
    system_t* system = player.system();
    const std::int32_t room = room_at(system, cell);
    pc_t& controller = unit_pc_get(player);
    scoped_t record;
    // Points into the player's controller, so the emitters' changes to the blind mode and shown
    // ids last beyond this record.
    record.shared = &controller.markers;
    // Moves ownership into the discards, so this reference is released with the discard order and
    // not in the middle of the scan.
    const auto retire_scope = [&] {
        record.discards.push_back(std::move(controller.view_scope));
        controller.view_scope.reset();
    };
    // The scope stores the radius it was made with. If sight goes from 2 to 3 outside a lit room,
    // the old scope is retired here and one holding 3 is made below.
    if (controller.view_scope && *controller.view_scope != static_cast<std::uint32_t>(sight.radius))
        retire_scope();
    if (!sight.blind && room != -1) {
        // A plain step inside a lit room, with no scope held and no refresh, needs no new scan.
        bool scan = sink.instant() || refresh;
        // A held scope means the player was in the dark or blind until now, so the whole room must
        // be scanned whatever the caller asked.
        if (controller.view_scope) {
            retire_scope();
            scan = true;
        }
        if (scan && system != nullptr)
            scan_targets_in(record, *system, player, sight.radius, controller.pending_visible,
                            room);
    } else {
        // A scope of the same radius is kept from step to step; only a new one is announced, ahead
        // of the orders the scan produces.
        if (!controller.view_scope) {
            controller.view_scope =
                std::make_shared<std::uint32_t>(static_cast<std::uint32_t>(sight.radius));
            sink.new_scope(player, controller.view_scope);
        }
        if (system != nullptr) scan_all_targets(record, *system, player, sight.radius);
    }
    // Reached without a scan too. Such a record has no markers and is not dirty, so it clears the
    // remembered ids and sends no marker order, though a changed mode is still sent.
    sink.scanned(record, player, marker_mode(sight), refresh);
}

void emit_view_acts(act::act_list_t& acts, scoped_t& record, const unit::unit_t& player,
                    bool instant, std::int32_t mode, bool refresh) {
    if (!record.leaving.empty()) {
        auto hides = make_hides(record, player.id());
        hides->fade_opt_a = instant;
        set_instant_flags(*hides, instant);
        acts.push_back(std::move(hides));
    }
    if (!record.discards.empty()) {
        auto discard = std::make_shared<act::discard_t>();
        discard->unit = player.id();
        discard->objects = std::move(record.discards);
        record.discards.clear();
        // The flags are fixed here, unlike those of the other orders of this function, which
        // follow `instant`.
        set_order_flags(*discard, true, false);
        acts.push_back(std::move(discard));
    }
    // The mode is remembered before the order is built, so repeated scans in the same state send
    // the blind marker once.
    if (record.shared != nullptr && record.shared->blind != mode) {
        record.shared->blind = mode;
        if (mode != 0) {
            auto blind = std::make_shared<act::marker_blind_t>();
            blind->unit = player.id();
            blind->blind = mode == kBlindMode;
            set_instant_flags(*blind, instant);
            acts.push_back(std::move(blind));
        }
    }
    emit_markers(acts, record, player.id(), instant, refresh);
}

void emit_unit_view_acts(act::act_list_t& acts, scoped_t& record, const unit::unit_t& unit,
                         bool instant) {
    if (!record.leaving.empty()) {
        auto hides = make_hides(record, unit.id());
        hides->fade_opt_a = instant;
        // The first flag stays false even when instant, where the player's own hides in
        // emit_view_acts set it.
        set_order_flags(*hides, false, !instant);
        acts.push_back(std::move(hides));
    }
    if (!record.discards.empty()) {
        auto discard = std::make_shared<act::discard_t>();
        discard->unit = unit.id();
        discard->objects = std::move(record.discards);
        record.discards.clear();
        set_instant_flags(*discard, instant);
        acts.push_back(std::move(discard));
    }
    // No order goes with this reset. It makes the next full scan, whose mode is 1 or 2, find a
    // difference and send the blind marker again.
    if (record.shared != nullptr) record.shared->blind = 0;
    emit_markers(acts, record, unit.id(), instant, /*refresh=*/false);
}

void view_order_sink_t::floor_under(const unit::unit_t& unit, bool on) {
    auto aura = std::make_shared<act::change_aura_t>();
    aura->unit = unit.id();
    aura->target = unit.id();
    aura->aura_kind = kFloorUnderAura;
    // tie assigns both halves of the pair straight to the order's fields, first to aura_a and
    // second to aura_b.
    std::tie(aura->aura_a, aura->aura_b) = factor_bits(unit);
    aura->set_values = on;
    set_order_flags(*aura, false, !instant_);
    acts_.push_back(std::move(aura));
}

void view_order_sink_t::new_scope(const unit::unit_t& player,
                                  const std::shared_ptr<std::uint32_t>& scope) {
    auto order = std::make_shared<act::scope_t>();
    // The cast reaches the base order's `unit`, which the scope order's own `unit` hides. The two
    // differ on purpose: the base one is 0 unless instant, the other names the player in both
    // cases.
    static_cast<act::toppable_t&>(*order).unit = instant_ ? player.id() : 0;
    order->unit = player.id();
    order->watched = scope;
    order->on = instant_;
    set_order_flags(*order, false, !instant_);
    acts_.push_back(std::move(order));
}

void view_order_sink_t::scanned(scoped_t& record, const unit::unit_t& player, std::int32_t mode,
                                bool refresh) {
    emit_view_acts(acts_, record, player, instant_, mode, refresh);
}

void view_order_sink_t::appraised(scoped_t& record, const unit::unit_t& unit) {
    emit_unit_view_acts(acts_, record, unit, instant_);
}

// Unlike the order form it sets no target and no order flags, and takes its place by position
// among the action's sub-orders.
void view_suborder_sink_t::floor_under(const unit::unit_t& unit, bool on) {
    auto aura = std::make_unique<act::change_aura_so>();
    aura->unit = unit.id();
    aura->aura_kind = kFloorUnderAura;
    std::tie(aura->aura_a, aura->aura_b) = factor_bits(unit);
    aura->set_values = on;
    action_.suborders.push_back(std::move(aura));
}

void view_suborder_sink_t::new_scope(const unit::unit_t& player,
                                     const std::shared_ptr<std::uint32_t>& scope) {
    auto order = std::make_unique<act::scope_so>();
    order->unit = player.id();
    order->watched = scope;
    // update_view_batched builds its sink with instant false, so scopes made on that path start
    // with `on` false.
    order->on = instant_;
    action_.suborders.push_back(std::move(order));
}

void view_suborder_sink_t::scanned(scoped_t& record, const unit::unit_t& /*player*/,
                                   std::int32_t mode, bool refresh) {
    // The sink's instant flag serves as the hides' fade option, as emit_view_acts does with its
    // own.
    emit_scope_suborders(action_, record, instant_, mode, refresh);
}

void view_suborder_sink_t::appraised(scoped_t& record, const unit::unit_t& /*unit*/) {
    // Mode 0 resets the remembered blind state without a sub-order, matching what
    // emit_unit_view_acts does for the order form.
    emit_scope_suborders(action_, record, instant_, /*blind=*/0, /*force=*/false);
}

}  // namespace vessik::battle::logic
