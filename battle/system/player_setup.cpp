// The party set-up, the player's placement and the character switch.
#include "battle/system/player_setup.h"

#include <algorithm>
#include <limits>
#include <set>

#include "battle/acts/act_builder.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/system/auto_save.h"
#include "battle/system/party_conditions.h"
#include "battle/system/player_hud.h"
#include "battle/system/system.h"
#include "battle/units/companion_placement.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_view.h"
#include "battle/units/valet_unit.h"
#include "battle/view/logic_view_entries.h"
#include "core/log.h"
#include "data/camp_switch.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;

// Puts the party on a floor and swaps its active character. Both set_player and switch_player go
// through place_player, which builds the new unit, enters it in the battle's unit map and queues
// the commands that present it behind the creation of its actor. set_player then adds the active
// companions, and place_party passes the resulting chains on to the condition refresh. The unit
// map and the saved "ivalue" 0 change at once, while the display catches up as the queued commands
// run.
constexpr std::int32_t kHidden = 0x24000011;
constexpr std::int32_t kForm = 0x24000012;
constexpr std::int32_t kShrink = 0x24000035;
constexpr double kSwapSeconds = 1.0 / 6.0;

Interface::command_t actor(command_kind_t kind, std::uint32_t id) {
    return Interface::actor_command(kind, id);
}

// Sorted and free of duplicates, because level_result_lists searches the list by halving and two
// kinds may carry the same id. Empty when the unit has no condition table.
std::vector<std::int32_t> own_condition_ids(const unit::unit_t& unit) {
    std::vector<std::int32_t> ids;
    if (const data::timed_passives_t* table = unit.conditions())
        for (const auto& [kind, entry] : *table) ids.push_back(entry.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<double> centre_of(const unit::unit_t& unit) {
    const unit::area_t& a = unit.area();
    const stratum::float_point_t c = stratum::grid_rect_center({a.x0, a.y0, a.x1, a.y1});
    return {c.x, c.y};
}

}  // namespace

// The ids must arrive sorted, as the lookup is a binary search. For {0x24000011, 0x24000020} the
// result is before = {0x24000020} and after = {0x24000011, 0x24000020, 0x24800001}, so comparing
// the two lists shows both the condition and its mark as new.
level_result_lists_t level_result_lists(const std::vector<std::int32_t>& ids) {
    const auto holds = [&](std::int32_t id) {
        return std::binary_search(ids.begin(), ids.end(), id);
    };
    if (!holds(kHidden) && !holds(kForm) && !holds(kShrink)) return {};
    level_result_lists_t lists;
    lists.after = ids;
    if (holds(kHidden)) lists.after.push_back(0x24800001);
    if (holds(kForm)) lists.after.push_back(0x24800002);
    if (holds(kShrink)) lists.after.push_back(0x24800003);
    // The marks were appended at the end and could already be among the ids, so order and
    // uniqueness are restored here.
    std::sort(lists.after.begin(), lists.after.end());
    lists.after.erase(std::unique(lists.after.begin(), lists.after.end()), lists.after.end());
    for (const std::int32_t id : ids)
        if (id != kHidden && id != kForm && id != kShrink) lists.before.push_back(id);
    return lists;
}

placed_player_t place_player(system_t& system, std::int32_t character, stratum::point_t cell,
                             std::int32_t facing, std::int32_t mode) {
    // Looked up before anything is touched: an unknown character returns with the old unit, the
    // unit map and the saved values as they were.
    const info::unitinf_t record = info::find_unitinf(character);
    if (!record) return {};

    const std::shared_ptr<unit::player_unit_t> previous = active_player(system);
    // With no unit to replace, the largest double stands in, so the minimum taken below leaves the
    // new unit's own HP in force.
    const double h0 = previous ? previous->current_hp() : std::numeric_limits<double>::max();
    const std::uint32_t previous_id = previous ? previous->id() : 0;
    std::shared_ptr<unit::hug_t> previous_hold = previous ? previous->own_hug() : nullptr;

    // The new unit takes over the old one's controllers (markers, view and
    // speed state go on), attachment, general value and hold.
    unit::unit_args_t args = unit::unit_t::args_new(&system, system.serial_counter, record,
                                                    {cell.x, cell.y}, facing, system.seed, 0x0001);
    if (previous) {
        args.controllers = previous->controllers();
        args.attachment = previous->attachment();
        args.general = previous->general();
        args.hug = previous_hold;
    }
    auto player = std::make_shared<unit::player_unit_t>(args);

    // HP does not rise through a switch: 80 for the new unit and 50 for the old one store 50. The
    // lower bound of 1 keeps the new character from arriving with none.
    data::status_instance().change().hp = std::max(1.0, std::min(player->current_hp(), h0));

    system.active_player_cache = player;
    system.units[player->id()] = player;
    ++system.unit_map_changes;

    Interface::interface_t& ui = system.ui();
    const driver::node_ptr chain = create_actor(system, *player);
    // The commands name the new actor by its id, so they are queued behind the node that creates
    // it.
    const auto after_actor = [&](Interface::command_t command) {
        return ui.push(role_t::command, std::move(command), chain);
    };

    // Used only on a switch; both stay null for other modes. The int's value is not read here:
    // what counts is how long the pointer lives, since hold_wait watches it and the old unit's
    // removal is queued behind that wait.
    std::shared_ptr<const void> hold;
    driver::node_ptr hold_wait;
    if (mode == kSwitchPlacement) {
        hold = std::make_shared<int>(1);
        hold_wait = ui.push(role_t::command, Interface::wait_watch_command(hold));
        Interface::command_t hide = actor(command_kind_t::hide_actors, player->id());
        hide.ints = {1, 0, 1, 0, -1};
        hide.watch = hold;
        after_actor(std::move(hide));
    }

    after_actor(actor(command_kind_t::current_actor, player->id()));
    Interface::command_t image = actor(command_kind_t::player_image, player->id());
    image.ints = {record.id()};
    after_actor(std::move(image));

    // The hold taken over is the new unit's once its holder id is; it is
    // dropped when its held unit has left the floor, whose pose then ends.
    if (player->own_hug()) {
        // The hold still names the old unit as its holder, so the old id is mapped to the new one
        // before the held unit is looked up.
        player->relink_hug({{previous_id, player->id()}});
        if (const auto held = player->hug_target()) {
            Interface::command_t restart = actor(command_kind_t::hug_restart, held->id());
            restart.ints = {static_cast<std::int32_t>(held->id()),
                            static_cast<std::int32_t>(player->id())};
            after_actor(std::move(restart));
            // Clearing this local reference skips the end_hug command below; the hold itself goes
            // on in the new unit.
            previous_hold.reset();
        }
    }
    // Still set only if the old unit had a hold that was not restarted above. The held id comes
    // from the hold's own record, because the held unit can no longer be found.
    if (previous_hold) {
        Interface::command_t end = actor(command_kind_t::end_hug, previous_hold->held.id);
        end.ints = {static_cast<std::int32_t>(previous_hold->held.id)};
        after_actor(std::move(end));
    }

    const level_result_lists_t lists = level_result_lists(own_condition_ids(*player));
    if (!lists.after.empty()) {
        act::act_list_t orders;
        logic::emit_condition_change(orders, *player, lists.before, lists.after, {}, nullptr, 0);
        // The orders play once the new actor's set-up has run.
        if (!orders.empty())
            after_actor(Interface::callback_command(
                [&ui, orders = std::move(orders)] { act::play_orders(ui, orders); }));
    }

    // The arriving and the leaving actor both swap around this one point, the centre of the new
    // unit's area.
    const std::vector<double> centre = centre_of(*player);
    if (mode == kSwitchPlacement) {
        Interface::command_t swap = actor(command_kind_t::swap_actor, player->id());
        swap.ints = {1};
        swap.reals = centre;
        swap.seconds = kSwapSeconds;
        swap.watch = hold;
        after_actor(std::move(swap));
    }
    // Takes out null entries and every other unit whose lowest flag bit is set. Erasing returns
    // the next iterator, so only the branch that keeps an entry advances it; an extra step after
    // an erase would pass over a unit.
    for (auto at = system.units.begin(); at != system.units.end();) {
        if (!at->second) {
            at = system.units.erase(at);
            continue;
        }
        auto* other = dynamic_cast<unit::unit_t*>(at->second.get());
        if (other == nullptr || other == player.get() || (other->flags() & 1u) == 0) {
            ++at;
            continue;
        }
        // This copy is taken before the erase because the map may hold the last reference, and the
        // unit's id is still needed for the commands below.
        std::shared_ptr<unit::object_t> leaving = at->second;
        at = system.units.erase(at);
        ++system.unit_map_changes;
        Interface::command_t erase = actor(command_kind_t::erase_actor, leaving->id());
        erase.data = leaving;  // shown until its actor goes
        // On a switch the old actor is erased only after the hold has ended and a further 1/6
        // second has passed. Its swap is given about 0.217 seconds (1/6 + 0.05) against about
        // 0.167 for the new actor. In other modes the erase simply follows the creation of the new
        // actor.
        if (mode == kSwitchPlacement) {
            const driver::node_ptr wait =
                ui.push(role_t::command, Interface::wait_command(kSwapSeconds), hold_wait);
            ui.push(role_t::command, std::move(erase), wait);
            Interface::command_t swap = actor(command_kind_t::swap_actor, leaving->id());
            swap.ints = {0};
            swap.reals = centre;
            swap.seconds = kSwapSeconds + 0.05;
            swap.watch = hold;
            after_actor(std::move(swap));
        } else {
            after_actor(std::move(erase));
        }
    }

    data::set_ivalue(0, character);

    const double m = player->max_hp();
    const double h = player->hp();
    Interface::command_t hp = actor(command_kind_t::show_hp, player->id());
    // Fractions below 1 are shown as 0 and values above the maximum are cut: 0.4 of 100 shows 0,
    // and 120 of 100 shows 100.
    hp.reals = {h >= 1.0 ? std::min(h, m) : 0.0, m, 1.0};
    after_actor(std::move(hp));

    const std::int32_t tp_max = unit::player_tp_max();
    Interface::command_t display = actor(command_kind_t::unit_display, player->id());
    // std::clamp needs its upper bound to be no less than its lower one, so a negative maximum is
    // raised to 0 for the clamp alone. A stored 7 with a maximum of 5 shows 5.
    display.ints = {std::clamp(unit::player_tp_stored(), 0, std::max(tp_max, 0)), tp_max, 0};
    after_actor(std::move(display));

    // The callback runs later from the queue, so it holds the unit weakly and does nothing if the
    // unit has gone by then. The battle is held by plain pointer and must outlive the queued
    // command.
    std::weak_ptr<unit::player_unit_t> weak = player;
    system_t* owner = &system;
    auto markers = Interface::callback_command([weak, owner] {
        if (const auto alive = weak.lock()) logic::update_markers(*owner, *alive);
    });
    if (mode == kSwitchPlacement) {
        // This command holds the swap hold last: the hold expires once it
        // has run and been released.
        const driver::node_ptr release =
            after_actor(Interface::callback_command([hold = std::move(hold)] {}));
        ui.push(role_t::command, std::move(markers), release);
    } else {
        after_actor(std::move(markers));
    }
    return {std::move(player), chain};
}

// Settles the cell and facing, places the player's unit, then places the companions around it.
// Failure is reported only for the player; a companion that cannot be placed is just absent from
// the result.
setup_result_t set_player(system_t& system, std::int32_t character, stratum::point_t cell,
                          std::int32_t facing, bool keep_companion_hp) {
    if (cell.x == stratum::grid_none || cell.y == stratum::grid_none) {
        const stratum::implement_t* layout = system.floor_holder().layout();
        const std::int32_t rooms = layout != nullptr ? layout->room_count() : 0;
        if (rooms <= 0) {
            LOG::get_logstream() << "battle/btSystem: error: no room to place the player in."
                                 << log_endl;
            return {};
        }
        engine64_t next = system.rlocate;
        const std::uint32_t draw = next.next();
        // The check above keeps the divisor from being 0. A draw of 17 with 5 rooms picks room 2.
        const stratum::rect_t room =
            layout->room_rect(static_cast<std::int32_t>(draw % static_cast<std::uint32_t>(rooms)));
        // Each coordinate is filled in separately, so one that was given is kept. A room from 4 to
        // 10 gives 7.
        if (cell.x == stratum::grid_none) cell.x = room.x0 + (room.x1 - room.x0) / 2;
        if (cell.y == stratum::grid_none) cell.y = room.y0 + (room.y1 - room.y0) / 2;
    }
    if (facing == -1) facing = 4;

    const placed_player_t placed = place_player(system, character, cell, facing, kInitialPlacement);
    if (!placed.unit) return {};
    system.player_cell = stratum::grid_index({placed.unit->area().x0, placed.unit->area().y0});

    setup_result_t result;
    result.ok = true;
    result.player_chain = placed.chain;
    // Read from the placed unit's area, whose first corner is used, not its middle; the companions
    // are placed relative to it.
    const stratum::point_t centre{placed.unit->area().x0, placed.unit->area().y0};
    std::set<std::int32_t> handled;
    std::vector<std::int32_t> order;
    // Active ids come first in the order of the dvalet section, then those the section lacks; the
    // handled set stops an id from being placed twice. A section of 10, 20, 30 with 20, 30 and 99
    // active gives 20, 30, 99.
    const data::id_set_value_t& active = data::sections().avalet.get();
    for (const auto& [id, record] : data::dvalet_section())
        if (active.contains(id) && handled.insert(id).second) order.push_back(id);
    for (const std::int32_t id : active)
        if (handled.insert(id).second) order.push_back(id);
    for (const std::int32_t id : order) {
        // Stays 0 when there is no status section or it has no entry for this companion.
        std::int32_t value = 0;
        if (data::sections().status) {
            auto& valets = data::sections().status->get().valets;
            if (const auto found = valets.find(id); found != valets.end())
                value = found->second.get().id;
        }
        placed_companion_t companion = place_companion(system, id, value, false, nullptr, &centre,
                                                       nullptr, nullptr, false, keep_companion_hp);
        if (companion.unit) result.companions.emplace(companion.unit, companion.chain);
    }

    // Reads and clears the flag in one step, so a second set-up in the same battle does not show
    // the HUD again unless the flag is set anew.
    if (std::exchange(system.entry_pending, false)) show_player_hud(system, placed.unit);
    return result;
}

// A false result leaves "ivalue" 0 as it was, since place_player writes it only after a unit has
// been made.
bool switch_player(std::int32_t mode, bool force, std::int32_t character) {
    system_t* system = current_system();
    if (system == nullptr) {
        data::set_ivalue(0, character);
        return true;
    }
    if (!force && !system->driver_idle() && !data::camp_switch().camp_running()) return false;
    const auto previous = active_player(*system);
    if (!previous) {
        const setup_result_t result = set_player(*system, character, {-1, -1}, 4, false);
        return result.ok;
    }
    const placed_player_t placed =
        place_player(*system, character, {previous->area().x0, previous->area().y0},
                     previous->direction(), mode);
    if (!placed.unit) return false;
    // Reached only when one unit has replaced another; the paths without a battle or without a
    // previous unit return earlier and do not save here.
    auto_save(false);
    return true;
}

bool place_party(std::int32_t x, std::int32_t z, std::int32_t facing, bool keep_companion_hp) {
    system_t* system = current_system();
    if (system == nullptr) return false;
    setup_result_t result =
        set_player(*system, data::ivalue_at(0), {x, z}, facing, keep_companion_hp);
    if (!result.ok) return false;
    // Both arguments are addresses inside a local result, so they hold only for the length of this
    // call.
    refresh_party_conditions(*system, &result.player_chain, &result.companions);
    return true;
}

}  // namespace vessik::battle
