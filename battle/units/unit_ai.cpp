// The controllers made on first request and the range generator records.
#include "battle/units/unit_ai.h"

#include <vector>

#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"

namespace vessik::battle {
namespace {

// The range engine's seed is the unit's seed this many steps on.
constexpr std::uint64_t kRangeEngineSkip = 4;

// Passives listing the unit-table ids of the objects a unit may hold.
constexpr info::passive kHeldItemKind = 84;

// Appends the ids from `first` to `last` that the unit table holds, in
// ascending order, each once. Walks the sorted table rather than the ids, so
// that a wide range costs no more than the table.
void append_table_ids(std::int32_t first, std::int32_t last, std::vector<std::int32_t>& ids) {
    const auto records = info::unit_table().records();
    std::size_t low = 0;
    std::size_t high = records.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (records[middle].id() < first)
            low = middle + 1;
        else
            high = middle;
    }
    bool any = false;
    std::int32_t previous = 0;
    for (std::size_t k = low; k < records.size(); ++k) {
        const std::int32_t id = records[k].id();
        if (id > last) break;
        if (any && id == previous) continue;
        ids.push_back(id);
        previous = id;
        any = true;
    }
}

}  // namespace

logic::held_item_t unit::npc_unit_t::roll_held_item(const unit_t& unit) {
    logic::held_item_t record;
    record.engine = unit.seeds;
    std::vector<std::int32_t> ids;
    for (const auto& [bytes, count] : unit.collect_passives(kHeldItemKind)) {
        const info::passiveinf_t effect(bytes);
        append_table_ids(effect.param(0), effect.param(1), ids);
    }
    if (ids.empty()) return record;
    record.engine.next();
    record.id = ids[record.engine.low % ids.size()];
    return record;
}

logic::pc_t& unit_pc_get(unit::unit_t& unit) {
    auto& controller = unit.controllers().pc;
    if (!controller) controller = std::make_shared<logic::pc_t>();
    return *controller;
}

logic::ai_t& unit_ai_get(unit::unit_t& unit) {
    auto& controller = unit.controllers().ai;
    if (!controller) controller = std::make_shared<logic::ai_t>(unit.seeds, unit.flags());
    return *controller;
}

logic::log_t& unit_log_get(unit::unit_t& unit) {
    if (dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr) return unit_ai_get(unit);
    if (dynamic_cast<unit::player_unit_t*>(&unit) != nullptr) return unit_pc_get(unit);
    auto& controller = unit.controllers().log;
    if (!controller) controller = std::make_shared<logic::log_t>();
    return *controller;
}

namespace logic {

range_generator_t range_generator_t::make_optional(std::int32_t range_id) {
    range_generator_t record;
    record.range_id = range_id;
    if (range_id != 0)
        record.generator = engine_of(std::uint64_t{kDefaultEngineHigh} << 32 | kDefaultEngineLow);
    return record;
}

range_generator_t range_generator_for(std::int32_t range_id, unit::unit_t& unit) {
    if (range_id != kRandomRangeFirst && range_id != kRandomRangeSecond)
        return range_generator_t::make_optional(range_id);
    log_t& controller = unit_log_get(unit);
    if (!controller.range_engine) {
        engine64_t seed = unit.seeds;
        controller.range_engine = std::make_shared<engine64_t>(seed.discard(kRangeEngineSkip));
    }
    // Two draws make one 64-bit value, low word first; 0 is drawn again. An
    // engine of state 0 (a unit seed of 0) would never leave it.
    engine64_t& engine = *controller.range_engine;
    if (engine.value() == 0) engine = engine_of(kMissingEngineState);
    std::uint64_t state = 0;
    while (state == 0) {
        const std::uint64_t low = engine.next();
        state = std::uint64_t{engine.next()} << 32 | low;
    }
    range_generator_t record;
    record.range_id = range_id;
    record.generator = engine_of(state);
    return record;
}

void mark_player_moved(system_t& system) {
    for (const auto& [id, object] : system.units)
        if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(object.get()))
            unit_ai_get(*enemy).player_moved = true;
}

}  // namespace logic
}  // namespace vessik::battle
