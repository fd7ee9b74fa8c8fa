// Robbing items (see the header).
#include "battle/actions/steal_action.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "battle/actions/steal_candidates.h"
#include "battle/acts/act_action.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/system/initial_items.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "battle/view/logic_view_entries.h"
#include "data/items/item_labels.h"
#include "data/items/item_list.h"
#include "data/items/item_queries.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Decides whether a thief can rob a target and carries the robbery out. is_hit() joins
// steal_possible() and has_loot() and keeps the loot answer per unit; apply() asks it again and
// goes to rob_party() or rob_enemy(). Both choose an item, test it with can_receive() and finish
// in receive_item(), which hands it over, marks the target and logs the line. The random choices
// made here share one action stream, so the order and number of draws affect later results.
constexpr std::size_t kStealStream = 23;
constexpr std::int32_t kStealGuardPassive = 12;
constexpr std::int32_t kFailureText = 174;
constexpr std::int32_t kTakenText = 149;
constexpr std::int32_t kFromPartyText = 87;
constexpr std::int32_t kMakeChanceConfig = 96;
constexpr double kMakeChanceDefault = 0.1;
constexpr std::int32_t kWithdrawTurns = 10;
constexpr double kWornWeight = 20.0;

// The item classes an enemy victim without loot may yield; doubles weigh
// double.
constexpr std::array<std::int32_t, 13> kMadeClasses = {
    0x21000020, 0x21000021, 0x21000022, 0x21000023, 0x21000024, 0x21000030, 0x21000030,
    0x21000040, 0x21000060, 0x21000061, 0x21000061, 0x21000062, 0x21000062};

// Each call builds a new list object on the save's item section. Callers add and erase through
// such short-lived lists, so the list has to work on the section itself and not on a copy.
data::item_list_t party_items() {
    return data::item_list_t(data::sections().items);
}

std::int32_t master_id(const data::item_t& item) {
    return item.master != nullptr ? info::unitinf_t(item.master).id() : 0;
}

bool is_worn(const data::item_t& item) {
    // `count_or_owner` holds the owner for equipment and a count for other items, so the equipment
    // test is needed: a stack of 3 is not worn.
    return item.is_equipment() && item.count_or_owner != 0;
}

// An item the thief's kind may take: any with a record, for a gold thief
// only the gold item.
bool takeable(const data::item_t& item, bool gold) {
    return item.master != nullptr && (!gold || master_id(item) == kGoldItem);
}

Xorshift::xorshift_t<32>& steal_stream() {
    return action_stream(kStealStream);
}

// An allied thief's item becomes identified when the dungeon knows its id,
// unless its own flags already settle it.
void apply_identification(data::item_t& item) {
    const std::uint32_t mark = item.flags & (data::kItemUnidentified | data::kItemIdentified);
    const bool always = item.master != nullptr &&
                        (item.master[data::kMasterFlagByte] & data::kMasterAlwaysIdentified) != 0;
    // With neither mark set, an always-identified master ends it here. An item marked unidentified
    // goes on to the lookup even with such a master.
    if ((mark == 0 && always) || (item.flags & data::kItemIdentified) != 0) return;
    if (data::dungeon_instance().get().identify.get().state(item.id).outcome == 2)
        item.flags = (item.flags & ~data::kItemUnidentified) | data::kItemIdentified;
}

// The item an enemy victim without loot yields on a successful roll: a
// class drawn from kMadeClasses, then a candidate of that class at the
// floor's level, shuffled and picked by weight.
data::item_t made_item(system_t& system) {
    // The class draw, the shuffle and the weighted pick use this stream in that order; reordering
    // them changes which item comes out.
    Xorshift::xorshift_t<32>& stream = steal_stream();
    const std::int32_t group =
        kMadeClasses[uniform_below(stream, static_cast<std::uint32_t>(kMadeClasses.size()))];
    steal_request_t request;
    request.level = system.floor_desc.level;
    request.group = group;
    steal_candidates(system.difficulty.id(), request);
    auto& entries = request.candidates.entries;
    shuffle_weighted(stream, entries.begin(), entries.end());
    const info::unitinf_t* record = weighted_pick_summed(stream, entries);
    // No candidate of the drawn class leaves nothing to pick, and the empty item tells rob_enemy()
    // to try the configured one.
    if (record == nullptr || !*record) return {};
    data::item_t item;
    item.id = record->id();
    item.master = record->bytes();
    const std::int32_t kind = record->kind();
    // Equipment gets no count, because a nonzero `count_or_owner` would make it count as worn.
    if (kind >= 7 && kind <= 9) {
        item.flags = data::kItemEquipment;
    } else {
        item.count_or_owner = 1;
    }
    data::equipment_engines_t engines = acquisition_engines(system);
    item.decide_identified(0, 0,
                           {&data::dungeon_instance().change().identify.get(), &engines.identify,
                            &engines.identify_streak});
    // decide_identified() works on a local set of engines through pointers; without storing them
    // back, its advances would be lost.
    store_acquisition_engines(system, engines);
    return item;
}

// The configured pick of the battle's held-item values, when it names an
// item.
data::item_t configured_item(system_t& system) {
    const info::unitinf_t record =
        info::find_unitinf(data::config_weighted_pick(system.ritem, false));
    if (!record || record.kind() < 6 || record.kind() > 11) return {};
    return data::item_t::make(record.bytes(), 0);
}

// Takes out the first carried item, front first, that the thief may take;
// an empty item when none, the victim's record then untouched.
data::item_t take_carried(unit::enemy_unit_t& victim, bool gold) {
    const std::deque<data::item_t>& carried = victim.status().carried;
    const auto found = std::find_if(carried.begin(), carried.end(),
                                    [&](const data::item_t& item) { return takeable(item, gold); });
    if (found == carried.end()) return {};
    // The position is kept as an index because `found` points into the victim's own deque, which
    // take_carried() hands over on the next line.
    const auto index = static_cast<std::size_t>(found - carried.begin());
    std::deque<data::item_t> rest = victim.take_carried();
    const data::item_t taken = rest[index];
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(index));
    // With A, B, C carried and B taken, carry() gets C and then A. The order in which carry()
    // inserts therefore decides what the next front-first search meets.
    for (auto item = rest.rbegin(); item != rest.rend(); ++item) victim.carry(*item);
    return taken;
}

void raise_withdrawal(unit::unit_t& thief) {
    ai_t& ai = unit_ai_get(thief);
    // Never shortens a longer withdrawal: 3 becomes 10, while 15 stays.
    ai.withdraw_count = std::max(ai.withdraw_count, kWithdrawTurns);
}

}  // namespace

double steal_weight(std::int32_t id) {
    static std::mutex guard;
    static std::map<std::int32_t, double> weights = {
        {0x21000020, 3.0},  {0x21000021, 3.0},  {0x21000022, 3.0},  {0x21000023, 3.0},
        {0x21000024, 3.0},  {0x21000030, 6.0},  {0x21000040, 10.0}, {0x21000050, 3.0},
        {0x21000060, 20.0}, {0x21000061, 10.0}, {0x21000062, 1.0},  {0x21000063, 10.0},
    };
    const std::lock_guard<std::mutex> lock(guard);
    // The lookup inserts a 0.0 entry for an unknown id, so even a read may change the map and
    // needs the lock.
    return weights[id];
}

bool is_gold_thief(const info::unitinf_t& thief) {
    return thief && (thief.flags72() & 0x02) != 0;
}

bool steal_possible(const unit::unit_t& thief, const unit::unit_t& victim) {
    if (is_object_target(victim) || is_player_unit(thief) || is_companion(victim)) return false;
    if (player_side_flags(thief) != 0) {
        const data::item_list_t items = party_items();
        return items.items().size() < items.limit();
    }
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&thief);
    if (enemy == nullptr) return false;
    // Once receive_item() has given a thief without the rank bit something to carry, this test
    // stops its next robbery.
    return (enemy_side_flags(thief) & 0x02) != 0 || enemy->status().carried.empty();
}

bool has_loot(const unit::unit_t& victim, const info::unitinf_t& thief) {
    const bool gold = is_gold_thief(thief);
    if (player_side_flags(victim) == 0) {
        const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&victim);
        if (gold) {
            const auto& ai = victim.controllers().ai;
            // A gold thief may try any such victim that has not been marked by rob_enemy(), even
            // one carrying no gold. After the mark, only a carried gold item counts.
            if (ai == nullptr || !ai->stolen_item) return true;
        }
        if (enemy == nullptr) return false;
        for (const data::item_t& item : enemy->status().carried)
            if (takeable(item, gold)) return true;
        return false;
    }
    const data::item_list_t items = party_items();
    for (const data::item_t& item : items.items())
        if (takeable(item, gold) && !data::is_sealed_and_worn(item)) return true;
    return false;
}

bool steal_t::is_hit(participant_t& target) {
    unit::unit_t& thief = *user->unit;
    // Asked anew on each call, ahead of the stored answer, because the thief's load or the party's
    // free room can change between two targets.
    if (!steal_possible(thief, *target.unit)) return false;
    const auto key = static_cast<gameid::UNIT_ID>(target.unit->id());
    if (const auto found = unit_answers.find(key); found != unit_answers.end())
        return found->second == 0;
    // 0 stands for a hit and 1 for a miss. The stored 0 outlives the loot, so a second robbery of
    // the same unit can reach rob_enemy() with nothing left to take.
    const std::int32_t answer = has_loot(*target.unit, thief.current_record()) ? 0 : 1;
    unit_answers[key] = answer;
    return answer == 0;
}

bool steal_t::apply(act::subject_t& subject, participant_t& target) {
    if (subject.hit_result < 2 || !is_hit(target)) return false;
    // Splits victims by the same flags as has_loot(), so the loot is taken from the belongings
    // that were tested.
    if (player_side_flags(*target.unit) != 0) return rob_party(target);
    if (dynamic_cast<unit::enemy_unit_t*>(target.unit) != nullptr) return rob_enemy(target);
    return false;
}

void steal_t::log_failure() {
    data::text_builder_t line = data::text_table().plain(kFailureText);
    unit::append_colored_name(line, *user->unit);
    push_show_log<4>(*act, line.to_text());
}

bool steal_t::can_receive(const data::item_t& item) const {
    if (item.id == 0) return false;
    unit::unit_t& thief = *user->unit;
    // For an allied thief, can_add() must answer 0, and a worn piece is refused until its owner is
    // cleared.
    if (player_side_flags(thief) != 0) return !is_worn(item) && party_items().can_add(item) == 0;
    return dynamic_cast<unit::enemy_unit_t*>(&thief) != nullptr;
}

bool steal_t::receive_item(participant_t& target, data::item_t item, std::int32_t enemy_text) {
    // Nothing has changed when this fails, so the caller still has to deal with the item.
    if (!can_receive(item)) return false;
    unit::unit_t& thief = *user->unit;
    std::int32_t text = enemy_text;
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&thief)) {
        enemy->carry(item);
        raise_withdrawal(thief);
    } else {
        // Has to come before add() and the label below, as both use this copy and its flags.
        apply_identification(item);
        party_items().add(item);
        text = kTakenText;
    }
    target.small_state[kItemStolenState] = 1;
    data::text_builder_t line = data::text_table().plain(text);
    line.set_slot(data::kSlotItem, data::item_label_with_count(item).c_str());
    push_show_log<4>(*act, line.to_text());
    return true;
}

bool steal_t::rob_party(participant_t& target) {
    unit::unit_t& victim = *target.unit;
    // Tested before any draw, so a guarded victim leaves the steal stream as it was.
    if (victim.has_passive(kStealGuardPassive)) {
        log_failure();
        return false;
    }
    const bool gold = is_gold_thief(user->unit->current_record());
    data::item_list_t items = party_items();
    std::vector<weighted_value_t<std::size_t>> candidates;
    // Candidates hold indices into `items`, so the list must not change before the picked entry is
    // read.
    for (std::size_t k = 0; k < items.items().size(); ++k) {
        const data::item_t& item = items.items()[k];
        if (data::is_sealed_and_worn(item)) continue;
        double weight = 0.0;
        if (gold) {
            weight = master_id(item) == kGoldItem ? 1.0 : 0.0;
        } else if (is_worn(item)) {
            weight = kWornWeight;
        } else if (item.master != nullptr) {
            // An id without a weight gives 0 and is left out below. The list can thus end up empty
            // although has_loot() found something.
            weight = steal_weight(master_id(item));
        }
        if (weight > 0.0) candidates.push_back({weight, k});
    }
    if (candidates.empty()) {
        log_failure();
        return false;
    }
    Xorshift::xorshift_t<32>& stream = steal_stream();
    shuffle_weighted(stream, candidates.begin(), candidates.end());
    // The pick can be dereferenced because the list is not empty and each weight in it is above 0.
    const std::size_t index = *weighted_pick_summed(stream, candidates);

    data::item_t& entry = items.items()[index];
    data::item_t copy = entry;
    // Clearing the owner keeps the stolen piece from counting as worn by the thief; from a stack
    // of 5 the thief gets a count of 1.
    if (copy.is_equipment()) {
        copy.count_or_owner = 0;
    } else {
        copy.count_or_owner = 1;
    }
    // The thief must be able to take the copy before the entry goes, or the
    // party would lose it for nothing.
    if (!can_receive(copy)) {
        log_failure();
        return false;
    }
    // `entry` refers into the list, so unequipping comes before the erase, and only `copy` is used
    // afterwards.
    if (is_worn(entry)) items.unequip(&entry);
    items.erase(&entry, false);
    receive_item(target, copy, kFromPartyText);
    if (is_player_unit(victim)) {
        view_suborder_sink_t sink(*act, false);
        check_floor_under(victim, unit_pc_get(victim), sink);
    }
    return true;
}

bool steal_t::rob_enemy(participant_t& target) {
    // The reference cast would throw on another unit type; apply() has checked the type before
    // coming here.
    auto& victim = dynamic_cast<unit::enemy_unit_t&>(*target.unit);
    const bool gold = is_gold_thief(user->unit->current_record());
    data::item_t item = take_carried(victim, gold);
    // Kept now because `item` may be replaced below, and only an item that came from the victim
    // may be given back to it.
    const bool carried = item.id != 0;
    // The roll comes last in the condition, so it uses up a draw only when nothing was carried,
    // the thief is no gold thief and a system exists.
    if (item.id == 0 && !gold && system != nullptr &&
        Xorshift::chance(steal_stream(),
                         ::battle_config().get_real(kMakeChanceConfig, kMakeChanceDefault)))
        item = made_item(*system);
    if (item.id == 0 && system != nullptr) item = configured_item(*system);
    if (item.id == 0) return false;
    // Set as soon as an item is found, even if the thief then cannot take it.
    unit_ai_get(victim).stolen_item = true;
    if (!can_receive(item)) {
        // A carried item the thief cannot take stays with its holder.
        if (carried) victim.carry(item);
        return false;
    }
    return receive_item(target, item, kTakenText);
}

std::int32_t steal_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                            const info::skillinf_t& /*effect*/, std::int32_t prior) {
    // Runs the two tests of is_hit() on the present state, without the stored answers.
    if (steal_possible(user, candidate) && has_loot(candidate, user.current_record()))
        return kVerdictUseful;
    if ((enemy_side_flags(user) & 0x02) != 0 && prior == 1) return kVerdictNeutral;
    return kVerdictForbidden;
}

}  // namespace vessik::battle::logic
