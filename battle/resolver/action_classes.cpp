// The resolver's own action classes and their constructors.
#include "battle/resolver/action_classes.h"

#include <vector>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/effect_list.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

// Passive kinds: conditions a user's hits attach (2), conditions it puts
// on itself by using a skill (62), conditions gained on receiving bad
// conditions (114) and on beginning a hug (120).
constexpr std::int32_t kHitConditionPassive = 2;
constexpr std::int32_t kSelfConditionPassive = 62;
constexpr std::int32_t kOnBadConditionPassive = 114;
constexpr std::int32_t kOnHugPassive = 120;
// Items whose use adds no hit conditions: master kinds 6 and 7.
constexpr std::int32_t kNoHitConditionKindA = 6;
constexpr std::int32_t kNoHitConditionKindB = 7;
// The lines of bad conditions gained: one, and more than one.
constexpr std::int32_t kOneBadConditionText = 212;
constexpr std::int32_t kBadConditionsText = 213;

// The unit's distinct passive entries of `kind` with their counts, taken
// before any of them is acted on (adding conditions changes the tables).
std::vector<std::pair<info::passiveinf_t, std::uint32_t>> entries_of(const unit::unit_t& unit,
                                                                     std::int32_t kind) {
    // The records are copied out of the unit's tables, so callers can add conditions while they go
    // through the result.
    std::vector<std::pair<info::passiveinf_t, std::uint32_t>> entries;
    for (const auto& [record, count] : unit.collect_passives(kind))
        entries.emplace_back(info::passiveinf_t(record), count);
    return entries;
}

bool adds_no_hit_conditions(const action_t& action) {
    // A use without a skill, an item or the item's master row is never barred here, so its hit
    // conditions stay possible. The null test must precede the read of the kind.
    if (!action.skill || !action.use->item || action.use->item->master == nullptr) return false;
    const std::int32_t kind = info::unitinf_t(action.use->item->master).kind();
    return kind == kNoHitConditionKindA || kind == kNoHitConditionKindB;
}

basic_string_t<char> bad_condition_text(const participant_t& participant) {
    // The count only picks the wording: 1 gives text 212, 3 gives text 213. Either way the line
    // names a single condition, the one in bad_condition_id.
    data::text_builder_t line = data::text_table().plain(
        participant.bad_condition_count == 1 ? kOneBadConditionText : kBadConditionsText);
    unit::append_colored_name(line, *participant.unit);
    line.set_text(data::kSlotText, data::text_table().get(1, participant.bad_condition_id));
    return line.to_text();
}

// Gives one participant the conditions of its kind-114 passives, provided it gained a bad
// condition in this use. Each distinct entry is applied once whatever its count, and the result
// tells whether at least one was added.
bool bad_condition_reaction(action_t& action, participant_t& participant) {
    if (participant.bad_condition_id == 0 || !participant.unit->has_passive(kOnBadConditionPassive))
        return false;
    act::subject_t& record = act_record_of(*action.act, *participant.unit);
    // Built before the loop, so the line describes the bad conditions that set off the reaction
    // and not those added here.
    basic_string_t<char> text = bad_condition_text(participant);
    bool added = false;
    for (const auto& [entry, count] : entries_of(*participant.unit, kOnBadConditionPassive)) {
        const info::conditioninf_t condition = info::conditioninf_by_id(entry.param(0));
        // An entry whose id has no condition record is skipped, and the remaining entries still
        // get their turn.
        if (!condition) continue;
        if (apply_condition(action, record, participant, condition, entry.param(1),
                            kTurnsFromRecord, 0, 1, {}, text)
                .added) {
            added = true;
            // The line goes out with the first condition that is really added. Clearing it only on
            // success lets a later entry carry it when an earlier one fails.
            text = {};
        }
    }
    // Shown once after all entries, so several added conditions do not each bring their own
    // display.
    if (added) show_conditions(*action.act, participant);
    return added;
}

}  // namespace

// Tries the user's kind-2 passives on one target. Nothing is tried when the hit result is below 2,
// the target is down or is an object, the use has keep_a set, or the item is of kind 6 or 7.
bool inflict_t::apply(act::subject_t& subject, participant_t& target) {
    if (subject.hit_result < 2 || target.unit->hp() < 1.0 || is_object_target(*target.unit) ||
        use->keep_a != nullptr || adds_no_hit_conditions(*this))
        return false;
    bool added = false;
    for (const auto& [copied, count] : entries_of(*user->unit, kHitConditionPassive)) {
        // Must be set before the condition is tested, because chance_roll takes its percentage
        // from this member and not from an argument.
        entry = copied;
        const info::conditioninf_t condition = info::conditioninf_by_id(entry.param(0));
        if (!can_receive(target, condition)) continue;
        // A condition that can be reflected is dropped for this target when a reflection applies;
        // other conditions skip that check.
        if (condition.reflections(0) != 0 && reflection_of(*this, target) != 0) continue;
        // The count is the number of tries: a passive held three times gets up to three. The first
        // success ends the tries, so one entry adds its condition at most once per target.
        for (std::uint32_t attempt = 0; attempt < count; ++attempt) {
            if (passes(target, condition, false) &&
                apply_condition_silent(*this, subject, target, condition, kTurnsFromRecord,
                                       entry.param(1), 1)) {
                added = true;
                break;
            }
        }
    }
    // The target is marked as changed only if the effect row's first parameter is not 0; the
    // return value reports the addition either way.
    if (added && effect.param(0) != 0) target.conditions_changed = 1;
    return added;
}

std::int32_t inflict_t::chance_roll(participant_t& target,
                                    const info::conditioninf_t& /*condition*/) {
    // Without an entry in hand the chance is 0. Otherwise the target's rank level picks which of
    // the entry's amounts applies.
    const double chance =
        entry ? entry.amount(static_cast<std::uint32_t>(rank_level(*target.unit))) : 0.0;
    // Returns 1 for certain, 0 for a roll that succeeded and -1 for one that failed. At 100 the
    // function leaves before the roll, so the random stream is not touched; at 30 the stream
    // decides between 0 and -1.
    if (chance >= 100.0) return 1;
    // The stream is chosen by the target's side, not the user's. Changing this would shift the
    // later draws of both streams.
    const auto stream = static_cast<std::int32_t>(enemy_side_flags(*target.unit));
    return Xorshift::chance(hit_stream(stream), chance) ? 0 : -1;
}

// Works on the user itself before the targets are computed. It returns true whether or not a
// condition was added, and each entry gets a single try whatever its count.
bool inflict_t::global_before_compute(target_list_t& /*targets*/) {
    if (!user->unit->has_passive(kSelfConditionPassive)) return true;
    for (const auto& [copied, count] : entries_of(*user->unit, kSelfConditionPassive)) {
        const info::conditioninf_t condition = info::conditioninf_by_id(copied.param(0));
        if (!can_receive(*user, condition)) continue;
        // Set only after can_receive agrees, so a refused condition leaves the previous entry in
        // the member. The last entry set here stays until apply copies its own over it.
        entry = copied;
        // The result goes into the user's own record in the act, and here the changed mark does
        // not depend on the effect row.
        if (passes(*user, condition, false) &&
            apply_condition_silent(*this, act->user, *user, condition, kTurnsFromRecord, 0, 0))
            user->conditions_changed = 1;
    }
    return true;
}

bool bad_condition_t::global_after_compute(target_list_t& targets, std::int32_t /*reach_state*/) {
    bool any = bad_condition_reaction(*this, *user);
    // The user can also be among the targets; skipping it there keeps it from reacting twice. The
    // |= evaluates its right side even when any is already true, so no target is passed over after
    // an earlier success.
    for (const auto& target : targets)
        if (target.get() != user) any |= bad_condition_reaction(*this, *target);
    return any;
}

bool hug_condition_t::global_after_compute(target_list_t& /*targets*/,
                                           std::int32_t /*reach_state*/) {
    // Both tests are needed: the user must have begun a hug in this use and hold a kind-120
    // passive. Without them no record is fetched and nothing is shown.
    if (!user->hug_begun || !user->unit->has_passive(kOnHugPassive)) return false;
    act::subject_t& record = act_record_of(*act, *user->unit);
    bool added = false;
    for (const auto& [entry, count] : entries_of(*user->unit, kOnHugPassive)) {
        const info::conditioninf_t condition = info::conditioninf_by_id(entry.param(0));
        if (!condition) continue;
        if (apply_condition(*this, record, *user, condition, entry.param(1), kTurnsFromRecord, 0, 1,
                            {}, {})
                .added) {
            added = true;
            // A result of 0 is raised to 2, the lowest value that inflict_t::apply takes as a hit.
            // A result already set, 1 included, is left as it is.
            if (record.hit_result == 0) record.hit_result = 2;
        }
    }
    if (added) show_conditions(*act, *user);
    return added;
}

// The action works through the act, user and use pointers after construction without owning them,
// so they must outlive it. The caller's effect row matters: its first parameter decides whether
// inflict_t::apply marks the target as changed.
std::unique_ptr<action_t> new_inflict(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill) {
    return std::make_unique<inflict_t>(act, user, identified_items, use, effect, skill);
}

std::unique_ptr<action_t> new_nothing(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill) {
    return std::make_unique<nothing_t>(act, user, identified_items, use, effect, skill);
}

std::unique_ptr<action_t> new_bad_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill) {
    return std::make_unique<bad_condition_t>(act, user, identified_items, use,
                                             own_effect_record(own_effect_t::bad_condition), skill);
}

std::unique_ptr<action_t> new_hug_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill) {
    return std::make_unique<hug_condition_t>(act, user, identified_items, use,
                                             own_effect_record(own_effect_t::hug_condition), skill);
}

std::unique_ptr<action_t> new_auto_capture(act::action_t* act, participant_t* user,
                                           identified_items_t* identified_items, use_context_t* use,
                                           info::skillinf_t skill, std::uint8_t attacked) {
    // The attacked flag is worked out by the caller and handed on as it is; nothing here checks it
    // against the use.
    return std::make_unique<auto_capture_t>(act, user, identified_items, use,
                                            own_effect_record(own_effect_t::auto_capture), skill,
                                            attacked);
}

}  // namespace vessik::battle::logic
