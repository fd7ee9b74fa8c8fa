// The condition-giving actions' shared routine (see the header).
#include "battle/damage/base_add_condition.h"

#include <cmath>
#include <tuple>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/damage/condition_marks.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/effect_list.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"
#include "data/items/item_list.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Decides whether an action's condition takes hold of a target, and puts it there. add_condition
// looks up the condition named by the effect and picks a direction: to the target, or back to the
// user when the target reflects it. is_hit_on then combines the fixed exclusions of can_receive
// with the resistance rolls of passes, remembering the answer per unit. What lands goes through
// add_conditions, which works out turns and log text before applying it. Targets that reflected
// are reported as unaffected, with one log line per unit and cell.
constexpr std::int32_t kResistancePassive = 3;
constexpr std::int32_t kProtectionPassive = 38;
constexpr std::int32_t kPotencyPassive = 100;
constexpr std::int32_t kExtraTurnsPassive = 111;
constexpr std::int32_t kAnyKey = INT32_MIN;
// A party unit that already holds a renewable condition resists it again
// with btConfig real 40 (default 0).
constexpr std::int32_t kRenewalResistConfig = 40;
// The wear condition reaches party units wearing a piece of master kind 7
// above minus btConfig integer 10 (default 99).
constexpr std::int32_t kWornKind = 7;
constexpr std::int32_t kWearFloorConfig = 10;
constexpr std::int32_t kWearFloorDefault = 99;
// The texts of a target that showed no effect: with and without the
// skill's name.
constexpr std::int32_t kNoEffectSkillText = 193;
constexpr std::int32_t kNoEffectText = 194;
// The cue of a reaction to a renewable condition.
constexpr std::int32_t kReactionCue = 12;
constexpr std::uint8_t kTakesCues = 0x20;

// Condition bytes: 50 bit 2 not for units with side bit 1; 50 bits 3 and 7
// and 51 bit 0 renewable kinds; 50 bit 7 also covered by resistances to any
// condition; 52 bit 1 not for protected units.
constexpr std::uint8_t kNotForCompanions = 0x04;
constexpr std::uint8_t kRenewableA = 0x08;
constexpr std::uint8_t kAnyResistance = 0x80;
constexpr std::uint8_t kRenewableB = 0x01;
constexpr std::uint8_t kNotForProtected = 0x02;

bool wears_piece(const unit::unit_t& unit) {
    if (!is_player_unit(unit)) return false;
    // With the default floor of 99 a modifier of -98 still counts, while -99 does not.
    const std::int32_t floor = ::battle_config().get_int(kWearFloorConfig, kWearFloorDefault);
    const auto owner = static_cast<std::int32_t>(unit.current_record().id());
    // count_or_owner is compared with an owner only once the item is known to be equipment, and
    // the master is checked for null before its kind is read.
    for (const data::item_t& item : data::sections().items.get().items)
        if (item.is_equipment() && item.master != nullptr && item.count_or_owner == owner &&
            info::unitinf_t(item.master).kind() == kWornKind && item.modifier() > -floor)
            return true;
    return false;
}

bool in_any_hug(const unit::unit_t& unit) {
    return unit.own_hug() != nullptr || unit.hugged_by() != nullptr;
}

// The smallest integer is a wildcard key, honoured only if the caller allows it: resistances do so
// for conditions with the any-resistance bit, potency entries for every condition.
bool key_covers(std::int32_t key, const info::conditioninf_t& condition, bool any_key_counts) {
    return key == condition.id() || (key == kAnyKey && any_key_counts);
}

// The victim's own table holds entries of the condition.
bool holds_entries_of(const unit::unit_t& unit, std::int32_t id) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr) return false;
    // The table is not keyed by condition id, so its entries are scanned one by one.
    for (const auto& [kind, entry] : *table)
        if (entry.id == id) return true;
    return false;
}

// The renewal roll and the resistance roll draw from the same stream, chosen by the victim's
// flags, so their order affects the results.
Xorshift::xorshift_t<32>& roll_stream(const unit::unit_t& victim) {
    return hit_stream(static_cast<std::int32_t>(enemy_side_flags(victim)));
}

}  // namespace

// Answers 0, meaning undecided: passes then goes on to the resistance roll, and a forced condition
// gets through. A positive answer would let the condition land, a negative one would stop it.
std::int32_t base_add_condition_t::chance_roll(participant_t& /*target*/,
                                               const info::conditioninf_t& /*condition*/) {
    return 0;
}

bool base_add_condition_t::can_receive(participant_t& target,
                                       const info::conditioninf_t& condition) {
    if (!condition || target.unit->hp() < 1.0) return false;
    const unit::unit_t& unit = *target.unit;
    // The wear condition is settled here by equipment alone; the object, companion, protection and
    // hug rules below do not apply to it.
    if (condition.id() == kWearCondition) return wears_piece(unit);
    if (is_object_target(unit)) return false;
    if ((condition.flags50() & kNotForCompanions) != 0 && is_companion(unit)) return false;
    if ((condition.flags52() & kNotForProtected) != 0 && unit.has_passive(kProtectionPassive))
        return false;
    // A hug needs both sides free: either the target or the user being in one already rules it
    // out.
    if (condition.id() == kHugCondition && (in_any_hug(unit) || in_any_hug(*user->unit)))
        return false;
    return true;
}

bool base_add_condition_t::passes(participant_t& target, const info::conditioninf_t& condition,
                                  bool forced) {
    // A forced condition skips resistance and renewal; only a negative chance_roll can stop it.
    if (forced) return chance_roll(target, condition) >= 0;
    const unit::unit_t& unit = *target.unit;
    const auto level = static_cast<std::uint32_t>(rank_level(unit));
    const bool any_key = (condition.flags50() & kAnyResistance) != 0;
    double resist = 0.0;
    const bool immune = unit.visit_passives(kResistancePassive, [&](const info::passiveinf_t& e) {
        if (!key_covers(e.param(0), condition, any_key)) return false;
        const double value = e.amount(level);
        resist += value;
        // A single entry of 1 or more means immunity and ends the visit. Smaller entries add up
        // instead, so 0.6 and 0.5 give 1.1 without immunity, and potency can still bring that
        // down.
        return value >= 1.0;
    });
    if (immune) return false;
    const bool renewable = (condition.flags() & kRenewableB) != 0 ||
                           (condition.flags50() & (kRenewableA | kAnyResistance)) != 0;
    // The chance comes last in the chain, so the stream is drawn from only for a player unit that
    // already holds this renewable condition.
    if (is_player_unit(unit) && renewable && condition.id() != kWearCondition &&
        holds_entries_of(unit, condition.id()) &&
        Xorshift::chance(roll_stream(unit), ::battle_config().get_real(kRenewalResistConfig, 0.0)))
        return false;
    if (const std::int32_t roll = chance_roll(target, condition); roll != 0) return roll > 0;
    // The starting resistance is kept because every potency entry takes its share of that, not of
    // what earlier entries left. From 0.6, one entry with m = 2 removes 1 x 0.6 / 2 = 0.3, and a
    // second such entry removes another 0.3. An m of 0 is skipped to avoid dividing by it.
    const double resist0 = resist;
    if (resist > 0.0 && user->unit->has_passive(kPotencyPassive))
        user->unit->visit_passives(kPotencyPassive, [&](const info::passiveinf_t& e) {
            const double m = e.amount(0);
            if (key_covers(e.param(0), condition, true) && m != 0.0)
                resist -= (m - 1.0) * resist0 / m;
            return false;
        });
    // The roll is for resisting, so its success means that the condition fails.
    return !Xorshift::chance(roll_stream(unit), resist);
}

bool base_add_condition_t::is_hit_on(participant_t& target, const info::conditioninf_t& condition,
                                     bool forced) {
    // Checked on every call, ahead of the remembered answers; a refusal here is not stored.
    if (!can_receive(target, condition)) return false;
    auto* answers = dynamic_cast<has_is_hit_t*>(this);
    const auto id = target.unit->id();
    if (answers != nullptr)
        if (const auto found = answers->unit_answers.find(id); found != answers->unit_answers.end())
            return found->second != 0;
    const bool hit = passes(target, condition, forced);
    if (answers != nullptr) answers->unit_answers[id] = hit ? 1 : 0;
    return hit;
}

bool base_add_condition_t::add_condition(act::subject_t& record, std::int32_t /*hit_state*/,
                                         participant_t& target, bool hit) {
    if (!hit || target.unit->hp() < 1.0 || is_object_target(*target.unit)) return false;
    const info::conditioninf_t condition = info::conditioninf_by_id(effect.param(0));
    if (!condition) return false;
    std::vector<info::conditioninf_t> reflected;
    if (condition.reflections(0) != 0 && reflection_of(*this, target) != 0) {
        // A condition names up to two conditions to send back, with 0 for an unused slot. They are
        // tested on the user as forced, so the user's resistances do not count.
        for (std::uint32_t k = 0; k < 2; ++k) {
            const std::int32_t id = condition.reflections(k);
            if (id == 0) continue;
            const info::conditioninf_t back =
                id == condition.id() ? condition : info::conditioninf_by_id(id);
            if (back && is_hit_on(*user, back, true)) reflected.push_back(back);
        }
        // Once the target reflects, the original condition never reaches it, even if nothing
        // sticks to the user.
        if (reflected.empty()) {
            report_no_effect(record, target);
            return false;
        }
        return add_conditions(act->user, *user, target, reflected, &record);
    }
    if (!is_hit_on(target, condition, false)) {
        // Only an unset result is raised to 1; a higher one from an earlier step stays.
        if (record.hit_result == 0) record.hit_result = 1;
        return false;
    }
    return add_conditions(record, target, *user, {condition}, nullptr);
}

bool base_add_condition_t::add_conditions(act::unit_t& record, participant_t& victim,
                                          participant_t& source,
                                          const std::vector<info::conditioninf_t>& conditions,
                                          act::subject_t* no_effect) {
    if (conditions.empty()) return false;
    const bool forcing = use->keep_a != nullptr;
    // The cue is added at most once per call and is judged by the first condition of the list.
    if ((skill_bit(effect, 0x55, 4) || forcing) &&
        (conditions.front().flags() & kRenewableB) != 0 && !skill_bit(effect, 0x51, 5) &&
        record.info && (record.info.flags70() & kTakesCues) != 0 && (act->voice_timing & 0x01) != 0)
        record.voices.push_back(kReactionCue);
    // The row bit is cleared so that the id can be compared with the skill ids in the passives
    // below.
    const std::int32_t skill_id = effect.id() & ~kEffectRowBit;
    bool any = false;
    for (const info::conditioninf_t& condition : conditions) {
        const std::int32_t level = condition_level(*victim.unit, condition);
        // The turns depend on the victim's level: level 0 reads parameter 1, level 2 reads
        // parameter 3.
        std::int32_t turns = effect.param(1 + static_cast<std::uint32_t>(level));
        const float extra = effect.weight(2);
        if (turns != kTurnsFromRecord && !std::isnan(extra) &&
            static_cast<std::int32_t>(extra) > 0) {
            const auto n = static_cast<std::uint32_t>(static_cast<std::int32_t>(extra));
            // The bound is n + 1, so n itself can come up: 3 turns with an extra of 2.7 give n = 2
            // and a result from 3 to 5.
            turns += static_cast<std::int32_t>(uniform_below(action_stream(kTurnsStream), n + 1));
        }
        std::int32_t bonus = 0;
        // Entries for this skill add up, and they come from the giver, which is the reflecting
        // target when the condition was sent back. The sum is passed on separately from the turns.
        source.unit->visit_passives(kExtraTurnsPassive, [&](const info::passiveinf_t& e) {
            if (e.param(0) == skill_id) bonus += e.param(1);
            return false;
        });
        basic_string_t<char> first;
        const auto text = static_cast<std::int32_t>(effect.weight(3));
        const std::int32_t named =
            use->item_id != 0 ? use->item_id : (use->skill ? use->skill.id() : 0);
        if (named != 0 && !std::isnan(effect.weight(3)) && text != 0) {
            data::text_builder_t line = data::text_table().plain(text);
            unit::append_colored_name(line, *victim.unit);
            line.set_name(named);
            first = line.to_text();
        }
        // Set only for a reflection, where `source` is the target that stayed unaffected; it is
        // reported before the user receives the condition.
        if (no_effect != nullptr) report_no_effect(*no_effect, source);
        // The |= runs apply_condition for every condition; a short-circuiting || would stop
        // applying after the first success.
        any |= apply_condition(*this, record, victim, condition, effect.param(4), turns, bonus, 1,
                               first, {})
                   .added;
        // The giver is marked even when the condition was not added.
        mark_condition_giver(*source.unit, condition.id());
    }
    return any;
}

void base_add_condition_t::report_no_effect(act::subject_t& record, participant_t& target) {
    record.no_effect_shown = true;
    const unit::area_t& cell = target.unit->area();
    // The insert succeeds once per unit and cell, so repeated reports add no further line, but a
    // unit that has moved to another cell is reported again.
    const bool fresh =
        act->no_effect_reported.insert(std::make_tuple(target.unit->id(), cell.x0, cell.y0)).second;
    if (fresh) {
        const basic_string_t<char>& skill_name =
            data::text_table().get(1, effect.id() & ~kEffectRowBit);
        data::text_builder_t line;
        if (!skill_name.empty()) {
            line = data::text_table().plain(kNoEffectSkillText);
            line.set_text(data::kSlotSkill, skill_name, data::kColourSkill);
        } else {
            line = data::text_table().plain(kNoEffectText);
        }
        unit::append_colored_name(line, *target.unit);
        push_show_log<4>(*act, line.to_text());
    }
    // The pending log is told every time, including repeats that wrote no line.
    if (act->pending_log != nullptr) act->pending_log->no_effect_reported();
}

}  // namespace vessik::battle::logic
