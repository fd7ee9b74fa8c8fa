// The HUD set-up of a floor's first player.
#include "battle/system/player_hud.h"

#include <algorithm>

#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

Interface::command_t hud_command(command_kind_t kind) {
    Interface::command_t command;
    command.kind = kind;
    return command;
}

}  // namespace

// Fills the cockpit directly, then queues the commands that build on it. The first chain runs from
// the reveal flags to the actor switch, the second, only after an MP gain, through wait, gauge,
// mark and sound.
void show_player_hud(system_t& system, const std::shared_ptr<unit::player_unit_t>& player) {
    Interface::interface_t& ui = system.ui();
    if (player) {
        const unit::player_maxima_t maxima = unit::player_maxima(*player);
        const unit::player_maxima_t current = unit::player_values_within(*player, maxima);
        const std::int32_t mp = current.mp;
        const std::int32_t max_mp = maxima.mp;
        // Reads and clears the flag in one step, so the gain is played once and not again on the
        // next floor.
        const bool gained = std::exchange(system.mp_regenerated, false);

        Interface::hud_values_t cockpit;
        cockpit.record_id = player->current_record().id();
        cockpit.level = data::pc_section().level;
        cockpit.hp = current.max_hp;  // the HP within its maximum
        // After a gain to 13 MP the cockpit starts at 12; the gauge command below then raises it
        // to 13, and the mark is given 12, the point just filled.
        cockpit.mp = gained ? mp - 1 : mp;
        cockpit.tp = current.tp;
        cockpit.dp = static_cast<std::int32_t>(current.dp);
        cockpit.max_hp = maxima.max_hp;
        cockpit.max_mp = max_mp;
        cockpit.max_tp = maxima.tp;
        cockpit.max_dp = static_cast<std::int32_t>(maxima.dp);
        // Only the low 16 bits are the floor number, so a word of 0x00030012 shows floor 18; the
        // bits above carry other floor data.
        cockpit.floor = static_cast<std::int32_t>(system.floor_desc.word & 0xFFFFu);
        cockpit.record_id_again = cockpit.record_id;
        ui.fill_cockpit(cockpit);

        Interface::command_t reveal = hud_command(command_kind_t::reveal_flags);
        reveal.ints = {static_cast<std::int32_t>(system.floor_state.words[0])};
        const driver::node_ptr revealed = ui.push(role_t::setup, std::move(reveal));
        Interface::command_t actors = hud_command(command_kind_t::actor_switch);
        // The switch hangs after the reveal flags, so the actors are handled once those are in
        // place.
        actors.flag = (data::dungeon_instance().get().floor_value & kRevealsMap) != 0;
        ui.push(role_t::setup, std::move(actors), revealed);

        if (gained) {
            // Each command hangs after the node of the one before, which keeps the gain in
            // sequence behind the short wait.
            driver::node_ptr node = ui.push(role_t::command, Interface::wait_command(0.25));
            Interface::command_t gauge = hud_command(command_kind_t::show_mp);
            gauge.ints = {mp, max_mp};
            node = ui.push(role_t::command, std::move(gauge), node);
            Interface::command_t mark = hud_command(command_kind_t::mp_gain_mark);
            mark.ints = {mp - 1};
            node = ui.push(role_t::command, std::move(mark), node);
            Interface::command_t sound = hud_command(command_kind_t::sound);
            sound.text = "sc299";
            sound.reals = {1.0};
            ui.push(role_t::command, std::move(sound), node);
        }
    }
    // Outside the test for a player, so a party without one still gets its gauges.
    show_party_gauges(system, role_t::setup);
}

// With an active player the DP gauge is pushed and the finishing command waits for it. With
// companions only, dp_gauge stays empty and the finishing command has no predecessor; with
// neither, nothing is pushed.
void show_party_gauges(system_t& system, role_t role) {
    Interface::interface_t& ui = system.ui();
    driver::node_ptr dp_gauge;
    if (active_player(system)) {
        Interface::command_t dp = hud_command(command_kind_t::show_dp);
        dp.ints = {static_cast<std::int32_t>(unit::player_dp_stored())};
        dp.flag = true;
        dp_gauge = ui.push(role, std::move(dp));
    } else if (data::dvalet_section().empty()) {
        return;
    }
    ui.push(role, hud_command(command_kind_t::cockpit_finish), dp_gauge);
}

}  // namespace vessik::battle
