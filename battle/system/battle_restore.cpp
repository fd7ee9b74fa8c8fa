// Restoring a saved battle.
#include "battle/system/battle_restore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "battle/system/battle_record.h"
#include "battle/system/enemy_spawning.h"
#include "battle/system/floor_change.h"
#include "battle/system/floor_start.h"
#include "battle/system/lifecycle.h"
#include "battle/system/miasma.h"
#include "battle/system/object_records.h"
#include "battle/system/player_hud.h"
#include "battle/system/screen_settle.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_view.h"
#include "battle/units/valet_order.h"
#include "battle/units/valet_unit.h"
#include "core/log.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/grid.h"
#include "interface/commands/implement.h"
#include "vlib/doc_reader.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;
using id_map_t = std::map<std::uint32_t, std::uint32_t>;

// "ivalue" 25 mirrors the floor state's first value.
constexpr std::uint32_t kFloorValueVar = 25;
// The unit view mode of a restored actor.
constexpr std::int32_t kRestoreView = 1;

// What the passes of a restore share. Units get new ids when they are made, so saved references
// must go through old_to_new: if saved unit 12 is made as unit 3, a saved 12 has to become 3. The
// valets are gathered here so that they can be registered together once all units exist.
struct restore_context_t {
    system_t& system;
    id_map_t old_to_new;
    id_map_t new_to_old;
    std::vector<std::shared_ptr<unit::ordered_unit_t>> valets;
};

// A value that is absent or cannot be read as this kind gives the fallback, so a record with fewer
// values than today's still loads. The three readers below follow the same rule.
std::int32_t int_at(const doc_node_t& array, std::size_t k, std::int32_t fallback) {
    return doc_get_int(array.at(k)).value_or(fallback);
}
std::uint32_t uint_at(const doc_node_t& array, std::size_t k, std::uint32_t fallback) {
    return doc_get_uint(array.at(k)).value_or(fallback);
}
bool bool_at(const doc_node_t& array, std::size_t k, bool fallback) {
    return doc_get_bool(array.at(k)).value_or(fallback);
}
float float_at(const doc_node_t& array, std::size_t k, float fallback) {
    return doc_get_float(array.at(k)).value_or(fallback);
}
// A key holding an array with at least one value.
doc_node_t filled_array(const doc_node_t& root, std::string_view key) {
    const doc_node_t array = root.member(key);
    return array.is_array() && array.size() > 0 ? array : doc_node_t{};
}
// Without a readable value the engine keeps the state it already has. A saved 0x0000000500000007
// gives low 7 and high 5.
void set_engine(engine64_t& engine, const doc_node_t& value) {
    if (const auto state = doc_get_uint64(value)) {
        engine.low = static_cast<std::uint32_t>(*state);
        engine.high = static_cast<std::uint32_t>(*state >> 32);
    }
}

// The indexes must match the order in write_turn. The fallbacks, counters of 1 and both flags
// true, also stand in when the whole array is absent.
void read_turn(system_t& system, const doc_node_t& root) {
    const doc_node_t turn = root.member("turn");
    turn_record_t& record = system.turn;
    record.first_counter = uint_at(turn, 0, 1);
    record.second_counter = uint_at(turn, 1, 1);
    record.first_flag = bool_at(turn, 2, true);
    record.second_flag = bool_at(turn, 3, true);
    system.miasma.player_turns = uint_at(turn, 4, 0);
    record.driver_counters = {uint_at(turn, 5, 0), uint_at(turn, 6, 0)};
    system.miasma.uncounted_turns = uint_at(turn, 7, 0);
    // The timing is not saved but derived: a second counter of 1 gives 1, and any other value
    // gives 0.
    record.timing = record.second_counter == 1 ? 1 : 0;
}

// Matches write_general index by index. A missing cell falls back to 0xFFFFFFFF, which the cast
// turns into -1.
void read_general(system_t& system, const doc_node_t& root) {
    const doc_node_t general = root.member("general");
    floor_state_t& state = system.floor_state;
    system.player_cell = static_cast<std::int32_t>(uint_at(general, 0, 0xFFFFFFFFu));
    system.turn.driver_flag = int_at(general, 1, 0);
    system.turn.gauge_counter = int_at(general, 2, 0);
    // Any nonzero saved number is reduced to 1.
    system.mutant_reserved = int_at(general, 3, 0) != 0 ? 1 : 0;
    state.words[2] = uint_at(general, 4, 0);
    system.zako_reserved = bool_at(general, 5, false);
    system.turn.event_flag = bool_at(general, 6, false);
    // Older records hold a bool here.
    const doc_node_t first = general.at(7);
    // The number is tried first, then the bool, so an old true becomes 1, and an old false or a
    // missing value becomes 0.
    state.first_value = doc_get_int(first).value_or(doc_get_bool(first).value_or(false) ? 1 : 0);
    state.byte_value = bool_at(general, 8, false);
    state.words[3] = uint_at(general, 9, 0);
    state.second_value = int_at(general, 10, 0);
    system.floor_effect = floor_effect_t{uint_at(general, 11, 0)};
    // The script variable receives only 0 or 1: a first value of 3 is kept as 3 in the floor state
    // but mirrored as 1.
    data::set_ivalue(kFloorValueVar, state.first_value != 0 ? 1 : 0);
}

void read_floor_records(system_t& system, const doc_node_t& root) {
    floor_state_t& state = system.floor_state;
    if (const doc_node_t gacnd = root.member("gacnd"); gacnd.is_array()) {
        const doc_node_t keys = gacnd.at(0), flags = gacnd.at(1);
        // Pairs are made only up to the shorter array, so three keys with two flags give two
        // entries and no key is left without its flag.
        const std::size_t n = std::min(keys.is_array() ? keys.size() : std::size_t{0},
                                       flags.is_array() ? flags.size() : std::size_t{0});
        state.entries.reserve(state.entries.size() + n);
        for (std::size_t k = 0; k < n; ++k)
            state.entries.emplace_back(int_at(keys, k, 0), uint_at(flags, k, 0));
    }
    // Gives null when the key is missing or its array is empty. The assignments below then keep
    // the current record instead of clearing it.
    const auto indicator = [&root](std::string_view key) {
        std::shared_ptr<const indicator_record_t> made;
        if (const doc_node_t values = filled_array(root, key); !values.empty())
            made = std::make_shared<indicator_record_t>(indicator_record_t{
                int_at(values, 0, 1), float_at(values, 1, 1.0f), int_at(values, 2, 0)});
        return made;
    };
    if (auto alert = indicator("alert")) state.alert = std::move(alert);
    if (auto anacoustic = indicator("anacoustic")) state.anacoustic = std::move(anacoustic);
    if (const doc_node_t loss = filled_array(root, "loss"); !loss.empty())
        state.loss = std::make_shared<loss_record_t>(loss_record_t{int_at(loss, 0, 1)});
    if (const doc_node_t stw = filled_array(root, "stw"); !stw.empty())
        state.stw = std::make_shared<stw_record_t>(stw_record_t{int_at(stw, 0, 1), nullptr});
    // Called once the entries, indicators, loss and stw are in place, because it works on the
    // state as it stands.
    state.refresh_flags();

    if (const doc_node_t hi = filled_array(root, "hi"); !hi.empty()) {
        auto queue = std::make_unique<std::deque<std::int32_t>>();
        // Zero stands for no unit and is dropped. The ids kept are still those of the saved battle
        // until translate_references runs.
        for (std::size_t k = 0; k < hi.size(); ++k)
            if (const std::int32_t id = int_at(hi, k, 0); id != 0) queue->push_back(id);
        // A queue left without ids becomes null rather than an empty deque, so code that tests the
        // pointer sees no queue.
        system.hi = queue->empty() ? nullptr : std::move(queue);
    }
    const auto result = doc_get_binary(root.member("result"));
    // A typed null gives both arms of the conditional the same type. Without saved bytes the
    // section is still set, from an empty range.
    const std::uint8_t* none = nullptr;
    data::sections().result.set_stored_bytes(result ? result->first : none,
                                             result ? result->second : none);
    // Zeros are skipped, so a value of the wrong kind, which reads as 0, adds nothing; duplicates
    // merge in the set.
    const auto read_set = [&root](std::string_view key, std::set<std::int32_t>& set) {
        const doc_node_t values = root.member(key);
        if (!values.is_array()) return;
        for (std::size_t k = 0; k < values.size(); ++k)
            if (const std::int32_t value = int_at(values, k, 0); value != 0) set.insert(value);
    };
    read_set("lyki", system.lyki);
    read_set("lyriki", system.lyriki);
    if (const doc_node_t dark = filled_array(root, "dkfh"); !dark.empty())
        state.darkness =
            std::make_shared<darkness_record_t>(darkness_record_t{float_at(dark, 0, 0.0f)});
}

void read_engines(system_t& system, const doc_node_t& root) {
    // Any length other than 16 bytes is ignored and leaves the current seed, so the loop below
    // cannot read past the end.
    if (const auto seeds = doc_get_binary(root.member("seeds"));
        seeds && seeds->second - seeds->first == 16) {
        const std::uint8_t* at = seeds->first;
        for (std::uint32_t& word : system.seed) {
            // Reverses the byte order of write_record: 04 03 02 01 gives 0x01020304 again.
            word = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
                   std::uint32_t{at[3]} << 24;
            at += 4;
        }
    }
    set_engine(system.reloc, root.member("reloc"));
    set_engine(system.rlocate, root.member("rlocate"));
    set_engine(system.ritem, root.member("ritem"));
    set_engine(system.rtrap, root.member("rtrap"));
    set_engine(system.rbomb, root.member("rbomb"));
    if (const doc_node_t renemy = root.member("renemy"); renemy.is_array()) {
        // The lottery is shuffled by its freshly seeded engine, as when the
        // saved battle built it, before the engine takes its saved state.
        race_distributer_t& races = race_distributer(system);
        // Both states are set after race_distributer has returned; set earlier, the shuffle would
        // have moved the engine on from its saved state.
        set_engine(races.engine, renemy.at(0));
        set_engine(races.hit_engine, renemy.at(1));
    }
    const doc_node_t racqs = root.member("racqs");
    // The loop follows the system's engines, not the saved array: surplus saved values are
    // ignored, and engines without one keep their state.
    for (std::size_t k = 0; k < system.racqs.size(); ++k) set_engine(system.racqs[k], racqs.at(k));
}

// The floor is described by script variables, not by the battle record, so those must already hold
// the saved game's values. It has to run before rebuild_layout, which picks the layout kind from
// the word set here.
void refresh_floor_desc(system_t& system) {
    floor_desc_t& desc = system.floor_desc;
    desc.word = static_cast<std::uint32_t>(data::ivalue_at(kFloorWordVar));
    desc.serial = data::ivalue_at(kFloorSerialVar);
    desc.level = data::ivalue_at(kFloorLevelVar);
    desc.record = info::floorinf_by_id(desc.serial);
    // Enemies are renewed only on floors without the fixed-size bit; restore_record later preloads
    // the races by this value.
    system.renew_enemies = (desc.word & kFixedSizeLayout) == 0 ? 1 : 0;
}

// The layout kind of a rank load by the floor's type.
std::int32_t layout_kind(std::uint32_t word) {
    switch (floor_type(word)) {
        case kMonsterFloor:
        case kEventFloor:
            return 2;
        case kBossFloor:
            return 1;
        default:
            return 0;
    }
}

// Repeats the load that the saved source describes. It reports nothing itself: with a missing
// object or an unknown type no load takes place, and restore_record finds out by asking for the
// layout.
void rebuild_layout(system_t& system, const doc_node_t& root) {
    const doc_node_t object = root.member("stratum");
    if (!object.is_object()) return;
    const stratum_source_t source = read_stratum_source(object);
    if (source.type == 1)
        system.load_stratum_by_rank(layout_kind(system.floor_desc.word), source.rank, source.name,
                                    source.ver, true);
    else if (source.type == 2)
        system.load_stratum_by_size(source.x, source.z, source.name, source.ver, true);
}

// Makes each saved record of a known race with `make`, notes its old and
// new ids, and hands it to `keep`; records that cannot be made are skipped.
template <typename Make, typename Keep>
void restore_records(restore_context_t& context, const doc_node_t& records, Make make, Keep keep) {
    if (!records.is_array()) return;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const doc_node_t saved = records.at(k);
        if (!saved.is_object()) continue;
        // A record without a race is looked up as race 0, and a race that is not found skips the
        // record instead of failing the restore.
        const info::unitinf_t record =
            info::find_unitinf(doc_get_int(saved.member("race")).value_or(0));
        if (!record) continue;
        auto made = make(saved, record);
        if (!made) continue;
        const auto old_id =
            static_cast<std::uint32_t>(doc_get_int(saved.member("unit")).value_or(0));
        // The ids must be noted before keep takes the object by move. Should two records carry the
        // same old id, references to it lead to the later one.
        context.old_to_new[old_id] = made->id();
        context.new_to_old[made->id()] = old_id;
        keep(std::move(made));
    }
}

// Puts every unit made into the system under its new id. The player is also cached, because
// rebuild_gauges finds it there, and valets are collected in saved order for
// register_restored_valets.
void restore_units(restore_context_t& context, const doc_node_t& records) {
    system_t& system = context.system;
    restore_records(
        context, records,
        [&](const doc_node_t& saved, const info::unitinf_t& record) {
            return read_unit_record(system, saved, record);
        },
        [&](std::shared_ptr<unit::unit_t> made) {
            if (auto player = std::dynamic_pointer_cast<unit::player_unit_t>(made))
                system.active_player_cache = player;
            else if (auto valet = std::dynamic_pointer_cast<unit::valet_unit_t>(made))
                context.valets.push_back(valet);
            system.units[made->id()] = made;
        });
}

// Lowers share the id maps with the units, so a saved reference to one can be translated in the
// same way.
void restore_lowers(restore_context_t& context, const doc_node_t& records) {
    system_t& system = context.system;
    restore_records(
        context, records,
        [&](const doc_node_t& saved, const info::unitinf_t& record) {
            return read_lower_record(system, saved, record);
        },
        [&](std::shared_ptr<unit::lower_t> made) { system.lowers.add(std::move(made)); });
}

// Must wait until all objects are made: a unit may refer to one that comes later in the saved
// list, whose new id is unknown until then.
void relink(restore_context_t& context) {
    if (data::sections().dung2) {
        // The reservations are remapped with signed ids, so the unsigned map is copied into one of
        // that type.
        std::map<std::int32_t, std::int32_t> ids;
        for (const auto& [old_id, new_id] : context.old_to_new)
            ids[static_cast<std::int32_t>(old_id)] = static_cast<std::int32_t>(new_id);
        for (auto& [kind, reserve] : data::sections().dung2->reservations)
            if (reserve) reserve->remap(ids);
    }
    // Only fighters have holds to relink; other objects in the list fail the cast and are passed
    // over.
    for (const auto& [id, object] : context.system.units)
        if (auto* fighter = dynamic_cast<unit::unit_t*>(object.get()))
            fighter->relink_hug(context.old_to_new);
}

// Turns the saved marks and the hi queue into new ids. The two treat an unknown id differently: a
// mark is dropped, while a queue entry stays in its place as 0.
void translate_references(restore_context_t& context, const std::set<std::uint32_t>& markers) {
    system_t& system = context.system;
    system.marked_units = std::make_shared<std::set<std::uint32_t>>();
    for (const std::uint32_t old_id : markers)
        if (const auto found = context.old_to_new.find(old_id); found != context.old_to_new.end())
            system.marked_units->insert(found->second);
    // The interface keeps its own marks, so they are replaced with the translated set to agree
    // with the system's.
    system.ui().implement().marked().replace(*system.marked_units);
    if (system.hi) {
        for (std::int32_t& id : *system.hi) {
            const auto found = context.old_to_new.find(static_cast<std::uint32_t>(id));
            // With only 12 mapped to 3, a queue of 12, 40 becomes 3, 0; its length and order do
            // not change.
            id = found != context.old_to_new.end() ? static_cast<std::int32_t>(found->second) : 0;
        }
    }
}

// The camera looks at the top-left cell of the unit's area at height 0.
void look_at_unit(system_t& system, const unit::unit_t& fighter) {
    const stratum::float_point_t point{static_cast<float>(fighter.area().x0),
                                       static_cast<float>(fighter.area().y0)};
    const gpu::Vector3 world = stratum::grid_point_to_world_at(point, 0.0f);
    graphic::raw_camera_t& camera = system.scene_3d().raw_camera();
    camera.x = world.x;
    camera.y = world.y;
    camera.z = world.z;
    // The ease is dropped before the update so that the camera does not carry on a movement from
    // its earlier position.
    system.scene_3d().scene().camera_ease.reset();
    system.scene_3d().update_camera(0.0);
}

// Keeps the longest finite death motion of the bosses. Starting from a time that is not finite,
// lengths 2.0, 3.5 and 1.0 give 2.0, then 3.5, and 3.5 again. A boss whose length is not finite
// leaves the time alone but still joins the list.
void fold_boss_time(system_t& system, const std::shared_ptr<unit::unit_t>& boss) {
    const double d = system.ui().motion_length(boss->id(), "DEAD");
    if (std::isfinite(d))
        system.boss_death_time =
            std::isfinite(system.boss_death_time) ? std::max(system.boss_death_time, d) : d;
    system.bosses.push_back(boss);
}

// Queues the commands that show the restored state, in dependent steps: first the actors, then the
// holds between them, then the lowers and the stw effect. The holds wait for a second pass because
// both actors must have been queued, whatever their order in the unit list.
void rebuild_screen(system_t& system, bool stw_present) {
    Interface::interface_t& ui = system.ui();
    std::map<std::uint32_t, driver::node_ptr> chains;
    std::vector<std::shared_ptr<unit::hug_t>> hugs;
    // A hold can be reached from both of its units, so it is taken once only; otherwise it would
    // begin twice.
    const auto collect = [&hugs](const std::shared_ptr<unit::hug_t>& hug) {
        if (hug && std::find(hugs.begin(), hugs.end(), hug) == hugs.end()) hugs.push_back(hug);
    };
    for (const auto& [id, object] : system.units) {
        auto fighter = std::dynamic_pointer_cast<unit::unit_t>(object);
        if (!fighter) continue;
        // chain is the last node queued for this unit. Each further command is pushed after it and
        // replaces it, so the commands of one unit run in order.
        driver::node_ptr chain = make_unit_actor(system, *fighter, kRestoreView, role_t::setup);
        if (auto* npc = dynamic_cast<unit::npc_unit_t*>(fighter.get());
            npc != nullptr && fighter->controller_flag()) {
            // The command only watches the token, through a weak pointer, while the unit owns it.
            // The token must therefore exist before the command is built.
            if (!npc->hide_token) npc->hide_token = std::make_shared<std::int32_t>(0);
            Interface::command_t hide = Interface::actor_command(command_kind_t::hide_actors, id);
            hide.ints = {1, 0, 0, 0, 1};
            // Bits 8 to 15 of the flags choose the time: flags 0x0100 hide the actor at once,
            // flags 0x0001 take 0.5 seconds.
            hide.seconds = ((fighter->flags() >> 8) & 0xFFu) != 0 ? 0.0 : 0.5;
            hide.watch = std::weak_ptr<const void>(npc->hide_token);
            chain = ui.push(role_t::setup, std::move(hide), chain);
        }
        // Bit 0 marks the unit the camera follows. The camera is placed on it directly, and the
        // tracking command then waits for the unit's earlier nodes.
        if ((fighter->flags() & 0x01u) != 0) {
            look_at_unit(system, *fighter);
            chain = ui.push(role_t::setup,
                            Interface::actor_command(command_kind_t::tracked_actor, id), chain);
        }
        if (fighter->own_hug() || fighter->holding_hug()) {
            // Stored after the hide and tracking commands, so a hold waits for the last of them
            // and not just for the actor.
            chains[id] = chain;
            collect(fighter->own_hug());
            collect(fighter->holding_hug());
        }
        if ((fighter->flags() & unit::kBossFlag) != 0) fold_boss_time(system, fighter);
    }
    for (const auto& hug : hugs) {
        const auto holder = unit::hug_holder(hug);
        const auto held = unit::hug_held(hug);
        // A hold needs both ends; if either unit is gone, there is nothing to show.
        if (!holder || !held) continue;
        Interface::command_t begin =
            Interface::actor_command(command_kind_t::begin_hug, held->id());
        begin.ints = {static_cast<std::int32_t>(holder->id())};
        begin.flag = true;  // in the hold at once
        const auto held_chain = chains.find(held->id());
        const auto holder_chain = chains.find(holder->id());
        // A chain may be missing or hold a null node, and neither can be waited for. The hold then
        // follows the one node there is, or starts without waiting.
        const bool with_held = held_chain != chains.end() && held_chain->second;
        const bool with_holder = holder_chain != chains.end() && holder_chain->second;
        if (with_held && with_holder)
            ui.push_after_both(role_t::setup, std::move(begin), held_chain->second,
                               holder_chain->second);
        else if (with_held || with_holder)
            ui.push(role_t::setup, std::move(begin),
                    with_held ? held_chain->second : holder_chain->second);
        else
            ui.push(role_t::setup, std::move(begin));
    }
    for (const auto& [cell, object] : system.lowers.entries())
        make_lower_actor(system, *object, kRestoreView, role_t::setup);

    // Needs both the saved key and a record in the floor state, since the command hands its
    // presentation to that record.
    if (stw_present && system.floor_state.stw) {
        Interface::command_t stw;
        stw.kind = command_kind_t::stw;
        // The weak pointer keeps the queued command from prolonging the record's life. If the
        // record is gone when the presentation arrives, the handle is not stored.
        std::weak_ptr<stw_record_t> record = system.floor_state.stw;
        stw.present = [record](std::shared_ptr<const void> handle) {
            if (auto held = record.lock()) held->presentation = std::move(handle);
        };
        ui.push(role_t::setup, std::move(stw));
        // The callback stays with the scene and may be called after the system has gone, so it
        // holds a weak pointer and looks again each time.
        std::weak_ptr<core::core_t> self = system.weak_self();
        system.scene_3d().add_rendered([self] {
            if (auto alive = self.lock())
                if (auto* restored = dynamic_cast<system_t*>(alive.get())) settle_screen(*restored);
        });
    }
}

// The player's gauge is refreshed on every call, but the rest belongs to the entry and runs only
// while entry_pending is set. Clearing that flag first keeps a later call from queuing the entry
// display again.
void rebuild_gauges(system_t& system) {
    const std::shared_ptr<unit::player_unit_t> player = system.active_player_cache.lock();
    if (player) {
        Interface::command_t display =
            Interface::actor_command(command_kind_t::unit_display, player->id());
        display.ints = {unit::player_tp_stored(), unit::player_tp_max(), 0};
        system.ui().push(role_t::command, std::move(display));
    }
    if (!system.entry_pending) return;
    system.entry_pending = false;
    system.mp_regenerated = false;
    show_player_hud(system, player);
    // Loss and darkness are shown from the restored floor state, so read_floor_records has to come
    // first.
    if (system.floor_state.loss) {
        Interface::command_t loss;
        loss.kind = command_kind_t::loss;
        loss.ints = {1, 1};
        system.ui().push(role_t::setup, std::move(loss));
    }
    if (system.floor_state.darkness) {
        Interface::command_t dark;
        dark.kind = command_kind_t::darkness;
        dark.reals = {system.floor_state.darkness->darkness};
        dark.flag = true;
        system.ui().push(role_t::setup, std::move(dark));
    }
}

}  // namespace

// True only until BTL_RestoreData takes the bytes, so ask before restoring.
bool BTL_HasRestore() {
    return !data::sections().battle.empty();
}

bool BTL_RestoreData() {
    // The saved bytes are taken out before anything can fail, so one save is tried once at most.
    // The clear makes sure that the section is empty, which a moved-from vector does not promise.
    const std::vector<std::uint8_t> bytes = std::move(data::sections().battle);
    data::sections().battle.clear();
    if (bytes.empty()) return false;
    _BTL_Initialize(/*init_flag=*/false, /*fresh=*/false);
    system_t* system = current_system();
    if (system == nullptr) {
        // Every failure after the initialization releases the battle, so the caller never gets
        // false with a half-restored battle still running.
        _BTL_Release();
        return false;
    }
    // The bytes live in this function's local vector until it returns, so they outlast the parsed
    // document and the whole restore.
    const std::uint8_t* pos = bytes.data();
    const doc_node_t root = doc_open(pos, bytes.data() + bytes.size(), false);
    if (!root.is_object() || !restore_record(*system, root)) {
        _BTL_Release();
        return false;
    }
    return true;
}

// The order of the steps matters: plain values come first, then the floor description, which the
// layout load needs, then the layout, the units and lowers, the translation of their ids, and the
// screen last. It returns false only when no layout results; by then the system has already been
// changed, so the caller must release it.
bool restore_record(system_t& system, const doc_node_t& root) {
    system.stratum_source.reset();
    read_turn(system, root);
    read_general(system, root);
    read_floor_records(system, root);
    refresh_floor_desc(system);
    read_engines(system, root);
    // The lookups are marked unresolved before the layout is rebuilt, so that no earlier result is
    // taken for the new floor.
    system.floor_lookups_resolved.fill(false);
    rebuild_layout(system, root);
    stratum::implement_t* layout = system.floor_holder().layout();
    if (layout == nullptr) {
        LOG::get_logstream() << "battle/btSystem(-1): error: the saved battle names no floor."
                             << log_endl;
        return false;
    }
    // These are still ids of the saved battle, so they are held here until the units have been
    // made and translate_references can map them.
    const std::set<std::uint32_t> markers = system.ui().implement().take_marked(root);
    // Empty bytes are what write_radar stores for a battle without a layout; they are skipped, and
    // the newly loaded layout stays as it is.
    if (const auto radar = doc_get_binary(root.member("radar"));
        radar && radar->first != radar->second)
        layout->restore_layout({radar->first, radar->second});

    restore_context_t context{system, {}, {}, {}};
    restore_units(context, root.member("units"));
    // The valets are moved out here, so context.valets must not be used afterwards.
    register_restored_valets(order_maps(system), std::move(context.valets));
    restore_lowers(context, root.member("lowers"));
    // Both steps need the complete id map, so they follow the units as well as the lowers. They
    // also come before rebuild_screen, which reads the holds they reconnect.
    relink(context);
    translate_references(context, markers);
    if (system.renew_enemies != 0) preload_races(system, race_distributer(system));
    // The saved array is tested again because the stw effect is shown only when the record itself
    // carried it.
    rebuild_screen(system, !filled_array(root, "stw").empty());
    rebuild_gauges(system);
    // Making the counts equal marks the restored turn as checked, so main_t::advance does not
    // check it again. The explicit call below does the one check that a restore needs.
    system.miasma.turns_checked = system.miasma.player_turns;
    system.miasma.miasma_last = 0;
    check_miasma(system, true);
    show_start_markers(system);
    return true;
}

}  // namespace vessik::battle
