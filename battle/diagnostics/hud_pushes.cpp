// The diagnostic commands' screen pushes.
#include "battle/diagnostics/hud_pushes.h"

#include <algorithm>

#include "battle/acts/hp_gauge_command.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "data/save/data_store.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle::diagnostics {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

// Starts a plain command of one kind; the callers add the numbers. The actor stays 0 for the party
// gauges, which belong to no single unit, while push_unit_display passes the player's id.
Interface::command_t command(command_kind_t kind, std::uint32_t actor = 0) {
    Interface::command_t made;
    made.kind = kind;
    made.actor = actor;
    return made;
}

// The pushes here all end in this call, under the setup role. The returned node can be passed as
// `after` to a later push, which is how callers show two panels one behind the other.
node_ptr push(system_t& system, Interface::command_t made, const node_ptr& after) {
    return system.ui().push(role_t::setup, std::move(made), after);
}

}  // namespace

// HP is limited to the maximum before it is sent, so 120 of 100 goes out as {100, 100, 0}.
node_ptr push_show_hp(system_t& system, double hp, double max_hp, const node_ptr& after) {
    Interface::command_t made = command(command_kind_t::show_hp);
    made.reals = {std::min(hp, max_hp), max_hp, 0.0};
    return push(system, std::move(made), after);
}

// The gauge command gets its values when it is built, so a later change of the unit's HP needs
// another push.
node_ptr push_actor_hp(system_t& system, const unit::unit_t& unit, const node_ptr& after) {
    return push(system,
                act::hp_gauge_command(unit.id(), std::min(unit.hp(), unit.max_hp()), unit.max_hp(),
                                      unit.is_in_danger(), unit.display_name()),
                after);
}

// The order of the two numbers matters: the current MP first, then the maximum.
node_ptr push_show_mp(system_t& system, const node_ptr& after) {
    Interface::command_t made = command(command_kind_t::show_mp);
    made.ints = {unit::player_mp(), unit::player_mp_max()};
    return push(system, std::move(made), after);
}

node_ptr push_show_dp(system_t& system, const node_ptr& after) {
    Interface::command_t made = command(command_kind_t::show_dp);
    // The cast drops the fraction, so a stored DP of 12.7 is shown as 12.
    made.ints = {static_cast<std::int32_t>(unit::player_dp_stored())};
    return push(system, std::move(made), after);
}

node_ptr push_unit_display(system_t& system, std::uint32_t player, const node_ptr& after) {
    Interface::command_t made = command(command_kind_t::unit_display, player);
    made.ints = {unit::player_tp(), unit::player_tp_max(), 0};
    return push(system, std::move(made), after);
}

// The level is copied when the command is pushed, so set the new level first. The cockpit is
// captured by reference and has to be alive when the callback runs.
node_ptr push_pc_level(system_t& system) {
    return push(system,
                Interface::callback_command(
                    [&cockpit = system.ui().implement().cockpit(),
                     level = data::pc_section().level] { cockpit.show_player_number(level); }),
                nullptr);
}

// The id, HP and maximum are copied now, so the callback does not need the unit itself. HP is
// limited to the maximum only when the callback runs.
node_ptr push_valet_hp(system_t& system, const unit::unit_t& valet, const node_ptr& after) {
    return push(
        system,
        Interface::callback_command(
            [&cockpit = system.ui().implement().cockpit(), id = valet.id(), hp = valet.current_hp(),
             max = valet.max_hp()] { cockpit.show_valet_hp(id, std::min(hp, max), max, false); }),
        after);
}

node_ptr push_valet_level(system_t& system, std::uint32_t valet, std::int32_t level) {
    return push(system,
                Interface::callback_command([&cockpit = system.ui().implement().cockpit(), valet,
                                             level] { cockpit.show_valet_value(valet, level); }),
                nullptr);
}

}  // namespace vessik::battle::diagnostics
