// Traps, zones, stops and plain floor objects: creation, the initial traps
// and stops of a floor, and the script functions that add single objects.
#include "battle/units/floor_objects.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "battle/system/floor_queries.h"
#include "battle/system/reference_floors.h"
#include "battle/system/system.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_creation.h"
#include "battle/units/unit_view.h"
#include "core/log.h"
#include "data/records/master_tables.h"
#include "data/rules/game_mode.h"
#include "data/rules/random_picks.h"
#include "dungeon/script_cell.h"

namespace vessik::battle {
namespace {

using Interface::command_kind_t;
using Interface::role_t;
using record_list_t = Xorshift::weighted_list_t<info::unitinf_t>;

// The cast is needed because the value does not fit a signed 32-bit literal. It is the id of the
// floor row whose columns name races, read in stop_factor.
constexpr std::int32_t kRaceHeader = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kTriggerTimed = 5;

// Records of these kinds become an ltrap_t in add_lower_object; other kinds it accepts become a
// plain lower_t.
bool is_trap_kind(std::int32_t kind) {
    return kind == 3 || kind == 4 || kind == 5 || kind == 12;
}
// add_lower_object refuses these kinds; items on the floor are made by add_item.
bool is_item_kind(std::int32_t kind) {
    return kind >= 6 && kind <= 11;
}
// Drops the top byte of the id and keeps the record id below it: 0x010003F6 gives 1014.
std::int32_t stop_type(std::uint32_t id) {
    return static_cast<std::int32_t>(id & 0x00FFFFFFu);
}

void log_error(const char* message, std::int32_t index) {
    // The message is expected to end in an open bracket, which is closed here: index 3 prints as
    // "x[3]".
    LOG::get_logstream() << "battle/btSystem(-1): error: " << message << index << "]" << log_endl;
}

// The count of a (low, high) range: low, or a draw in [low, high] from
// `rtrap` when low < high.
std::int32_t drawn_count(system_t& system, std::int32_t low, std::int32_t high) {
    // An equal or reversed range answers `low` without a draw and so leaves the engine's sequence
    // alone.
    return low < high ? Xorshift::pick(system.rtrap, low, high) : low;
}

// Binds the actor's fade to the source and makes it follow the source.
void follow_visibility_source(system_t& system, std::uint32_t actor,
                              const std::shared_ptr<const void>& source,
                              const driver::node_ptr& after) {
    Interface::command_t hide = Interface::actor_command(command_kind_t::hide_actors, actor);
    hide.ints = {1, 0, 0, 0, -1};
    hide.watch = source;
    system.ui().push(role_t::command, std::move(hide), after);
    Interface::command_t follow = Interface::actor_command(command_kind_t::follow_source, actor);
    follow.watch = source;
    system.ui().push(role_t::command, std::move(follow), after);
}

// A free cell among the candidates for the record; none when full.
std::optional<unit::cell_t> cell_for(system_t& system, const info::unitinf_t& record,
                                     const std::vector<stratum::grid_no>& cells) {
    stratum::point_t position = stratum::kNonePoint;
    std::int32_t facing = 4;
    // The position is filled in by the call. Only it is handed on; callers choose the facing
    // themselves.
    if (!place_at_candidates(system, record, position, facing, cells, 0.0)) return std::nullopt;
    return unit::cell_t{position.x, position.y};
}

// Which stop types a pass may lay: 1011, 1013, 1014, 1015, 1016.
struct stop_flags_t {
    std::map<std::int32_t, bool> enabled{
        {1011, true}, {1013, true}, {1014, true}, {1015, true}, {1016, true}};
    bool allows(std::int32_t type) const {
        const auto found = enabled.find(type);
        // A type that is not in the map is allowed, so 1012, for one, is never held back by these
        // flags.
        return found == enabled.end() || found->second;
    }
};

stop_flags_t stop_flags_for(const system_t& system, bool passages) {
    stop_flags_t flags;
    // Without a floor record all five types stay allowed.
    if (const info::floorinf_t& floor = system.floor_desc.record) {
        // Each type has its own bit, and the bits do not follow the order of the ids: 0x05 allows
        // 1011 and 1015 and shuts the other three.
        const std::uint8_t t = terrain_of(floor).stop_flags;
        flags.enabled[1011] = (t & 0x01) != 0;
        flags.enabled[1014] = (t & 0x02) != 0;
        flags.enabled[1015] = (t & 0x04) != 0;
        flags.enabled[1013] = (t & 0x08) != 0;
        flags.enabled[1016] = (t & 0x20) != 0;
    }
    // Runs after the terrain bits so that the floor effect can shut type 1014 even where the
    // terrain allows it.
    if ((system.floor_effect.flags() & 0x02) != 0) flags.enabled[1014] = false;
    // In passages only 1011 is left of the five, and only if the terrain allows it.
    if (passages)
        for (const std::int32_t type : {1013, 1014, 1015, 1016}) flags.enabled[type] = false;
    return flags;
}

// The weight factor of type 1014: one more for every race of the floor
// whose record marks it (a negative byte 72), then sqrt(factor + 2).
double stop_factor(system_t& system) {
    // NaN marks a factor not worked out yet. The result is kept in the system, so the columns are
    // walked again only after it has been set back to NaN.
    if (!std::isnan(system.stop_factor)) return system.stop_factor;
    double factor = 1.0;
    const info::floorinf_t header = info::floorinf_by_id(kRaceHeader);
    const info::floorinf_t& floor = system.floor_desc.record;
    if (header && floor) {
        for (std::uint32_t column = 0; column < 16; ++column) {
            const auto id = static_cast<std::int32_t>(header.weight(column));
            // The header row names the race of a column and the floor's row gives its weight; a
            // race counts only when this floor can really bring it.
            if (id == 0 || floor.weight(column) <= 0.0f) continue;
            const info::unitinf_t race = info::find_unitinf(id);
            if (race && static_cast<std::int8_t>(race.flags72()) < 0) factor += 1.0;
        }
    }
    // One marked race gives 2, hence sqrt(4) = 2.0; two give 3, hence sqrt(5), about 2.24. With
    // none the factor stays 1.0 and changes no weight.
    if (factor > 1.0) factor = std::sqrt(factor + 2.0);
    system.stop_factor = factor;
    return factor;
}

// The records a stop id names, sorted into units and objects.
struct stop_lists_t {
    std::vector<info::unitinf_t> units;
    std::vector<info::unitinf_t> objects;
    // Ids without a record, and kinds 0, 2 and above 12, are dropped here. Item kinds get through
    // but are refused later by add_lower_object.
    void add(std::uint32_t id) {
        const info::unitinf_t record = info::find_unitinf(stop_type(id));
        if (!record) return;
        if (record.kind() == 1)
            units.push_back(record);
        else if (record.kind() >= 3 && record.kind() <= 12)
            objects.push_back(record);
    }
};

// Lays the stops of one pass: the rooms with `pass_b` false, the passages with it true. Record ids
// are gathered first, fixed candidates and then weighted draws, and only then placed, units before
// objects. The answer is true once at least one of them was made.
bool stop_pass(system_t& system, const info::floorinf_t& floor, bool pass_b) {
    const std::uint32_t range = pass_b ? 1 : 0;
    std::int32_t count =
        drawn_count(system, floor.stop_count_low(range), floor.stop_count_high(range));
    // The passage pass goes on with a count of 0, because its fixed candidates below do not depend
    // on the count.
    if (!pass_b && count <= 0) return false;

    const stop_flags_t flags = stop_flags_for(system, pass_b);
    const std::int32_t difficulty = system.difficulty.id();
    const std::int32_t level = system.floor_desc.level;
    stop_lists_t lists;
    // These are laid without a draw and do not use up the count.
    if (pass_b)
        for (const std::uint32_t id : info::drop_stop_candidates(difficulty, level))
            if (flags.allows(stop_type(id))) lists.add(id);

    info::drop_weights_t lottery = info::drop_records_for_difficulty(difficulty, level);
    const std::size_t before = lottery.entries.size();
    std::erase_if(lottery.entries,
                  [&flags](const auto& entry) { return !flags.allows(stop_type(entry.value)); });
    // The draw needs a sum that matches the entries left. When nothing was removed, the sum that
    // came with the list still holds.
    if (lottery.entries.size() != before) {
        lottery.sum = 0.0;
        for (const auto& entry : lottery.entries) lottery.sum += entry.weight;
    }
    // With this effect bit type 1014 has already been shut out, so there is no weight to raise.
    if ((system.floor_effect.flags() & 0x02) == 0 && !lottery.entries.empty()) {
        const double factor = stop_factor(system);
        if (factor != 1.0) {
            const double old_total = lottery.sum;
            lottery.sum = 0.0;
            for (auto& entry : lottery.entries) {
                if (stop_type(entry.value) == 1014) entry.weight *= factor;
                lottery.sum += entry.weight;
            }
            // More weight on type 1014 also brings more stops. With a total of 10, of which 4 is
            // type 1014, and a factor of 2, the total becomes 14 and a count of 5 becomes
            // ceil(sqrt(1.4) * 5) = 6. Without such an entry the count stays.
            if (lottery.sum > old_total)
                count = static_cast<std::int32_t>(
                    std::ceil(std::sqrt(lottery.sum / old_total) * count));
        }
    }
    // Entries are not removed when drawn, so one record can come up several times. A negative
    // count draws nothing.
    for (std::int32_t k = 0; k < count && !lottery.entries.empty(); ++k)
        lists.add(Xorshift::pick_weighted(system.rtrap, lottery.entries, lottery.sum));

    // One list of cells serves both loops below; cell_for looks for a free one in it for each
    // record.
    const auto cells = pick_spawn_cell(system, 1, false, pass_b, !pass_b, std::nullopt);
    bool made = false;
    for (const info::unitinf_t& record : lists.units) {
        const auto cell = cell_for(system, record, cells);
        // Goes on to the next record instead of stopping, since another record may still find a
        // place.
        if (!cell) continue;
        // The `|=` keeps an earlier success and still runs the creation for every record; a
        // short-circuiting `||` would stop creating after the first.
        made |= static_cast<bool>(create_unit(system, record, *cell, 4, {}).unit);
    }
    for (const info::unitinf_t& record : lists.objects) {
        const auto cell = cell_for(system, record, cells);
        if (!cell) continue;
        made |= static_cast<bool>(add_lower_object(system, record, *cell, 0, 0, nullptr, false));
    }
    return made;
}

}  // namespace

driver::node_ptr create_queued_actor(system_t& system, const unit::object_t& object, bool queue) {
    // While setup_cell is set the actor is made directly, even if the caller asked for a queued
    // one.
    if (!queue || system.setup_cell) return create_actor(system, object);
    if (const auto* fighter = dynamic_cast<const unit::unit_t*>(&object))
        return make_unit_actor(system, *fighter, kPresentationView, role_t::command);
    if (const auto* lower = dynamic_cast<const unit::lower_t*>(&object))
        return make_lower_actor(system, *lower, kPresentationView, role_t::command);
    // An object that is neither a unit nor a lower object gets no actor and so no node.
    return nullptr;
}

std::shared_ptr<unit::lower_t> add_lower_object(system_t& system, const info::unitinf_t& record,
                                                unit::cell_t cell, std::int32_t no,
                                                std::int32_t hidden,
                                                const std::shared_ptr<const void>& source,
                                                bool queue) {
    // An empty record or an item kind makes nothing, so callers have to test the result.
    if (!record || is_item_kind(record.kind())) return nullptr;
    const unit::object_args_t args{&system, unit::next_object_id(system.serial_counter), record,
                                   nullptr, cell};
    std::shared_ptr<unit::lower_t> object;
    const bool trap = is_trap_kind(record.kind());
    if (trap) {
        const bool hidden_default = (record.flags71() & 0x01) != 0;
        // A `no` of 0 takes the record's own trap number. Only a trap with the timed trigger gets
        // a limited number of turns, taken from the record's grow_id().
        auto made = std::make_shared<unit::ltrap_t>(
            args, no != 0 ? no : record.trap_no(), hidden_default,
            record.subtype() == kTriggerTimed ? record.grow_id() : unit::kUnlimitedTurns);
        // A `hidden` of 0 leaves what the constructor was given. A positive value clears `ext`; a
        // negative one sets it only when the record's own bit is set, so it cannot hide a trap the
        // record shows.
        if (hidden != 0) made->ext = hidden_default && hidden < 0;
        object = std::move(made);
    } else {
        object = std::make_shared<unit::lower_t>(args);
    }
    system.lowers.add(object);
    // Objects of these two records make the stored stop cells out of date, so they are dropped
    // here.
    if (record.id() == 1015 || record.id() == 1016) system.stop_cells_cache.reset();
    const driver::node_ptr node = create_queued_actor(system, *object, queue);
    if (source) follow_visibility_source(system, object->id(), source, node);
    return object;
}

std::int32_t add_trap(system_t& system, info::floorinf_t floor, std::uint32_t count,
                      bool rare_filter, bool candidates, bool restrict,
                      const std::shared_ptr<const void>& source) {
    // An empty `floor` means the current trap floor; if there is none either, nothing is placed.
    if (!floor) floor = trap_floor(system);
    if (!floor) return 0;
    const auto cells = pick_spawn_cell(system, 1, false, false, true, std::nullopt);
    const std::int32_t difficulty = system.difficulty.id();
    const std::int32_t level = system.floor_desc.level;

    record_list_t lottery;
    for (const auto& entry : info::drop_list(difficulty, level).entries) {
        const info::unitinf_t record = info::find_unitinf(static_cast<std::int32_t>(entry.value));
        // Entries whose id has no unit record are left out here, so the filters below can read
        // every record.
        if (record) lottery.entries.push_back({entry.weight, record});
    }
    // Trap kind 4 with subtype 3 or 4 is left out on every floor that is not a normal one, even
    // when the caller did not ask for it.
    const bool rare_out = rare_filter || floor_type(system.floor_desc.word) != kNormalFloor;
    std::erase_if(lottery.entries, [&](const auto& entry) {
        const info::unitinf_t& record = entry.value;
        if (rare_out && record.kind() == 4 && (record.subtype() == 3 || record.subtype() == 4))
            return true;
        // `restrict` keeps only records that have bit 0x04 of byte 71 and lack bit 0x40.
        return restrict && ((record.flags71() & 0x04) == 0 || (record.flags71() & 0x40) != 0);
    });

    // With `restrict` the bit 0x40 records have already left the lottery, so there is nothing to
    // remove later.
    bool once_per_call = !restrict;
    std::int32_t placed = 0;
    const auto place = [&](const info::unitinf_t& record) {
        if (!record) return;
        const auto cell = cell_for(system, record, cells);
        // A trap that finds no cell is neither counted nor tried again, so fewer than `count` may
        // be placed.
        if (!cell || !add_lower_object(system, record, *cell, 0, 0, source, false)) return;
        ++placed;
        // Reached only after a successful placement, so a failed one does not use up the limit.
        // The first trap with bit 0x40 takes all its kind out of the lottery; the fixed candidates
        // come from another list and are not held back.
        if ((record.flags71() & 0x40) != 0 && once_per_call) {
            std::erase_if(lottery.entries,
                          [](const auto& entry) { return (entry.value.flags71() & 0x40) != 0; });
            once_per_call = false;
        }
    };
    if (candidates)
        for (const std::uint32_t id : info::drop_candidates(difficulty, level))
            place(info::find_unitinf(static_cast<std::int32_t>(id)));
    // The total stays as drawn first: after the removal above a draw past
    // the remaining weights takes the last entry.
    double total = 0.0;
    // Summed after the fixed candidates, because placing one of them may already have removed
    // entries.
    for (const auto& entry : lottery.entries) total += entry.weight;
    // `count` is the number of draws. The emptiness test is repeated each time because a placement
    // can remove the last entries.
    for (std::uint32_t k = 0; k < count && !lottery.entries.empty(); ++k)
        place(Xorshift::pick_weighted(system.rtrap, lottery.entries, total));
    return placed;
}

bool _BTL_AddInitialTrap(bool rare_filter, std::int32_t) {
    system_t* system = current_system();
    if (system == nullptr) return false;
    const info::floorinf_t floor = trap_floor(*system);
    if (!floor) return false;
    const std::int32_t count =
        drawn_count(*system, floor.trap_count_low(), floor.trap_count_high());
    // A negative range places nothing rather than wrapping to a huge count.
    const auto wanted = static_cast<std::uint32_t>(std::max(count, 0));
    // The fixed candidates are laid as well, so the answer can be true even when the drawn count
    // is 0.
    return add_trap(*system, floor, wanted, rare_filter, true, false, nullptr) != 0;
}

bool BTL_AddInitialStop() {
    system_t* system = current_system();
    if (system == nullptr) return false;
    const info::floorinf_t floor = trap_floor(*system);
    if (!floor) return false;
    // Both passes run before their answers are joined. Calling them inside the `||` would skip the
    // passages whenever a room got a stop.
    const bool rooms = stop_pass(*system, floor, false);
    const bool passages = stop_pass(*system, floor, true);
    return rooms || passages;
}

std::uint32_t _BTL_AddAnyUnit(std::int32_t id, std::int32_t x, std::int32_t z, std::int32_t facing,
                              std::int32_t value, std::int32_t flags) {
    system_t* system = current_system();
    if (system == nullptr) return 0;
    const info::unitinf_t record = info::find_unitinf(id);
    if (!record) return 0;
    stratum::point_t cell{stratum::grid_from_script(x), stratum::grid_from_script(z)};
    std::int32_t margin = 0;
    bool avoid_room = false;
    if (is_trap_kind(record.kind())) {
        const std::int32_t trigger = record.subtype();
        avoid_room = trigger == 2 || trigger == 3 || trigger == 4;
        // The condition covers the whole `||`. A trap with trigger 2, 3 or 4 starts with margin 0,
        // except on a monster floor; every other trap starts with 6.
        margin = !avoid_room || floor_type(system->floor_desc.word) == kMonsterFloor ? 6 : 0;
    }
    // Each failure tries again with a margin one smaller: from 6 there are seven tries, down to 0.
    // Anything that is not a trap starts at 0 and gets one try.
    while (!place_object(*system, record, cell, facing, margin, avoid_room, 0.0))
        if (--margin < 0) return 0;
    const unit::cell_t at{cell.x, cell.y};
    switch (record.kind()) {
        case 0:
        case 2:
            return 0;
        case 1: {
            // For a unit `value` is the level, and bits 0 and 1 of `flags` make it a boss and a
            // mutant.
            unit_request_t request;
            request.level = value;
            request.boss = (flags & 1) != 0;
            request.mutant = (flags & 2) != 0;
            const auto made = create_unit(*system, record, at, facing, request);
            return made.unit ? made.unit->id() : 0;
        }
        default: {
            // For other kinds the same two arguments are the trap number and the hidden setting.
            // Item kinds come back null and answer 0.
            const auto made = add_lower_object(*system, record, at, value, flags, nullptr, false);
            return made ? made->id() : 0;
        }
    }
}

int BTL_AddInitialStopSp(lua_State* state) {
    system_t* system = current_system();
    if (system == nullptr || !lua_istable(state, 1)) return 0;
    const auto n = static_cast<std::int32_t>(lua_objlen(state, 1));
    // The first element is the percentage of cells to fill; the stops follow from index 2. Each
    // value pushed is popped again, so the Lua stack stays level through the loops.
    lua_rawgeti(state, 1, 1);
    const double percent = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 0.0;
    lua_pop(state, 1);
    // Written as a negation so that NaN is refused along with 0 and negative values.
    if (!(percent > 0.0)) return 0;

    std::map<std::int32_t, double> totals;
    for (std::int32_t i = 2; i <= n; ++i) {
        lua_rawgeti(state, 1, i);
        // The id stays 0 for an entry that cannot be read, which keeps it out of the totals below.
        std::int32_t id = 0;
        double weight = 1.0;
        // An entry is either a table of id and optional weight or a plain id with weight 1.
        // Anything else is logged and skipped without giving up the rest.
        if (lua_istable(state, -1)) {
            const auto length = lua_objlen(state, -1);
            if (length == 0) {
                log_error("BTL_AddInitialStopSp: empty x[", i);
            } else {
                lua_rawgeti(state, -1, 1);
                id = static_cast<std::int32_t>(lua_tointeger(state, -1));
                lua_pop(state, 1);
                if (length >= 2) {
                    lua_rawgeti(state, -1, 2);
                    weight = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : 1.0;
                    lua_pop(state, 1);
                }
            }
        } else if (lua_type(state, -1) == LUA_TNUMBER) {
            // lua_type, unlike lua_isnumber, does not accept a numeric string, so only real
            // numbers get here.
            id = static_cast<std::int32_t>(lua_tointeger(state, -1));
        } else {
            log_error("BTL_AddInitialStopSp: unknown x[", i);
        }
        lua_pop(state, 1);
        // Weights of a repeated id add up: 1011 listed twice with 0.5 reaches 1.0 and earns one
        // entry.
        if (id != 0) totals[id] += weight;
    }

    // Each id in turn as often as its whole weight; never more entries than
    // two for every cell of the grid, which no floor can hold anyway.
    const auto* layout = system->floor_holder().layout();
    // Without a layout the limit is 0, no entry is made and the function ends at the empty test
    // below.
    const std::size_t most = 2 * static_cast<std::size_t>(layout != nullptr ? layout->count() : 0);
    std::vector<info::unitinf_t> stops;
    for (const auto& [id, total] : totals) {
        const info::unitinf_t record = info::find_unitinf(id);
        if (!(total >= 1.0) || !record) continue;
        // The subtraction cannot wrap, because the loop ends as soon as the list reaches the
        // limit. A total of 2.7 gives two entries.
        const double times = std::min(std::floor(total), static_cast<double>(most - stops.size()));
        // The map is walked by rising id, so weight 2 for 1011 and 1 for 1014 give the order 1011,
        // 1011, 1014.
        stops.insert(stops.end(), static_cast<std::size_t>(times), record);
        if (stops.size() >= most) break;
    }
    if (stops.empty()) return 0;

    auto cells = pick_spawn_cell(*system, 1, false, false, true, std::nullopt);
    // Cells under units are taken out before counting, so the percentage is of the cells that are
    // really open.
    for (const auto& [id, object] : system->units) {
        const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get());
        if (fighter == nullptr) continue;
        const unit::area_t& a = fighter->area();
        // The ends of an area are exclusive, and a unit larger than one cell removes every cell it
        // covers.
        for (std::int32_t y = a.y0; y < a.y1; ++y)
            for (std::int32_t x = a.x0; x < a.x1; ++x)
                std::erase(cells, stratum::grid_index({x, y}));
    }
    const auto available = static_cast<double>(cells.size());
    // Rounded down and held to the cells there are: 10 percent of 57 cells gives 5, and 150
    // percent gives 57.
    std::int32_t count =
        static_cast<std::int32_t>(std::min(available, std::floor(available * percent / 100.0)));
    // Twice the wanted number, as some attempts may fail; this also ends the loop when no record
    // fits anywhere.
    const std::int32_t attempts = 2 * count;
    for (std::int32_t a = 0; a < attempts && !cells.empty(); ++a) {
        // The index moves on after a failure too, so the next attempt takes the next record in the
        // cycle instead of the one that did not fit.
        const info::unitinf_t& record = stops[static_cast<std::size_t>(a) % stops.size()];
        const auto cell = cell_for(*system, record, cells);
        if (!cell) continue;
        if (!add_lower_object(*system, record, *cell, 0, 0, nullptr, false)) continue;
        const stratum::grid_no at = stratum::grid_index({cell->x, cell->y});
        const auto last = std::find(cells.rbegin(), cells.rend(), at);
        // base() of a reverse iterator points one past its element, so the step by one gives the
        // element itself. Removing the cell keeps later attempts from choosing it again.
        if (last != cells.rend()) cells.erase(std::next(last).base());
        if (--count == 0) break;
    }
    // 0 is the number of values returned to Lua.
    return 0;
}

}  // namespace vessik::battle
