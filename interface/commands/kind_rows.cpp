// The kind rows and the argument check of recorded commands.
#include "interface/commands/kind_rows.h"

#include <iterator>

#include "core/log.h"

namespace vessik::Interface {
namespace {

// In the order of command_kind_t, so that a kind is its row's index.
constexpr kind_row_t kRows[] = {
    // kind, name, ints, reals
    {command_kind_t::wait, "wait", 0, 0},
    {command_kind_t::callback, "callback", 0, 0},
    {command_kind_t::caption, "caption", 0, 0},
    {command_kind_t::alert, "alert", 0, 0},
    {command_kind_t::anacoustic, "anacoustic", 0, 0},
    {command_kind_t::nothing, "nothing", 0, 0},
    {command_kind_t::wait_watch, "wait_watch", 0, 0},
    {command_kind_t::add_actor, "add_actor", 0, 0},
    {command_kind_t::erase_actor, "erase_actor", 0, 0},
    {command_kind_t::hide_actors, "hide_actors", 5, 0},
    {command_kind_t::show_actors, "show_actors", 5, 0},
    {command_kind_t::swap_actor, "swap_actor", 1, 2},
    {command_kind_t::modify_actor, "modify_actor", 3, 2},
    {command_kind_t::actor_condition, "actor_condition", 0, 0},
    {command_kind_t::change_aura, "change_aura", 1, 2},
    {command_kind_t::set_actor_part, "set_actor_part", 2, 0},
    {command_kind_t::fade_actor, "fade_actor", 1, 0},
    {command_kind_t::footer, "footer", 0, 0},
    {command_kind_t::hp_gauge, "hp_gauge", 0, 2},
    {command_kind_t::current_actor, "current_actor", 0, 0},
    {command_kind_t::player_image, "player_image", 0, 0},
    {command_kind_t::keep_alive, "keep_alive", 0, 0},
    {command_kind_t::marker, "marker", 0, 0},
    {command_kind_t::hug_restart, "hug_restart", 2, 0},
    {command_kind_t::end_hug, "end_hug", 0, 0},
    {command_kind_t::valet_cockpit, "valet_cockpit", 4, 2},
    {command_kind_t::show_hp, "show_hp", 0, 0},
    {command_kind_t::show_mp, "show_mp", 2, 0},
    {command_kind_t::show_dp, "show_dp", 0, 0},
    {command_kind_t::unit_display, "unit_display", 3, 0},
    {command_kind_t::mp_gain_mark, "mp_gain_mark", 1, 0},
    {command_kind_t::sound, "sound", 0, 1},
    {command_kind_t::reveal_flags, "reveal_flags", 1, 0},
    {command_kind_t::actor_switch, "actor_switch", 0, 0},
    {command_kind_t::cockpit_finish, "cockpit_finish", 0, 0},
    {command_kind_t::preload, "preload", 0, 0},
    {command_kind_t::lift_actor, "lift_actor", 0, 1},
    {command_kind_t::subside, "subside", 0, 0},
    {command_kind_t::follow_source, "follow_source", 0, 0},
    {command_kind_t::pop_any, "pop_any", 1, 2},
    {command_kind_t::pop_any_at, "pop_any_at", 1, 2},
    {command_kind_t::log, "log", 0, 0},
    {command_kind_t::camera_stop, "camera_stop", 0, 0},
    {command_kind_t::look_at, "look_at", 0, 0},
    {command_kind_t::lens, "lens", 0, 0},
    {command_kind_t::field_of_view, "field_of_view", 0, 0},
    {command_kind_t::view, "view", 0, 0},
    {command_kind_t::view_motion, "view_motion", 0, 0},
    {command_kind_t::focus_effect, "focus_effect", 0, 0},
    {command_kind_t::miasma, "miasma", 1, 0},
    {command_kind_t::tracked_actor, "tracked_actor", 0, 0},
    {command_kind_t::begin_hug, "begin_hug", 1, 0},
    {command_kind_t::loss, "loss", 2, 0},
    {command_kind_t::darkness, "darkness", 0, 1},
    {command_kind_t::stw, "stw", 0, 0},
};

constexpr bool rows_in_kind_order() {
    for (std::size_t k = 0; k < std::size(kRows); ++k)
        if (static_cast<std::size_t>(kRows[k].kind) != k) return false;
    return true;
}
static_assert(rows_in_kind_order());
static_assert(std::size(kRows) == static_cast<std::size_t>(command_kind_t::stw) + 1,
              "a row for every kind");

}  // namespace

const kind_row_t& kind_row(command_kind_t kind) {
    return kRows[static_cast<std::size_t>(kind)];
}

bool has_arguments(const command_t& command) {
    const kind_row_t& row = kind_row(command.kind);
    if (command.ints.size() >= row.ints && command.reals.size() >= row.reals) return true;
    log_printf("Interface command %s lacks arguments: %u of %u ints, %u of %u reals", row.name,
               static_cast<unsigned>(command.ints.size()), static_cast<unsigned>(row.ints),
               static_cast<unsigned>(command.reals.size()), static_cast<unsigned>(row.reals));
    return false;
}

}  // namespace vessik::Interface
