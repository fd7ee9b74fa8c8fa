// The player's turn pass and upkeep (see the header).
#include "battle/logic/player_upkeep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "battle/acts/act_orders.h"
#include "battle/logic/condition_results.h"
#include "battle/logic/floor_countdowns.h"
#include "battle/logic/hp_change.h"
#include "battle/logic/logic_defeat.h"
#include "battle/logic/logic_dp.h"
#include "battle/logic/logic_hug.h"
#include "battle/logic/npc_upkeep.h"
#include "battle/resolver/logic_resolver_entries.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/listener_walk.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "data/records/passive_record.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

constexpr std::uint32_t kTpFloorConfig = 3;
constexpr std::uint32_t kTpCostConfig = 107;
constexpr std::uint32_t kTpCompanionConfig = 108;
constexpr std::uint32_t kTpFactorConfig = 109;
constexpr std::uint32_t kTpThresholdConfig = 110;
// The floor's attribute flag that suspends TP consumption.
constexpr std::uint32_t kNoTpFloor = 0x20;
// The floor state's combined flags hold the accelerated hunger (a floor
// effect's flag): the configuration's consumption factor applies. Bit 10 of
// the attribute flags is another matter (the traps' mark).
constexpr std::uint32_t kAcceleratedHunger = 0x400;
// Integer variable 25 is set when hunger begins.
constexpr std::uint32_t kHungerVar = 25;
constexpr double kOverTimeDrain = 2.0;
constexpr double kStarvingDrain = 1.0;

std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The TP mark of the floor-state record: the TP the last upkeep saw, within
// 0 .. btConfig integer 3.
std::int32_t& tp_mark() {
    return data::dung2_instance().field4;
}

// The party's TP consumption of one upkeep.
std::int32_t tp_cost(system_t& system, const unit::player_unit_t& player) {
    std::int32_t cost = ::battle_config().get_int(kTpCostConfig, 20);
    bool visited = false;
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(&object);
        if (unit != nullptr && unit->hp() >= 1.0) add_unit_tp_cost(visited, cost, *unit);
    });
    if (visited)
        cost =
            saturate(static_cast<double>(cost) + ::battle_config().get_int(kTpCompanionConfig, 10));
    bool own = false;
    add_unit_tp_cost(own, cost, player);
    const info::floorinf_t& floor = system.floor_desc.record;
    const std::int32_t minimum = floor ? floor.level() : 0;
    if ((system.floor_state.words[0] & kAcceleratedHunger) != 0)
        cost = std::max(
            minimum,
            saturate(std::trunc(cost * (1.0 + ::battle_config().get_real(kTpFactorConfig, 0.0)))));
    const double scale = floor ? floor.tp_scale() : 0.0;
    if (scale != 0.0) cost = std::max(minimum, saturate(std::trunc((1.0 + scale) * cost)));
    return cost;
}

// Spends one upkeep's TP: the accumulator gains the cost, and each time it
// reaches the threshold one TP goes with its order and voice.
void consume_tp(system_t& system, unit::player_unit_t& player, act::act_list_t& acts) {
    std::int32_t& accumulator = system.turn.gauge_counter;
    accumulator = saturate(static_cast<double>(accumulator) + tp_cost(system, player));
    if (accumulator < ::battle_config().get_int(kTpThresholdConfig, 200)) return;
    accumulator = 0;
    const std::int32_t before = unit::player_tp();
    unit::set_player_tp(before - 1);
    auto change = std::make_shared<act::change_tp_t>();
    change->unit = player.id();
    change->target = player.id();
    change->tp = unit::player_tp();
    change->tp_max = unit::player_tp_max();
    acts.push_back(std::move(change));
    if (const std::int32_t voice = tp_voice(before, before - 1); voice != 0) {
        auto speak = std::make_shared<act::speak_t>();
        speak->unit = player.id();
        // The voice entry names the situation; the presentation picks the
        // player's voice for it.
        speak->speech = std::make_shared<act::speech_list_t>(
            act::speech_list_t{{static_cast<std::uint32_t>(player.base_record().id()), 0, voice}});
        acts.push_back(std::move(speak));
    }
}

// The player's level check: reports a pending level change and runs its
// emitter. Least body: no pending level change of the player is kept apart
// from the level changes already shown, so none is reported.
bool check_player_level(unit::player_unit_t&, act::act_list_t&) {
    return false;
}

// The boss notice with the battle's boss state. Least body: the
// presentation shows no boss notice yet, so nothing is appended.
void notify_boss(act::act_list_t&, bool) {}

// Whether some member of the party registry lives; the walk stops at the
// first.
bool party_member_alive(system_t& system) {
    return event_broadcast(system.listeners, [](unit::object_t& object) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(&object);
        return unit != nullptr && unit->hp() >= 1.0;
    });
}

// The regeneration, starvation and over-time drain of one upkeep (the
// player's mark was set, it lives and regenerates).
void natural_change(system_t& system, unit::player_unit_t& player, act::act_list_t& acts,
                    hp_change_t& record) {
    if (std::isnan(record.max_hp)) record.max_hp = player.max_hp();
    const std::int32_t tp = unit::player_tp();
    const std::int32_t v =
        std::min(std::max(::battle_config().get_int(kTpFloorConfig, 1), 0), std::max(tp, 0));
    const std::int32_t old = tp_mark();
    tp_mark() = v;
    const bool over_time =
        system.miasma.miasma_top != 0 && floor_type(system.floor_desc.word) != kRestFloor;
    double drain = over_time ? kOverTimeDrain : 0.0;
    bool regenerate = true;
    if (tp <= 0) {
        if (old >= v) {
            drain += kStarvingDrain;
            system.turn.gauge_counter = 0;
        }
        regenerate = false;
    } else if (old < v) {
        system.turn.gauge_counter = 0;
    } else if ((floor_attributes(system.difficulty) & kNoTpFloor) == 0) {
        consume_tp(system, player, acts);
    }
    if (regenerate && drain == 0.0) accrue_regeneration(player, record.max_hp);
    if (drain > 0.0) accumulate_drain(player, record.max_hp, drain);
    take_natural_change(player, record, true);
}

}  // namespace

void add_unit_tp_cost(bool& visited, std::int32_t& cost, const unit::unit_t& unit) {
    visited = true;
    for (const auto& [source, count] : unit.collect_passives(kTpCostPassive)) {
        const info::passiveinf_t record(source);
        const double raised =
            static_cast<double>(cost) + static_cast<double>(record.param(1)) * count;
        cost = std::max(record.param(0), saturate(raised));
    }
}

std::int32_t tp_voice(std::int32_t before, std::int32_t after) {
    if (after <= 0 && 0 < before) return kTpOutVoice;
    if ((before > 10 && 10 >= after && after > 0) || (before > 20 && 20 >= after && after > 10))
        return kTpLowVoice;
    return 0;
}

void player_round_upkeep(unit::player_unit_t& player, act::act_list_t& acts,
                         const unit::unit_t* partner) {
    system_t* system = player.system();
    if (system == nullptr || data::result_section().result != -1) return;
    pc_t& pc = unit_pc_get(player);
    const bool was_marked = pc.turn_end_mark;
    pc.turn_end_mark = true;

    emit_condition_results(acts, player, partner, false);
    count_down_stopped_world(player, acts, partner);
    count_down_loss(player, acts, partner);
    spawn_periodic_traps(player, acts, partner);
    const bool leveled = check_player_level(player, acts);
    hp_change_t record;
    collect_hp_changes(player, acts, partner, record, 0, kHpFromAll, false);
    if (was_marked && !leveled && party_member_alive(*system))
        notify_boss(acts, any_boss_alive(*system));

    std::int32_t& hunger = system->floor_state.first_value;
    if (hunger < 0) {
        hunger = 1;
        data::set_ivalue(kHungerVar, 1);
        system->turn.gauge_counter = 0;
    } else if (was_marked && !player.has_passive(kNoRegenerationPassive) && player.hp() >= 1.0) {
        natural_change(*system, player, acts, record);
    }

    if (!record.empty() && (hunger != 0 || player.has_passive(kHungerPassive)))
        record.total = std::min(record.total, 0);
    if (!record.empty()) {
        const std::shared_ptr<unit::unit_t> keep = active_player(*system);
        if (apply_hp_change(acts, player, record, partner)) {
            release_hug(acts, player, partner);
            record_player_defeat(*system, nullptr, player, record.first_damage_cause, nullptr);
        }
    }

    // The DP the companions living on it cost, unless the battle has ended.
    if (data::result_section().result != -1) return;
    const dp_drain_t drained = drain_dp(player);
    if (!drained.changed) return;
    push_change_dp(acts, player, drained.dp, nullptr);
    release_dp_bound(drained.dependents);
}

act::act_list_t pass_player_turn(system_t& system) {
    act::act_list_t acts;
    advance_log_sequence();
    for (const auto& [id, object] : system.units)
        if (auto* unit = dynamic_cast<unit::unit_t*>(object.get())) unit_log_get(*unit).reset();
    if (const auto player = active_player(system)) {
        if (player->turn_toggle() == 0) {
            player_round_upkeep(*player, acts, nullptr);
        } else if (player->speed_state() != 0) {
            log_t& controller = unit_log_get(*player);
            controller.turn_toggle = controller.turn_toggle == 0 ? 1 : 0;
        }
    }
    system.extra_pending = {true, true};
    return acts;
}

}  // namespace vessik::battle::logic
