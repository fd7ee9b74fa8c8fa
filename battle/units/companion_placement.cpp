// Companion entry, cell search, creation and registration.
#include "battle/units/companion_placement.h"

#include <limits>

#include "battle/units/companion_line.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_view.h"
#include "battle/units/valet_order.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle {

// Brings a companion onto the floor next to the active player. companion_entry decides whether it
// may enter and hands over leader and record; place_companion then picks a cell, builds the unit,
// registers it and queues its screen commands. Every failure returns before the unit is built, so
// a refused companion leaves no registration behind. The registrations come before the actor and
// the commands, which refer to the unit by its id.
companion_entry_t companion_entry(system_t& system, std::int32_t companion_id) {
    if (is_unit_alive(system, companion_id, false)) return {};
    auto leader = active_player(system);
    if (!leader) return {};
    info::unitinf_t record = info::find_unitinf(companion_id);
    if (!record) return {};
    return {std::move(leader), record};
}

// Repeats the whole entry check and places nothing; place_companion checks again for itself.
bool can_enter_companion(system_t& system, std::int32_t companion_id) {
    return static_cast<bool>(companion_entry(system, companion_id).record);
}

placed_companion_t place_companion(system_t& system, std::int32_t companion_id,
                                   std::int32_t entry_value, bool keep_facing,
                                   const std::shared_ptr<const void>* visibility_source,
                                   const stratum::point_t* centre,
                                   const std::shared_ptr<const void>* hold,
                                   const stratum::point_t* fixed, bool group, bool keep_hp) {
    const companion_entry_t entry = companion_entry(system, companion_id);
    if (!entry.record) return {};
    const unit::unit_t& leader = *entry.leader;
    const std::int32_t f = leader.direction();
    // Two eighths clockwise: facing 6 gives (6 + 2) % 8 = 0. A facing outside 0 to 7 becomes -1,
    // for which the spiral has no cells, so then only a fixed cell can succeed.
    const std::int32_t direction = keep_facing ? f : f >= 0 && f <= 7 ? (f + 2) % 8 : -1;
    const stratum::point_t leader_cell{leader.area().x0, leader.area().y0};
    const stratum::point_t from = centre != nullptr ? *centre : leader_cell;

    const info::unitinf_t& record = entry.record;
    // Nearness is measured to the leader's cell even when another centre is given. With the leader
    // at (5, 5) and the centre at (7, 5), a free (6, 5) at distance 1 beats the centre at distance
    // 2.
    const found_cell_t found = find_companion_cell(
        from, direction,
        [&](stratum::point_t c) {
            return can_place(system, c, record.id(), record.size(), record.kind(), false, 0);
        },
        &leader_cell);
    stratum::point_t cell = found.cell;
    // A fixed cell is used as given, without can_place, and even when the search found nothing.
    if (fixed != nullptr && fixed->x != stratum::grid_none) {
        cell = *fixed;
    } else if (!found.found) {
        return {};
    }

    // One more than the number of the last entry in key order: 0 for an empty map, 5 after a last
    // number of 4. It has to be read before the new companion joins the order.
    listener_key_t key{0, group};
    if (!system.listeners.entries.empty())
        key.number = system.listeners.entries.rbegin()->first.number + 1;

    // The unit takes the leader's facing f; the turned direction only steers the search.
    const unit::unit_args_t args = unit::unit_t::args_new(&system, system.serial_counter, record,
                                                          {cell.x, cell.y}, f, system.seed, 0x0002);
    auto valet =
        std::make_shared<unit::valet_unit_t>(args, unit::valet_extension_t{key, entry_value});
    if (!keep_hp) valet->set_hp_value(std::numeric_limits<double>::max());
    if (data::timed_passives_t* own = valet->conditions_mutable())
        data::erase_flagged_passives(*own);

    add_valet_to_order(order_maps(system), valet);
    system.units[valet->id()] = valet;
    // Goes with the insertion into system.units just above; keep the two together.
    ++system.unit_map_changes;
    valet->enlist();

    driver::node_ptr chain = create_actor(system, *valet);
    Interface::interface_t& ui = system.ui();
    using Interface::command_kind_t;
    using Interface::role_t;
    // Both a null pointer and an empty shared pointer mean no panel. The wait and the panel branch
    // off the actor's chain without updating it, so the returned node does not wait for the hold.
    if (hold != nullptr && *hold) {
        driver::node_ptr wait =
            ui.push(role_t::command, Interface::wait_watch_command(*hold), chain);
        Interface::command_t cockpit =
            Interface::actor_command(command_kind_t::valet_cockpit, valet->id());
        // Level, order key and HP are read now, not when the hold expires.
        cockpit.ints = {record.id(), valet->stored_status().level,
                        static_cast<std::int32_t>(valet->order_key.number),
                        valet->order_key.group ? 1 : 0};
        cockpit.reals = {valet->hp(), valet->max_hp()};
        cockpit.data = valet;
        ui.push(role_t::command, std::move(cockpit), wait);
    }
    // Hide follows the actor's creation and show follows hide, both watching the same source.
    // chain moves on to the show node, so whatever the caller appends comes after the actor is
    // shown.
    if (visibility_source != nullptr && *visibility_source) {
        Interface::command_t hide =
            Interface::actor_command(command_kind_t::hide_actors, valet->id());
        hide.ints = {1, 0, 0, 0, -1};
        hide.watch = *visibility_source;
        driver::node_ptr hidden = ui.push(role_t::command, std::move(hide), chain);
        Interface::command_t show =
            Interface::actor_command(command_kind_t::show_actors, valet->id());
        show.ints = {1, 0, 1, 0, -2};
        show.watch = *visibility_source;
        chain = ui.push(role_t::command, std::move(show), hidden);
    }
    return {std::move(valet), std::move(chain)};
}

}  // namespace vessik::battle
