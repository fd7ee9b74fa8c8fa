// The valets' and enemies' round upkeep (see the header).
#include "battle/logic/npc_upkeep.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "battle/acts/act_orders.h"
#include "battle/ai/approach.h"
#include "battle/ai/target_relations.h"
#include "battle/logic/condition_results.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/logic/logic_defeat.h"
#include "battle/logic/logic_hug.h"
#include "battle/logic/logic_services.h"
#include "battle/logic/npc_round_entries.h"
#include "battle/logic/npc_turn.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/listener_walk.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/valet_unit.h"
#include "data/records/condition_record.h"
#include "data/records/master_tables.h"
#include "data/records/passive_record.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

constexpr std::uint32_t kRegenBaseConfig = 111;
constexpr std::uint32_t kRegenSlopeConfig = 112;
constexpr std::uint32_t kRegenScaleConfig = 113;
// Byte 51 bit 0x04 of a condition record: no nap while it holds.
constexpr std::uint8_t kNoNapBit = 0x04;

// -1 stands for no result yet; the upkeep stops early once another value is there.
bool result_recorded() {
    return data::result_section().result != -1;
}

// Converting a double outside the target range is undefined in C++, so the limits are tested
// before the cast: 3e9 gives 2147483647, and NaN gives 0.
std::int32_t saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// The round's controller bookkeeping: the round record of chance outcomes
// is cleared, the turn-end mark is set (its old value answered) and the two
// engines of the skill choice step once.
bool start_round(unit::unit_t& unit) {
    ai_t& ai = unit_ai_get(unit);
    ai.round_outcomes.clear();
    const bool was_marked = ai.turn_end_mark;
    ai.turn_end_mark = true;
    ai.third_engine.next();
    ai.fourth_engine.next();
    return was_marked;
}

std::shared_ptr<unit::unit_t> shared_of(unit::unit_t& unit) {
    if (system_t* system = unit.system()) {
        const auto found = system->units.find(unit.id());
        // The pointer comparison rejects a different object registered under the same id. A unit
        // not found gives null, and then the caller holds no extra reference.
        if (found != system->units.end() && found->second.get() == &unit)
            return std::dynamic_pointer_cast<unit::unit_t>(found->second);
    }
    return nullptr;
}

// Applies a non-empty record, keeping the unit alive for the follow-ups;
// true when the unit died of it.
bool apply_kept_alive(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* partner,
                      hp_change_t& record) {
    if (record.empty()) return false;
    // This reference ends with the function. Callers that go on using the unit after its death
    // must hold their own.
    const std::shared_ptr<unit::unit_t> keep = shared_of(unit);
    return apply_hp_change(acts, unit, record, partner);
}

bool adjacent(const unit::unit_t& a, const unit::unit_t& b) {
    return rects_adjacent(area_rect(a), area_rect(b));
}

// A fraction below one does not count: 0.6 hit points is dead.
bool alive(const unit::unit_t& unit) {
    return unit.hp() >= 1.0;
}

// A registered unit (a companion) answering `test`; the walk stops at the
// first.
template <typename Test>
bool any_registered(system_t& system, Test&& test) {
    return event_broadcast(system.listeners, [&](unit::object_t& object) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(&object);
        return unit != nullptr && test(*unit);
    });
}

// The tests an awake enemy passes before it may fall asleep, short of the
// chance draw.
bool may_fall_asleep(unit::enemy_unit_t& enemy, system_t& system) {
    // Sleep needs a room, nobody in reach, no condition that forbids a nap, nothing of
    // system.lowers under the area and no exit next to the first cell. The first test that fails
    // answers false.
    const std::int32_t room = unit_room(enemy);
    if (room == -1) return false;
    const auto player = active_player(system);
    const bool anyone = player || any_registered(system, alive);
    if (anyone) {
        const reach_t reach = perception_reach(enemy);
        if (player && in_reach(enemy, *player, room, reach)) return false;
        if (any_registered(system, [&](const unit::unit_t& other) {
                return in_reach(enemy, other, room, reach);
            }))
            return false;
    }
    for (const std::int32_t id : condition_ids(enemy)) {
        const info::conditioninf_t record = info::conditioninf_by_id(id);
        if (record && (record.flags() & kNoNapBit) != 0) return false;
    }
    if (system.lowers.any_in_rect(area_rect(enemy))) return false;
    if (const stratum::implement_t* floor = system.floor_holder().layout()) {
        const stratum::point_t first{enemy.area().x0, enemy.area().y0};
        for (const stratum::grid_no exit : floor->room_cells(room)) {
            const stratum::point_t cell = stratum::grid_from_index(exit);
            // Diagonal neighbours count too: with the first cell at (6, 4), an exit at (5, 5) is
            // at distance 1 and prevents the nap.
            if (std::max(std::abs(cell.x - first.x), std::abs(cell.y - first.y)) <= 1) return false;
        }
    }
    return true;
}

// The nap chance: the largest kind-84 chance, at least 0.
double nap_chance(const unit::unit_t& unit) {
    double p = 0.0;
    for (const auto& [record, count] : unit.collect_passives(kNapPassive))
        p = std::max(p, static_cast<double>(info::passiveinf_t(record).amount(1)));
    return p;
}

}  // namespace

// Adds the unit's whole units to the record and answers whether there were any. Gains go into the
// total alone; losses may also set the cause and be listed in amounts.
bool take_natural_change(unit::unit_t& unit, hp_change_t& record, bool with_amounts) {
    std::int32_t d = unit.take_whole_units();
    if (d == 0) return false;
    const system_t* system = unit.system();
    const bool capped =
        system != nullptr && (floor_attributes(system->difficulty) & kCappedLossFloor) != 0;
    // On a floor with capped loss -4 becomes -1, while gains pass unchanged.
    if (capped && d < -1) d = -1;
    record.total = saturate(static_cast<double>(record.total) + d);
    if (d < 0) {
        // An earlier cause stays, since settle_enemy_hp_change passes the first one to the defeat
        // orders.
        if (record.first_damage_cause == -1) record.first_damage_cause = kNaturalLossCause;
        if (with_amounts) record.amounts.push_back(d);
    }
    return true;
}

void accrue_regeneration(unit::unit_t& unit, double max_hp) {
    const double base = ::battle_config().get_int(kRegenBaseConfig, 200);
    const double slope = ::battle_config().get_real(kRegenSlopeConfig, 1.0);
    const double scale = ::battle_config().get_real(kRegenScaleConfig, 0.5);
    // With the default settings a level 20 unit gets 0.5 * (200 - 20) = 90. From level 200 on the
    // value is 0 or less, and the clamp below turns that into no regeneration.
    const double x = scale * (base - slope * unit.level());
    double factor = 1.0;
    for (const auto& [record, count] : unit.collect_passives(kRegenerationPassive)) {
        const double value = info::passiveinf_t(record).amount_a();
        // Positive amounts add up by count: 0.5 held twice makes the factor 2. With 90 from above
        // and 50 maximum hit points, that accrues 9000 instead of 4500.
        if (value > 0.0) factor += value * count;
    }
    const std::int32_t n = saturate(std::trunc(std::max(0.0, x) * max_hp * factor));
    std::int64_t accumulator = unit.general();
    // A remainder of the opposite sign is dropped, so new regeneration does not first have to pay
    // off an old loss. The 64-bit sum cannot overflow before it is saturated.
    if ((n > 0 && accumulator < 0) || (n < 0 && accumulator > 0)) accumulator = 0;
    unit.set_general(saturate(static_cast<double>(accumulator + n)));
}

void settle_hp_change(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* partner,
                      hp_change_t& record) {
    // Held here as well, because the release and the vanish orders still use the unit after
    // apply_kept_alive has let go of its own reference.
    const std::shared_ptr<unit::unit_t> keep = shared_of(unit);
    if (!apply_kept_alive(acts, unit, partner, record)) return;
    release_hug(acts, unit, partner);
    emit_vanish(acts, unit, 0);
}

// Follows the same course as settle_hp_change, but a death ends in defeat orders that receive the
// first damage cause.
void settle_enemy_hp_change(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* partner,
                            hp_change_t& record) {
    const std::shared_ptr<unit::unit_t> keep = shared_of(unit);
    if (!apply_kept_alive(acts, unit, partner, record)) return;
    release_hug(acts, unit, partner);
    defeat_orders(acts, nullptr, unit, record.first_damage_cause, partner, 0, true);
}

void valet_round_upkeep(unit::valet_unit_t& valet, act::act_list_t& acts,
                        const unit::unit_t* partner, std::int32_t stage, bool announce) {
    hp_change_t record;
    // The announcing call does the whole round; the other collects and settles the changes for its
    // stage alone. Once a result is recorded, the announcing call returns before anything is
    // settled.
    if (announce) {
        if (result_recorded()) return;
        const bool was_marked = start_round(valet);
        recheck_visibility(acts, valet);
        emit_condition_results(acts, valet, partner, false);
        collect_hp_changes(valet, acts, partner, record, stage, kHpFromAll, false);
        // was_marked is the mark from before start_round, so natural change waits until a round
        // after the one that first set it. A valet that is already dead gets none.
        if (was_marked && !valet.has_passive(kNoRegenerationPassive) && alive(valet)) {
            // NaN means that collecting the changes left the maximum unset.
            if (std::isnan(record.max_hp)) record.max_hp = valet.max_hp();
            // Without player_tp nothing new accrues, but whole units already there are still taken
            // below.
            if (unit::player_tp() > 0) accrue_regeneration(valet, record.max_hp);
            take_natural_change(valet, record, false);
        }
    } else {
        collect_hp_changes(valet, acts, partner, record, stage, kHpFromAll, false);
    }
    settle_hp_change(acts, valet, partner, record);
}

void enemy_round_upkeep(unit::enemy_unit_t& enemy, act::act_list_t& acts,
                        const unit::unit_t* partner, std::int32_t stage) {
    auto start = std::make_shared<act::on_enemy_t>();
    if (partner != nullptr) {
        start->units = {enemy.id(), partner->id()};
        start->wait_for_actors = false;
    } else {
        start->unit = enemy.id();
    }
    // The start order goes out ahead of the result test, so it is appended even when the rest of
    // the upkeep is skipped.
    acts.push_back(std::move(start));
    if (result_recorded()) return;
    start_round(enemy);
    system_t* system = enemy.system();
    // While stw is set, the nap, its countdown and the visibility check are left out. Conditions
    // and hit point changes still run and are told of it.
    const bool stopped = system != nullptr && system->floor_state.stw != nullptr;
    if (!stopped) {
        // A sleeping enemy ends its upkeep here, without condition results or hit point changes
        // this round.
        if (enemy.has_passive(kNapPassive) && enemy_nap(enemy, acts, partner)) return;
        ai_t& ai = unit_ai_get(enemy);
        if (ai.nap_countdown > 0) --ai.nap_countdown;
        recheck_visibility(acts, enemy);
    }
    emit_condition_results(acts, enemy, partner, stopped);
    hp_change_t record;
    collect_hp_changes(enemy, acts, partner, record, stage, kHpFromAll, stopped);
    settle_enemy_hp_change(acts, enemy, partner, record);
}

// True means the enemy is asleep, whether still or newly. Contact with the player or a registered
// unit wakes it, and false then lets the upkeep go on in the same round.
bool enemy_nap(unit::enemy_unit_t& enemy, act::act_list_t& acts, const unit::unit_t* partner) {
    system_t* system = enemy.system();
    if (system == nullptr) return false;
    if (enemy.has_passive_id(kNapCondition)) {
        const auto player = active_player(*system);
        if (player && adjacent(enemy, *player) && wake_enemy(enemy, acts, partner)) return false;
        if (any_registered(*system,
                           [&](const unit::unit_t& other) { return adjacent(enemy, other); }) &&
            wake_enemy(enemy, acts, partner))
            return false;
        return true;
    }
    if (!may_fall_asleep(enemy, *system)) return false;
    ai_t& ai = unit_ai_get(enemy);
    // The item is rolled on first need, because its engine makes the draw below. The draw comes
    // after the other tests, so a refused nap does not advance the engine.
    if (!ai.held_item)
        ai.held_item = std::make_unique<held_item_t>(unit::npc_unit_t::roll_held_item(enemy));
    if (!Xorshift::chance(ai.held_item->engine, nap_chance(enemy))) return false;
    const info::conditioninf_t nap = info::conditioninf_by_id(kNapCondition);
    if (!nap) return false;
    // Must be taken before the condition is added, since the emitted change is given the lists
    // from before and after.
    const condition_ids_t before = condition_ids(enemy);
    if (!enemy.add_passive(nap, kNapDuration).exists) return false;
    emit_condition_change(acts, enemy, before, condition_ids(enemy), {}, partner, 0);
    return true;
}

bool wake_enemy(unit::enemy_unit_t& enemy, act::act_list_t& acts, const unit::unit_t* partner) {
    const condition_ids_t before = condition_ids(enemy);
    // The search relies on condition_ids being in ascending order. An enemy without the nap
    // condition answers false and emits nothing.
    if (!std::binary_search(before.begin(), before.end(), kNapCondition)) return false;
    enemy.remove_condition(kNapCondition);
    emit_condition_change(acts, enemy, before, condition_ids(enemy), {}, partner, 0);
    return true;
}

}  // namespace vessik::battle::logic
