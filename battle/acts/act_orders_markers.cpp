// The marker orders between actions and the marker, radar and scope
// sub-orders of a skill action: which units are marked, the marker-blind
// flag, the marker mode with the floor map it opens, markers hidden while an
// object lives, cells marked on the radar and the scope over a unit.
#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/order_attach.h"
#include "battle/acts/scope_commands.h"
#include "interface/commands/implement.h"

namespace vessik::battle::act {
namespace {

using Interface::command_kind_t;

constexpr double kHideMarkerLead = 0.1;

driver::node_ptr attach_marked(Interface::interface_t& ui, const body_place_t& after,
                               const std::set<gameid::UNIT_ID>& units) {
    Interface::command_t marker = Interface::nothing_command();
    marker.kind = command_kind_t::marker;
    marker.ints.assign(units.begin(), units.end());
    return attach(ui, after, std::move(marker));
}

driver::node_ptr attach_marker_mode(Interface::interface_t& ui, const body_place_t& after,
                                    std::int32_t mode) {
    return attach(after, ui.callback([&implement = ui.implement(), mode] {
        implement.highlight = static_cast<std::uint32_t>(mode);
    }));
}

// Every marker refreshed; the floor map opened or closed when bit 0 of the
// marker mode changed (`force` opens it whatever the bit says).
driver::node_ptr attach_refresh(Interface::interface_t& ui, const body_place_t& after, bool force) {
    Interface::command_t refresh = Interface::nothing_command();
    refresh.kind = command_kind_t::actor_switch;
    refresh.flag = force;
    return attach(ui, after, std::move(refresh));
}

// The mode (when asked for), then the refresh after it.
void attach_mode_and_refresh(Interface::interface_t& ui, const body_place_t& after, bool set_mode,
                             std::int32_t mode, bool force) {
    const body_place_t chain = set_mode ? attach_marker_mode(ui, after, mode) : after;
    attach_refresh(ui, chain, force);
}

driver::node_ptr at(timing_pair_t& pair, double delay) {
    return suborder_timing_wait(pair.second, delay);
}

}  // namespace

double just_below(double moment) {
    return std::nextafter(moment, 0.0);
}

driver::node_ptr marker_t::body(Interface::interface_t& ui, const body_after_t& after) {
    return attach_marked(ui, after, marked);
}

driver::node_ptr marker_blind_t::body(Interface::interface_t& ui, const body_after_t& after) {
    return attach(after, ui.marker_blind(blind));
}

driver::node_ptr upd_marker_t::body(Interface::interface_t& ui, const body_after_t& after) {
    const body_place_t chain = set_mode ? attach_marker_mode(ui, after, mode_value) : after;
    return attach_refresh(ui, chain, force);
}

void marker_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    attach_marked(ui, at(pair, early ? times.hit_end : times.after_hit), units);
}

void marker_blind_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    at(pair, times.after_hit)->push(ui.marker_blind(blind));
}

void reset_marker_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr wait = at(pair, times.hit_end);
    const driver::node_ptr chain = set_mode ? attach_marker_mode(ui, wait, mode) : wait;
    chain->push(ui.reset_marker(units));
}

void update_marker_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    const driver::node_ptr anchor = std::isnan(extra)
                                        ? at(pair, times.hit_end)
                                        : attach_wait(ui, at(pair, times.motion_end), extra);
    attach_mode_and_refresh(ui, anchor, set_mode, mode, refresh_flag);
}

void update_detect_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    attach_marker_mode(ui, at(pair, just_below(times.hit_end)), mode);
}

void scope_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    at(pair, times.after_hit)->push(scope_command(ui, unit, watched, on));
}

void touch_ladar_so::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    at(pair, just_below(times.follow))->push(touch_radar_command(ui, cells));
}

void hide_marker_t::play(Interface::interface_t& ui, timing_pair_t& pair, const times_t& times) {
    if (watched.expired()) return;
    const double delay = std::max(0.0, times.hit_end - kHideMarkerLead);
    at(pair, delay)->push(ui.hide_marker(unit, std::exchange(watched, {})));
}

}  // namespace vessik::battle::act
