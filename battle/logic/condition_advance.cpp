// The turn-end advance of a unit's conditions: the common body every unit
// kind runs, and the player's, which also counts the turn end and runs the
// floor's traps and timed effects down.
#include <cstdint>
#include <limits>
#include <memory>

#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "data/rules/timed_passives.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::unit {
namespace {

// Every condition but kUnhalvedCondition wears off at half speed while the
// unit holds this one.
constexpr std::int32_t kHalvingCondition = 0x24000009;
// The passive whose records add to the wear-off rate of the condition they
// name.
constexpr info::passive kWearOffModifier = 56;
// Side-flag bits: the party member whose worn-off conditions are reported,
// and the bit whose report-flagged conditions do not wear off (the
// companion bit).
constexpr std::uint32_t kPartyBit = 0x01;
constexpr std::uint32_t kHoldingBit = 0x02;
// The saved-game integer counting the player's turn ends.
constexpr std::uint32_t kTurnEndsValue = 32;

bool holds_halving_condition(const data::timed_passives_t& table) {
    for (const auto& [kind, entry] : table)
        if (entry.id == kHalvingCondition) return true;
    return false;
}

std::int32_t plus_one(std::int32_t value) {
    return value == std::numeric_limits<std::int32_t>::max() ? value : value + 1;
}

// One turn of the floor's traps: each limited trap loses a turn; those that
// reach 0 leave the floor (the revision counter moves once for them all).
void run_traps_down(system_t& system, advance_conditions_result_ex& result) {
    const lower_index_t::entries_t entries = system.lowers.entries();
    for (const auto& [cell, object] : entries) {
        const auto trap = std::dynamic_pointer_cast<ltrap_t>(object);
        if (!trap || trap->rem >= kUnlimitedTurns) continue;
        --trap->rem;
        if (trap->rem > 0) {
            result.ticking_traps.push_back(trap);
            continue;
        }
        result.traps_expired = true;
        result.expired_traps.push_back(trap);
        system.lowers.remove(trap->id());
    }
    if (result.traps_expired) system.lowers.bump();
}

// One turn of the floor's timed effects; the flags in force before the
// first one ran out are kept for the floor-effect display.
void run_floor_effects_down(floor_state_t& floor, advance_conditions_result_ex& result) {
    bool removed = false;
    for (auto at = floor.entries.begin(); at != floor.entries.end();) {
        at->first =
            at->first == std::numeric_limits<std::int32_t>::min() ? at->first : at->first - 1;
        if (at->first >= 0) {
            ++at;
            continue;
        }
        if (!removed) {
            std::uint32_t flags = 0;
            for (const auto& entry : floor.entries) flags |= entry.second;
            result.floor_effects_expired = true;
            result.old_floor_flags = flags;
            removed = true;
        }
        at = floor.entries.erase(at);
    }
    if (removed) floor.refresh_flags();
}

}  // namespace

std::unique_ptr<advance_conditions_result_t> unit_t::advance_conditions() {
    auto result = std::make_unique<advance_conditions_result_t>();
    advance_conditions(*result);
    return result;
}

void unit_t::advance_conditions(advance_conditions_result_t& result) {
    data::timed_passives_t* table = conditions_mutable();
    if (table != nullptr && !table->empty()) {
        const bool party = (flags() & kPartyBit) != 0;
        const data::condition_advance_t advance = data::advance_conditions(
            *table, collect_passives(kWearOffModifier), holds_halving_condition(*table),
            (flags() & kHoldingBit) != 0, party ? &result.reported : nullptr);
        result.changed = advance.changed;
        result.ids_before = advance.ids_before;
    }
    const std::int32_t speed = speed_state();
    logic::log_t& log = unit_log_get(*this);
    log.turn_toggle = speed == 0 || log.turn_toggle != 0 ? 0 : speed;
}

std::unique_ptr<advance_conditions_result_t> player_unit_t::advance_conditions() {
    auto result = std::make_unique<advance_conditions_result_ex>();
    system_t* const owner = system();
    const bool stopped = owner != nullptr && owner->floor_state.stw != nullptr;
    unit_t::advance_conditions(*result);
    result->old_floor_flags = 0;
    if (owner != nullptr) {
        owner->player_turn_ends = plus_one(owner->player_turn_ends);
        if (stopped) owner->stopped_world_turns = plus_one(owner->stopped_world_turns);
    }
    data::set_ivalue(kTurnEndsValue, plus_one(data::ivalue_at(kTurnEndsValue)));
    // The companions' remembered cells go at every player turn end. Their
    // flag, set by the valet repositioning, is not named in the dungeon
    // record yet, so it is not cleared here.
    if (!data::dungeon_instance().get().pairs.empty())
        data::dungeon_instance().change().pairs.clear();
    logic::pc_t& pc = unit_pc_get(*this);
    pc.extra_turn_toggle = alt_speed_state() != 0 && !pc.extra_turn_toggle;
    if (owner == nullptr) return result;
    if (!stopped) run_traps_down(*owner, *result);
    run_floor_effects_down(owner->floor_state, *result);
    return result;
}

}  // namespace vessik::battle::unit
