// The condition actions (see the header).
#include "battle/damage/condition_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/logic/logic_random.h"
#include "battle/logic/logic_services.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/listener_walk.h"
#include "battle/units/player_unit.h"
#include "battle/units/skill_usability.h"
#include "battle/units/unit_object.h"
#include "battle/units/valet_unit.h"
#include "data/records/master_tables.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle::logic {
namespace {

// INT32_MIN stands for a parameter left open, which is a different thing from 0: greed_t skips a 0
// slot, while a passive or a refresh with kUnset reaches beyond one named condition.
constexpr std::int32_t kUnset = INT32_MIN;
constexpr std::int32_t kPotencyPassive = 100;
constexpr std::int32_t kGreedPassive = 78;
// Condition byte 51 bits 5 and 6: copyable on the same side, across sides.
constexpr std::uint8_t kCopyableSameSide = 0x20;
constexpr std::uint8_t kCopyableOtherSide = 0x40;
// A passive record's flag byte bit 0: removable by refreshing.
constexpr std::uint8_t kRemovable = 0x01;

// The floor is 1.0 and not 0, so a unit left with 0.4 hp counts as fallen here, as it does in the
// walks over units below.
bool reached(const act::subject_t& subject, const participant_t& target) {
    return subject.hit_result >= 2 && target.unit->hp() >= 1.0 && !is_object_target(*target.unit);
}

// Whether the target's area touches or lies next to the user's.
bool next_to(const unit::unit_t& user, const unit::unit_t& target) {
    // x1 and y1 lie one past the last cell, hence the - 1 on the target's far edge. For a one-cell
    // user with x0 = 5 and x1 = 6 the range is 4 to 6, so a one-cell target at x = 4, 5 or 6
    // passes and one at 7 fails. Both axes must pass, which lets diagonal neighbours count.
    const unit::area_t& u = user.area();
    const unit::area_t& t = target.area();
    const auto within = [](std::int32_t v, std::int32_t low, std::int32_t high) {
        return v >= low && v <= high;
    };
    return (within(t.x0, u.x0 - 1, u.x1) || within(t.x1 - 1, u.x0 - 1, u.x1)) &&
           (within(t.y0, u.y0 - 1, u.y1) || within(t.y1 - 1, u.y0 - 1, u.y1));
}

bool same_side(const unit::unit_t& a, const unit::unit_t& b) {
    // Compares only whether each has any player-side flag, so two units with different non-zero
    // flags still share a side.
    return (player_side_flags(a) == 0) == (player_side_flags(b) == 0);
}

std::uint8_t copyable_bit(const unit::unit_t& a, const unit::unit_t& b) {
    return same_side(a, b) ? kCopyableSameSide : kCopyableOtherSide;
}

bool holds(const unit::unit_t& unit, std::int32_t id) {
    // The list is kept in a local so that both iterators come from the same range, and the binary
    // search relies on the ids being sorted.
    const condition_ids_t ids = condition_ids(unit);
    return std::binary_search(ids.begin(), ids.end(), id);
}

bool holds_removable_entry(const unit::unit_t& unit) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr) return false;
    return std::any_of(table->begin(), table->end(), [](const auto& entry) {
        // An entry without a passive record can't show the bit and is passed over.
        return entry.second.record && (entry.second.record.flags() & kRemovable) != 0;
    });
}

bool holds_refreshed(const unit::unit_t& unit, std::int32_t id) {
    return id != kUnset ? holds(unit, id) : holds_removable_entry(unit);
}

// The copyable conditions `from` holds, for its relation with `to`.
std::vector<std::int32_t> copyable_ids(const unit::unit_t& from, const unit::unit_t& to) {
    std::vector<std::int32_t> ids;
    const data::timed_passives_t* table = from.conditions();
    if (table == nullptr) return ids;
    // The bit depends on the relation of the two units, so the same holder can offer different
    // conditions to an ally and to an opponent.
    const std::uint8_t bit = copyable_bit(from, to);
    for (const auto& [kind, entry] : *table)
        if (entry.condition && entry.record && (entry.condition.flags() & bit) != 0)
            ids.push_back(entry.condition.id());
    return ids;
}

// The first living registered unit, or the first after `after` (when
// given).
bool living_registered(system_t& system, const unit::unit_t* after) {
    // With no `after` the walk counts from the first unit. Otherwise units up to and including
    // `after` are skipped, since meeting it only sets the flag and returns false.
    bool passed = after == nullptr;
    return event_broadcast(system.listeners, [&](unit::object_t& object) {
        auto* unit = dynamic_cast<unit::unit_t*>(&object);
        if (unit == nullptr) return false;
        if (!passed) {
            passed = unit == after;
            return false;
        }
        return unit->hp() >= 1.0;
    });
}

bool immune_to(const unit::unit_t& unit, const info::conditioninf_t& condition) {
    const auto level = static_cast<std::uint32_t>(rank_level(unit));
    // A passive with an open parameter covers the condition only when bit 7 of its byte 50 allows
    // it; a passive that names the id needs no such leave.
    const bool any_key = (condition.flags50() & 0x80) != 0;
    return unit.visit_passives(3, [&](const info::passiveinf_t& e) {
        const bool covers = e.param(0) == condition.id() || (e.param(0) == kUnset && any_key);
        // Only a full amount at the unit's rank level makes it immune: 1.0 does, 0.5 doesn't.
        return covers && e.amount(level) >= 1.0f;
    });
}

}  // namespace

bool condition_t::apply(act::subject_t& subject, participant_t& target) {
    // The raw hit result goes along beside the yes or no, because add_condition takes both the
    // state and whether it was a hit.
    return add_condition(subject, subject.hit_result, target, subject.hit_result >= 2);
}

std::int32_t condition_t::chance_roll(participant_t& target,
                                      const info::conditioninf_t& condition) {
    const float near = effect.weight(0);
    const float far = effect.weight(1);
    double chance = 0.0;
    // Without a far chance the near one holds at every distance. With neither, the condition
    // succeeds outright and nothing is drawn.
    if (std::isnan(far)) {
        if (std::isnan(near)) return 0;
        chance = near;
    } else {
        chance = next_to(*user->unit, *target.unit) ? near : far;
    }
    // A base chance of 100 or more is answered before the passives are visited and without a draw,
    // so an added draw here would shift later rolls on the stream.
    if (chance >= 100.0) return 1;
    // The passives work on this fixed base and so add up instead of compounding: from 40, one
    // passive with amount 1.5 gives 60 and two give 80, not 90. An amount of 0 is ignored rather
    // than taken as a loss of the whole chance.
    const double chance0 = chance;
    user->unit->visit_passives(kPotencyPassive, [&](const info::passiveinf_t& e) {
        const double m = e.amount(0);
        if ((e.param(0) == condition.id() || e.param(0) == kUnset) && m != 0.0)
            chance += (m - 1.0) * chance0;
        return false;
    });
    // The stream follows the target's side, not the user's.
    const auto stream = static_cast<std::int32_t>(enemy_side_flags(*target.unit));
    return Xorshift::chance(hit_stream(stream), chance) ? 0 : -1;
}

bool condition_t::is_hit(participant_t& target) {
    const info::conditioninf_t condition = info::conditioninf_by_id(effect.param(0));
    // The condition's own reflection value is tested first, so that a condition that can't go back
    // never causes a reflection draw. When it does go back, the target's chance roll is left out
    // and only reception decides.
    if (condition && condition.reflections(0) != 0 && reflection_of(*this, target) != 0)
        return can_receive(target, condition);
    return is_hit_on(target, condition, false);
}

bool greed_t::apply(act::subject_t& subject, participant_t& target) {
    if (!reached(subject, target) || use->keep_a != nullptr ||
        !target.unit->has_passive(kGreedPassive))
        return false;
    std::vector<info::conditioninf_t> candidates;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // A slot of 0 is empty, and an id that finds no record is dropped below, so the list may
        // hold fewer than three candidates or none.
        const std::int32_t id = effect.param(k);
        if (id == 0) continue;
        if (const info::conditioninf_t condition = info::conditioninf_by_id(id))
            candidates.push_back(condition);
    }
    // The shuffle must come before the loop, because the loop stops at the first condition that is
    // added. If the first candidate is refused and the second is added, the third is never tried.
    shuffle_weighted(action_stream(kTurnsStream), candidates.begin(), candidates.end());
    for (const info::conditioninf_t& condition : candidates) {
        if (apply_condition_silent(*this, subject, target, condition, effect.param(0), 0, 1)) {
            target.conditions_changed = 1;
            return true;
        }
    }
    return false;
}

bool copy_conditions_t::apply(act::subject_t& subject, participant_t& target) {
    if (!reached(subject, target) || use->keep_a != nullptr || target.unit == user->unit)
        return false;
    unit::unit_t& to = *target.unit;
    const unit::unit_t& from = *user->unit;
    const std::uint8_t bit = copyable_bit(from, to);
    // Taken before the copy: the report compares the target's old ids with what it holds
    // afterwards.
    const condition_ids_t before = condition_ids(to);
    // Exactly one of the two flags is true, as copyable_bit returns one bit or the other.
    const unit::copied_conditions_t copied =
        to.copy_conditions_from(from, bit == kCopyableSameSide, bit == kCopyableOtherSide);
    for (const std::int32_t id : copied.condition_ids)
        if (const info::conditioninf_t condition = info::conditioninf_by_id(id))
            report_condition_change(*act, &subject, target, condition, before, 1);
    // True even when nothing was copied; the result says that the action ran on this target.
    return true;
}

bool refresh_t::holds_removable(const unit::unit_t& unit) const {
    return holds_refreshed(unit, effect.param(0));
}

void refresh_t::remove_from(participant_t& target, bool show_now) {
    unit::unit_t& unit = *target.unit;
    // Must be read before the removal, since the emitter is given the ids on both sides of the
    // change.
    const condition_ids_t before = condition_ids(unit);
    const std::int32_t id = effect.param(0);
    const bool removed =
        (id != kUnset ? unit.remove_condition(id) : unit.remove_flagged_conditions()).erased;
    // Nothing erased means no mark, no emission and no display.
    if (!removed) return;
    target.conditions_changed = 1;
    emit_condition_change_so(*act, unit, before, condition_ids(unit), {}, 0, 0);
    // show_conditions clears the changed mark set above, so the floor-wide path shows the change
    // at once, while apply leaves the mark standing.
    if (show_now) show_conditions(*act, target);
}

bool refresh_t::apply(act::subject_t& subject, participant_t& target) {
    // A floor-wide row does nothing per target; global_after_compute handles it in one pass,
    // including units that were never targeted.
    if (effect.param(1) != 0 || effect.param(2) != 0 || !reached(subject, target)) return false;
    remove_from(target, false);
    return true;
}

bool refresh_t::global_after_compute(target_list_t& targets, std::int32_t /*reach_state*/) {
    const bool own_side = effect.param(1) != 0;
    const bool other_side = effect.param(2) != 0;
    if ((!own_side && !other_side) || system == nullptr) return false;
    const unit::unit_t& by = *user->unit;
    // The units are gathered before anything is removed, so the walk over system->units is over
    // when conditions start to change, and the shared pointers keep the units alive meanwhile.
    // Units with nothing to remove are left out and get no participant.
    std::vector<std::shared_ptr<unit::unit_t>> reached_units;
    for (const auto& [id, object] : system->units) {
        auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
        if (!unit || unit->hp() < 1.0 || is_object_target(*unit) || !holds_removable(*unit))
            continue;
        const bool ours = same_side(*unit, by);
        if ((own_side && other_side) || (ours && own_side) || (!ours && other_side))
            reached_units.push_back(std::move(unit));
    }
    for (const auto& unit : reached_units) {
        // A unit that is already a target keeps its participant, so its marks stay in one place.
        // For any other a new one is appended, and `found` is set again because push_back may
        // invalidate the old iterator.
        auto found = std::find_if(targets.begin(), targets.end(),
                                  [&](const auto& target) { return target->unit == unit.get(); });
        if (found == targets.end()) {
            targets.push_back(std::make_unique<participant_t>(unit));
            found = std::prev(targets.end());
        }
        remove_from(**found, true);
    }
    return !reached_units.empty();
}

bool balloon_t::apply(act::subject_t& /*subject*/, participant_t& target) {
    show_conditions(*act, target);
    if (effect.param(0) != 0) show_conditions(*act, *user);
    return true;
}

std::int32_t condition_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                const info::skillinf_t& effect, std::int32_t /*prior*/) {
    if (is_object_target(candidate)) return kVerdictNeutral;
    const std::int32_t id = effect.param(0);
    // For this one condition a companion stands back while another can act: a valet gives way when
    // a living unit comes after it in the listener walk. For a player unit that is no valet
    // `after` stays null, and any living registered unit is enough.
    if (is_companion(user) && enemy_side_flags(candidate) != 0 && id == kDormantEntryB &&
        user.system() != nullptr) {
        const unit::unit_t* after = nullptr;
        if (dynamic_cast<unit::valet_unit_t*>(&user) != nullptr) after = &user;
        if (dynamic_cast<unit::player_unit_t*>(&user) != nullptr || after != nullptr)
            if (living_registered(*user.system(), after)) return kVerdictNeutral;
    }
    if (holds(candidate, id)) return kVerdictNeutral;
    // Immunity is weighed only for a candidate on the user's own side; one on the other side is
    // judged useful without that look.
    if (!same_side(user, candidate)) return kVerdictUseful;
    const info::conditioninf_t condition = info::conditioninf_by_id(id);
    if (condition && immune_to(candidate, condition)) return kVerdictNeutral;
    return kVerdictUseful;
}

std::int32_t refresh_evaluate(unit::unit_t& /*user*/, unit::unit_t& candidate,
                              const info::skillinf_t& effect, std::int32_t /*prior*/) {
    // Floor-wide rows are neutral for every candidate, matching refresh_t::apply, which declines
    // them.
    if (effect.param(1) != 0 || effect.param(2) != 0 || is_object_target(candidate))
        return kVerdictNeutral;
    return holds_refreshed(candidate, effect.param(0)) ? kVerdictUseful : kVerdictNeutral;
}

std::int32_t copy_conditions_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                      const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    // One condition that the candidate lacks is enough: if the user can copy A and B and the
    // candidate holds A, B makes it useful.
    for (const std::int32_t id : copyable_ids(user, candidate))
        if (!holds(candidate, id)) return kVerdictUseful;
    return kVerdictNeutral;
}

}  // namespace vessik::battle::logic
