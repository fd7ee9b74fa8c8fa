// Initial enemies and enemy spawning over the race lottery.
#include "battle/system/enemy_spawning.h"

#include <cmath>
#include <optional>

#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/status_mark.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_creation.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle {
namespace {

constexpr std::int32_t kRaceHeader = static_cast<std::int32_t>(0x80000000u);
// The same bit pattern as kRaceHeader with another use: passed as a count, it asks for the floor's
// own number of enemies.
constexpr std::int32_t kFloorCount = static_cast<std::int32_t>(0x80000000u);
// btConfig values.
constexpr std::int32_t kMutantChance = 85;
constexpr std::int32_t kSpawnLimitPerRoom = 94;
constexpr std::int32_t kMutantBandLow = 121;
constexpr std::int32_t kMutantBandHigh = 122;
constexpr std::int32_t kDecayAtLow = 123;
constexpr std::int32_t kDecayAtHigh = 124;
constexpr std::uint32_t kMonsterRequestVar = 22;
constexpr info::passive kHeldItemPassive = 84;
constexpr std::int32_t kHeldItemCondition = 0x24000019;
// Selectors and skips of the lottery's two engines.
constexpr std::uint32_t kRaceSelector = 1, kRaceSkip = 19;
constexpr std::uint32_t kRaceHitSelector = 3, kRaceHitSkip = 23;

using cells_t = std::optional<std::vector<stratum::grid_no>>;
using enemy_ptr = std::shared_ptr<unit::enemy_unit_t>;

// The kotodama roll in defeat_checks.cpp uses this same stream, so a draw added or dropped here
// shifts its results too.
data::dungeon_t::stream_t& dungeon_engine() {
    return data::dungeon_instance().change().stream(1);
}

std::int32_t room_count(const system_t& system) {
    const auto* layout = system.floor_holder().layout();
    return layout != nullptr ? layout->room_count() : 0;
}

// Takes out one entry, the last match. Other copies of the cell stay in the list, and an absent
// cell changes nothing.
void remove_last(std::vector<stratum::grid_no>& cells, stratum::grid_no cell) {
    for (auto at = cells.end(); at != cells.begin();) {
        if (*--at == cell) {
            cells.erase(at);
            return;
        }
    }
}

// What one call of the initial enemies decides about mutants.
struct mutant_filter_t {
    std::int32_t forced = 0;
    bool reserved = false;
    std::int32_t* count = nullptr;

    bool decide(system_t& system, std::int32_t id) {
        // Forced mutants are granted without a draw and leave the reservation alone. The
        // 0x7FFFFFFF set for mode 2 is in effect not used up within a call.
        if (forced > 0) {
            --forced;
            return true;
        }
        if (!reserved || !data::sections().kill.get().contains(id)) return false;
        // The first id found in the kill section spends the reservation, whether or not the roll
        // below succeeds, so one filter rolls at most once.
        reserved = false;
        auto& config = ::battle_config();
        const double low = config.get_int(kMutantBandLow, 1);
        const double high = config.get_int(kMutantBandHigh, 55);
        const double t = low == high ? 1.0 : (system.floor_desc.level - low) / (high - low);
        const double b0 = config.get_real(kDecayAtHigh, 6.0);
        const double b1 = config.get_real(kDecayAtLow, 12.0);
        // With the fallback values, level 28 lies halfway between 1 and 55, so v is 9, halfway
        // between 12 and 6. p is then 1/9 while counter1 is 0 and 1/81 once it is 1. The clamp
        // holds v at the end values for levels outside the band.
        const double v =
            b0 == b1 ? b1 : std::clamp(b1 + (b0 - b1) * t, std::min(b0, b1), std::max(b0, b1));
        data::dungeon_t& dungeon = data::dungeon_instance().change();
        const auto k = static_cast<std::uint32_t>(dungeon.counter1);
        const double p = 1.0 / std::pow(v, static_cast<double>(k) + 1.0);
        if (!Xorshift::chance(dungeon.stream(1), p) || !info::captureinf_by_key(id)) return false;
        // Raises the caller's target, so a mutant won here comes on top of the planned number.
        // This happens before the unit is created.
        ++*count;
        dungeon.counter1 = static_cast<std::int32_t>(k + 1);
        return true;
    }
};

// The record drawn from the lottery; null when the draw names no record.
info::unitinf_t draw_race(system_t& system) {
    race_distributer_t& races = race_distributer(system);
    preload_races(system, races);
    return info::find_unitinf(races.pick(0));
}

// A cell near `desired` with the facing towards it, when one is free.
std::optional<std::pair<stratum::point_t, std::int32_t>> near_desired(system_t& system,
                                                                      const info::unitinf_t& record,
                                                                      stratum::point_t desired,
                                                                      std::int32_t search) {
    if (desired.x == stratum::grid_none || desired.y == stratum::grid_none) return std::nullopt;
    const placement_t placement{false, 1, record.size(), record.id(), &system};
    const found_cell_t found = find_free_neighbour_cell(desired, search, placement, 0, nullptr);
    if (!found.found) return std::nullopt;
    const stratum::point_t offset{desired.x - found.cell.x, desired.y - found.cell.y};
    return std::pair{found.cell, stratum::dir_from_angle(stratum::offset_to_angle(offset))};
}

// A cell from the shared list, made when the call has none yet.
std::optional<std::pair<stratum::point_t, std::int32_t>> from_candidates(
    system_t& system, const info::unitinf_t& record, cells_t& cells, double balance) {
    // The list lives in the caller's variable and is made once per call of the caller, so the
    // cells removed after each placement stay removed for the next enemy.
    if (!cells) cells = pick_spawn_cell(system, 6, false, false, true, std::nullopt);
    stratum::point_t position = stratum::kNonePoint;
    std::int32_t facing = 4;
    if (!place_at_candidates(system, record, position, facing, *cells, balance))
        return std::nullopt;
    return std::pair{position, facing};
}

// An enemy holding an item shows its mark: with the chance of its best
// kind-84 rate, rolled on its own roller, it takes the marking condition.
void held_item_step(system_t& system, unit::enemy_unit_t& enemy, const driver::node_ptr& chain) {
    constexpr std::uint32_t kNoHeldItem = 0x0C | unit::kBossFlag | unit::kMutantFlag;
    if ((enemy.flags() & kNoHeldItem) != 0 || !chain || !enemy.has_passive(kHeldItemPassive))
        return;
    const info::conditioninf_t condition = info::conditioninf_by_id(kHeldItemCondition);
    if (!condition) return;
    double rate = 0.0;
    for (const auto& [bytes, count] : enemy.collect_passives(kHeldItemPassive))
        rate = std::max(rate, static_cast<double>(info::passiveinf_t(bytes).amount_a()));
    logic::ai_t& ai = unit_ai_get(enemy);
    // Rolled once and kept in the unit's AI state, so a later use finds the same result. The
    // chance below draws from this roller's engine and leaves the dungeon streams alone.
    if (!ai.held_item)
        ai.held_item =
            std::make_unique<logic::held_item_t>(unit::npc_unit_t::roll_held_item(enemy));
    if (!Xorshift::chance(ai.held_item->engine, rate)) return;
    enemy.add_passive(condition, 0x7FFFFFFF);
    auto mark = status_mark().mark(enemy);
    if (!mark) return;
    enemy.status_mark = std::move(mark);
    const info::unitinf_t& record = enemy.current_record();
    const std::uint32_t type = record.model_id();
    const auto display = static_cast<std::int32_t>(
        type == 0x21FFFFFFu ? static_cast<std::uint32_t>(record.id()) : type);
    Interface::command_t modify =
        Interface::actor_command(Interface::command_kind_t::modify_actor, enemy.id());
    modify.ints = {display, 0, 0};
    modify.reals = {1.0, 1.0};
    const driver::node_ptr modified =
        system.ui().push(Interface::role_t::command, std::move(modify), chain);
    Interface::command_t footer =
        Interface::actor_command(Interface::command_kind_t::footer, enemy.id());
    footer.text = enemy.display_name();
    system.ui().push(Interface::role_t::command, std::move(footer), modified);
}

}  // namespace

// Making and filling are separate steps: the lottery returned here has seeded engines but may have
// no entries until race_distributer fills it. Both engines start from the battle seed and differ
// in selector and skip.
race_distributer_t& made_race_distributer(system_t& system) {
    if (!system.renemy) {
        system.renemy = std::make_unique<race_distributer_t>();
        make_seeded_engine(system.renemy->engine, system.seed, kRaceSelector, kRaceSkip);
        make_seeded_engine(system.renemy->hit_engine, system.seed, kRaceHitSelector, kRaceHitSkip);
    }
    return *system.renemy;
}

// Acts once each time renew_enemies is set, since the flag is cleared first. draw_race calls it
// before the pick, so the preload is pushed ahead of the commands for the enemy drawn.
void preload_races(system_t& system, race_distributer_t& races) {
    if (system.renew_enemies == 0) return;
    system.renew_enemies = 0;
    Interface::command_t preload;
    preload.kind = Interface::command_kind_t::preload;
    for (const auto& [weight, id] : races.entries)
        if (weight > 0.0) preload.ints.push_back(id);
    system.ui().push(Interface::role_t::setup, std::move(preload));
}

race_distributer_t& race_distributer(system_t& system) {
    race_distributer_t& races = made_race_distributer(system);
    const info::floorinf_t& floor = system.floor_desc.record;
    // Filled only while empty, so a new floor record has no effect until the entries are cleared.
    // When no column has a positive weight the list stays empty, and pick gives its fallback.
    if (races.entries.empty() && floor) {
        const info::floorinf_t header = info::floorinf_by_id(kRaceHeader);
        for (std::uint32_t column = 0; column < 16; ++column) {
            const float weight = floor.weight(column);
            if (weight <= 0.0f) continue;
            const auto id = header ? static_cast<std::int32_t>(header.weight(column)) : 0;
            races.entries.emplace_back(weight, id);
        }
        // normalise sets the draw range to the sum of the weights less 1. Weights 60 and 40 give 0
        // to 99: a draw of 59.5 takes the first entry, while 75 passes it, becomes 15 and takes
        // the second.
        races.normalise();
    }
    return races;
}

bool add_initial_enemies(system_t& system, std::int32_t mode, std::int32_t count) {
    std::int32_t n = count;
    // The floor's range is drawn on rtrap only when low is below high; otherwise low is taken as
    // it is. Without a floor record the count is one less than the rooms, but at least 1: 5 rooms
    // give 4.
    if (n == kFloorCount) {
        if (const info::floorinf_t& floor = system.floor_desc.record) {
            const std::int32_t low = floor.enemy_count_low(), high = floor.enemy_count_high();
            n = low < high ? Xorshift::pick(system.rtrap, low, high) : low;
        } else {
            n = std::max(1, room_count(system) - 1);
        }
    }
    if (n <= 0) return false;

    mutant_filter_t filter;
    // A local copy, so spending it in decide does not clear system.mutant_reserved. Mode 1 gives
    // up the reservation and gets one forced mutant in its place.
    filter.reserved = mode != 1 && system.mutant_reserved != 0;
    filter.count = &n;
    if (mode == 1) filter.forced = 1;
    if (mode == 2 &&
        Xorshift::chance(dungeon_engine(), ::battle_config().get_real(kMutantChance, 0.1)))
        filter.forced = 0x7FFFFFFF;

    cells_t cells;
    if (mode == 2) {
        const std::int32_t margin = data::ivalue_at(kMonsterRequestVar) != 0 ? 3 : 1;
        cells = pick_spawn_cell(system, margin, false, false, false, std::nullopt);
    }
    // Fixed before the loop: 4 enemies allow 5 + 6 = 11 attempts. A failed draw, placement or
    // creation uses one up, so the loop ends even when nothing fits, and an n raised by a mutant
    // adds none.
    const std::int32_t attempts = 5 + static_cast<std::int32_t>(std::floor(1.5 * n));
    std::int32_t placed = 0;
    for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
        // Grows from 0 as enemies are placed: with one of four placed it is 0.5. n is read afresh
        // because decide may have raised it.
        const double balance = std::sqrt(static_cast<double>(placed) / n);
        const info::unitinf_t record = draw_race(system);
        if (!record) continue;
        const auto spot = from_candidates(system, record, cells, balance);
        if (!spot) continue;
        unit_request_t request;
        request.mutant = filter.decide(system, record.id());
        const auto [x, y] = spot->first;
        const creation_result_t made = create_unit(system, record, {x, y}, spot->second, request);
        if (!made.unit) continue;
        remove_last(*cells, stratum::grid_index(spot->first));
        held_item_step(system, *made.unit, made.chain);
        if (++placed >= n) return true;
    }
    // Running out of attempts still counts as success when at least one enemy was placed.
    return placed > 0;
}

// count is a number of tries: a failed draw, placement or creation uses up its turn, so the result
// may be shorter than count or empty.
std::vector<enemy_ptr> spawn_units(system_t& system, stratum::point_t desired, std::int32_t search,
                                   std::int32_t count, bool force, float mutant_rate) {
    std::vector<enemy_ptr> made;
    cells_t cells;
    std::int32_t limit = force ? 1 : 0;  // 0 undecided, 1 allowed, -1 refused
    for (std::int32_t k = 0; k < count; ++k) {
        if (limit == 0) {
            std::int32_t present = 0;
            for (const auto& [id, object] : system.units) {
                const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
                if (unit == nullptr || (unit->flags() & 0x0500u) == 0) continue;
                if ((unit->current_record().flags70() & 0x02) == 0 && unit->hp() >= 1.0) ++present;
            }
            // nearbyint rounds halves to even in the default rounding mode: 1.5 per room over 3
            // rooms is 4.5 and allows 4. The answer is kept in limit, so it is settled before the
            // first enemy, and those made in this call are not counted against it.
            const double allowed = std::nearbyint(
                ::battle_config().get_real(kSpawnLimitPerRoom, 1.0) * room_count(system));
            limit = present < allowed ? 1 : -1;
        }
        if (limit < 0) break;
        const info::unitinf_t record = draw_race(system);
        if (!record) continue;
        auto spot = near_desired(system, record, desired, search);
        if (!spot) {
            // When a desired cell was given but nothing near it is free, this list replaces the
            // one from_candidates would make. Without a desired cell, cells stays unset and
            // from_candidates makes its own.
            if (desired.x != stratum::grid_none && desired.y != stratum::grid_none && !cells)
                cells = pick_spawn_cell(system, 0, false, false, false, std::nullopt);
            spot = from_candidates(system, record, cells, 0.75);
        }
        if (!spot) continue;
        unit_request_t request;
        request.no_actor = true;
        // A rate of 1 or more, or of 0 or less, is decided without a draw and leaves the dungeon
        // stream unmoved.
        request.mutant = mutant_rate >= 1.0f ||
                         (mutant_rate > 0.0f && Xorshift::chance(dungeon_engine(), mutant_rate));
        const auto [x, y] = spot->first;
        creation_result_t result = create_unit(system, record, {x, y}, spot->second, request);
        if (!result.unit) continue;
        if (cells) remove_last(*cells, stratum::grid_index(spot->first));
        made.push_back(std::move(result.unit));
    }
    return made;
}

bool _BTL_AddInitialEnemy(std::int32_t mode, std::int32_t count) {
    system_t* system = current_system();
    return system != nullptr && add_initial_enemies(*system, mode, count);
}

// The argument is ignored. Mode 0 with a count of 1 allows 6 attempts and can still roll the
// reserved mutant, which raises the target to 2.
bool _BTL_AddInitialRescueEnemy(std::int32_t) {
    system_t* system = current_system();
    return system != nullptr && add_initial_enemies(*system, 0, 1);
}

}  // namespace vessik::battle
