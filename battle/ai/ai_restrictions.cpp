// The skill restrictions of a computer unit's passive effects.
#include "battle/ai/ai_restrictions.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "battle/ai/ai_traits.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace vessik::battle::logic {
namespace {

// Passive kinds read here.
constexpr info::passive kRestrictByEntry = 87;
constexpr info::passive kForcedOpening = 98;
constexpr info::passive kRestrictByHp = 117;
constexpr info::passive kRestrictUntilStruck = 122;
constexpr info::passive kConditionalSwap = 123;
constexpr info::passive kBossOnceOnly = 141;
constexpr info::passive kRestrictByReservation = 162;
constexpr info::passive kRestrictByOwnEntry = 165;

// The same masks read a unit's flags and the controller's struck_by word: the low byte is the
// player side, the next byte the enemy side.
constexpr std::uint32_t kPlayerSideBits = 0x00FF;
constexpr std::uint32_t kEnemySideBits = 0xFF00;
constexpr std::uint32_t kPlayerUnitBit = 0x0001;

// Removes every entry with this id, duplicates included, and answers whether one of them carried a
// flag. False can also mean that nothing was removed, so a caller that needs the difference asks
// holds_id first.
bool erase_id(candidate_list_t& list, std::int32_t id) {
    bool flagged = false;
    std::erase_if(list, [&](const skill_list_entry_t& entry) {
        if (static_cast<std::int32_t>(entry.skill.id) != id) return false;
        flagged = flagged || entry.flag != 0;
        return true;
    });
    return flagged;
}

bool holds_id(const candidate_list_t& list, std::int32_t id) {
    return std::any_of(list.begin(), list.end(), [id](const skill_list_entry_t& entry) {
        return static_cast<std::int32_t>(entry.skill.id) == id;
    });
}

void erase_in(candidate_list_t& list, const std::set<std::int32_t>& ids) {
    std::erase_if(list, [&](const skill_list_entry_t& entry) {
        return ids.contains(static_cast<std::int32_t>(entry.skill.id));
    });
}

// An id leaves the list only when it is both in `ids` and recorded in the controller's
// used_skills; a listed skill not yet used stays.
void erase_used(candidate_list_t& list, const std::set<std::int32_t>& ids, const ai_t& controller) {
    std::erase_if(list, [&](const skill_list_entry_t& entry) {
        const auto id = static_cast<std::int32_t>(entry.skill.id);
        return ids.contains(id) && controller.used_skills.contains(id);
    });
}

// Health below 1 counts as dead, so a unit left with 0.5 is not alive here. Without a system the
// answer is false, which makes the "none lives" condition of conditional_skill_swap hold.
bool unit_of_kind_alive(const system_t* system, std::int32_t unit_table_id) {
    if (system == nullptr) return false;
    for (const auto& [id, object] : system->units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit != nullptr && unit->current_record().id() == unit_table_id && unit->hp() >= 1.0)
            return true;
    }
    return false;
}

bool reservation_held(std::int32_t reservation_id) {
    for (const auto& [kind, reservation] : data::dung2_instance().reservations)
        if (reservation && reservation->id == reservation_id) return true;
    return false;
}

// Kind 122: whether p1 is restricted now, by the struck-by flags.
bool restricted_until_struck(const unit::unit_t& unit, ai_t& controller,
                             const info::passiveinf_t& record) {
    // A unit with a player-side bit waits for a strike from the enemy side. Other units wait for
    // one from the player side, narrowed to bit 0 when the third parameter is set.
    const std::uint32_t struck = controller.struck_by;
    bool not_struck;
    if ((unit.flags() & kPlayerSideBits) != 0)
        not_struck = (struck & kEnemySideBits) == 0;
    else if (record.param(2) != 0)
        not_struck = (struck & kPlayerUnitBit) == 0;
    else
        not_struck = (struck & kPlayerSideBits) == 0;
    // Until the awaited strike comes, the skill is restricted without a roll, so neither the
    // engine nor the round record changes.
    if (not_struck) return true;
    const double f1 = record.amount(0);
    // Once struck, a chance of zero or less lifts the restriction outright. The negated test sends
    // a NaN the same way.
    if (!(f1 > 0.0)) return false;
    const std::int32_t skill = record.param(0);
    // The outcome is remembered by skill id, so repeated calls agree and a second record for the
    // same skill reuses the first result instead of rolling its own chance.
    if (const auto found = controller.round_outcomes.find(skill);
        found != controller.round_outcomes.end())
        return found->second;
    // A chance of 1 or more is decided before the draw and leaves the third engine where it was;
    // only chances between 0 and 1 advance it.
    const bool outcome = f1 >= 1.0 || f1 > Xorshift::canonical(controller.third_engine);
    controller.round_outcomes[skill] = outcome;
    return outcome;
}

}  // namespace

bool passive_id_present(std::int32_t id) {
    return id != 0 && id != static_cast<std::int32_t>(0x80000000u);
}

bool conditional_skill_swap(std::uint32_t floor_kind, const system_t* system,
                            candidate_list_t& list, candidate_list_t& substitutes,
                            const info::passiveinf_t& record) {
    // Adding 0.1 before truncating absorbs small rounding errors in the stored number: 0.95
    // becomes 1.05 and reads as mode 1, while 0.85 becomes 0.95 and reads as mode 0.
    const double mode = std::trunc(static_cast<double>(record.amount(1)) + 0.1);
    const std::int32_t p1 = record.param(0), p2 = record.param(1), p3 = record.param(2);
    bool holds;
    if (mode == 0.0)
        holds = true;
    else if (mode == 1.0)
        holds = floor_kind == (static_cast<std::uint32_t>(p1) & 0xFF);
    else if (mode == 2.0)
        holds = unit_of_kind_alive(system, p1);
    else if (mode == 3.0)
        holds = !unit_of_kind_alive(system, p1);
    else
        holds = false;
    if (!holds) return false;
    if (passive_id_present(p3)) {
        // The flag stays 1 when there is nothing to replace. Only when entries of p2 are really in
        // the list does the substitute take over their flag, which is why holds_id is asked before
        // erase_id.
        std::uint8_t flag = 1;
        if (passive_id_present(p2) && holds_id(list, p2)) flag = erase_id(list, p2) ? 1 : 0;
        // Both level values are packed into one parameter: 0x00030002 gives 2 from the low half
        // and 3 from the high half.
        const auto levels = static_cast<std::uint32_t>(record.param(3));
        substitutes.push_back(
            {{static_cast<std::uint32_t>(p3), static_cast<std::uint16_t>(levels & 0xFFFF),
              static_cast<std::uint16_t>(levels >> 16), record.amount(0)},
             0,
             flag});
    } else if (passive_id_present(p2)) {
        // Without a substitute id the record is a plain removal, and the flag of the removed entry
        // is dropped.
        erase_id(list, p2);
    }
    return false;
}

void add_conditional_substitutes(const unit::unit_t& unit, candidate_list_t& list) {
    if (!unit.has_passive(kConditionalSwap)) return;
    const system_t* system = unit.system();
    // Without a system the floor kind is 0, so a mode 1 record whose p1 has a zero low byte still
    // holds.
    const std::uint32_t floor_kind = system != nullptr ? floor_type(system->floor_desc.word) : 0;
    // Substitutes wait here so that a later record cannot remove what an earlier one added. If one
    // record swaps 5 for 6 and the next 6 for 7, the second removes only a 6 that was already in
    // the list, and both new entries are appended. Removals, however, act on the list at once and
    // are seen by later records.
    candidate_list_t substitutes;
    unit.visit_passives(kConditionalSwap, [&](const info::passiveinf_t& record) {
        return conditional_skill_swap(floor_kind, system, list, substitutes, record);
    });
    list.insert(list.end(), substitutes.begin(), substitutes.end());
}

std::int32_t forced_opening_skill(const unit::unit_t& unit, const ai_t& controller,
                                  const candidate_list_t& list) {
    const system_t* system = unit.system();
    if (system == nullptr || system->turn.second_counter > 1 || !unit.has_passive(kForcedOpening))
        return 0;
    // Rolling on a copy means that asking again with the same controller state, unit and list
    // gives the same answer. The copy is shared by all records of the loop, so their order affects
    // the rolls.
    engine64_t draws = controller.fourth_engine;
    for (const auto& [bytes, count] : unit.collect_passives(kForcedOpening)) {
        const info::passiveinf_t record(bytes);
        const std::int32_t p1 = record.param(0);
        // Records whose skill is absent or not in the list are passed over before the roll and use
        // up no draw.
        if (!passive_id_present(p1) || !holds_id(list, p1)) continue;
        if (Xorshift::chance(draws, record.amount(0))) return p1;
    }
    return 0;
}

void remove_boss_once_only_skills(const unit::unit_t& unit, ai_t& controller,
                                  candidate_list_t& list) {
    if (!is_boss(unit) || !unit.has_passive(kBossOnceOnly)) return;
    std::set<std::int32_t> once;
    unit.visit_passives(kBossOnceOnly, [&](const info::passiveinf_t& record) {
        once.insert(record.param(0));
        return false;
    });
    // Tracking is switched on even if none of these skills has been used yet, since erase_used
    // depends on used_skills. Units that fail the test at the top leave the switch untouched.
    controller.tracking_used_skills = true;
    erase_used(list, once, controller);
}

restriction_sets_t restriction_sets(const unit::unit_t& unit, ai_t* controller) {
    restriction_sets_t sets;
    unit.visit_passives(kRestrictByEntry, [&](const info::passiveinf_t& record) {
        const bool held = unit.has_passive_id(record.param(0));
        // With a zero third parameter the skill is restricted while the unit lacks the passive,
        // otherwise while it has it. The fourth parameter then chooses between blocking at once
        // and blocking after use.
        if (record.param(2) == 0 ? !held : held)
            (record.param(3) != 0 ? sets.blocked : sets.once).insert(record.param(1));
        return false;
    });
    if (!is_boss(unit)) return sets;
    const double max_hp = unit.max_hp();
    // Health below 1 counts as 0 and health above the maximum is capped, in line with the alive
    // test in unit_of_kind_alive.
    const double hp = unit.hp() < 1.0 ? 0.0 : std::min(unit.hp(), max_hp);
    const double ratio = hp / max_hp;
    unit.visit_passives(kRestrictByHp, [&](const info::passiveinf_t& record) {
        // The skill is allowed only above the lower bound and up to and including the upper one.
        // With bounds 0.25 and 0.5, a ratio of 0.5 allows it and 0.25 blocks it.
        if (!(record.amount(0) < ratio && ratio <= record.amount(1)))
            sets.blocked.insert(record.param(0));
        return false;
    });
    unit.visit_passives(kRestrictByReservation, [&](const info::passiveinf_t& record) {
        const bool present = reservation_held(record.param(1));
        // A zero third parameter blocks the skill while the reservation is held; any other value
        // blocks it while it is not.
        if (present == (record.param(2) == 0)) sets.blocked.insert(record.param(0));
        return false;
    });
    unit.visit_passives(kRestrictByOwnEntry, [&](const info::passiveinf_t& record) {
        const bool held = unit.has_passive_id(record.param(1));
        // The sense is the reverse of kind 87: here a zero third parameter blocks while the
        // passive is held, not while it is missing.
        if (held == (record.param(2) == 0)) sets.blocked.insert(record.param(0));
        return false;
    });
    // Kind 122 needs the controller's struck_by flags, third engine and round record, so a caller
    // without a controller gets the sets without it.
    if (controller == nullptr) return sets;
    unit.visit_passives(kRestrictUntilStruck, [&](const info::passiveinf_t& record) {
        if (restricted_until_struck(unit, *controller, record))
            (record.param(1) != 0 ? sets.blocked : sets.once).insert(record.param(0));
        return false;
    });
    return sets;
}

// Building the sets may roll a kind 122 chance, so this call can advance the third engine and add
// to the round record as well as shorten the list.
void apply_restriction_passives(unit::unit_t& unit, candidate_list_t& list) {
    ai_t& controller = unit_ai_get(unit);
    const restriction_sets_t sets = restriction_sets(unit, &controller);
    erase_in(list, sets.blocked);
    controller.tracking_used_skills = true;
    if (!sets.once.empty()) erase_used(list, sets.once, controller);
}

}  // namespace vessik::battle::logic
