// The stat lowering, level, TP and hunger actions.
#include "battle/damage/stat_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/level_change.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/value_changes.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/rounding.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kUserTpKind = 12;
constexpr std::int32_t kTpKind = 25;
// Forced TP loss is stopped by a different passive than ordinary loss; down_mtg_t asks for exactly
// one of the two.
constexpr info::passive kForcedTpGuard = 68;
constexpr info::passive kTpGuard = 142;
constexpr std::uint32_t kProtectedTp = 0x20;    // the difficulty's flag byte 192
constexpr std::uint8_t kReactingRecord = 0x20;  // byte 70 of the unit record
constexpr std::int32_t kTpLossText = 11;
constexpr std::int32_t kTpGainText = 10;
constexpr std::int32_t kTpEmptyCue = 34;
constexpr std::int32_t kTpLowCue = 33;
constexpr std::int32_t kForcedCue = 13;

// Any HP below 1 counts as down, so a fraction such as 0.4 does too.
bool down_or_object(const unit::unit_t& unit) {
    return unit.hp() < 1.0 || unit.has_record_flag();
}

bool forced(const use_context_t* use) {
    return use != nullptr && use->keep_a != nullptr;
}

// The act record of the unit: the last one, or a new one appended.
act::subject_t& subject_of(act::action_t& act, const unit::unit_t& unit) {
    // When a unit has several records in the action, the latest is taken. The result is a
    // reference into the action's own list, so changes made through it reach the action.
    const auto found = find_last_by_id(act.subjects.begin(), act.subjects.end(), unit);
    if (found != act.subjects.end()) return *found;
    return act.subjects.emplace_back(unit);
}

}  // namespace

// All refusals come before the first write, so a false return leaves value, record and log
// untouched. After that the value is set, the change recorded, and the log lines and voice cues
// follow from the old and new values.
bool down_mtg_t::apply(act::subject_t& subject, participant_t& target) {
    if (subject.hit_result < 2 || down_or_object(*target.unit)) return false;
    const std::int32_t kind = effect.param(0);
    const bool forcing = forced(use);
    const info::passive guard = forcing ? kForcedTpGuard : kTpGuard;
    // Kind 12 is guarded by the user's passive and kind 25 by the target's. Other kinds pass both
    // checks and the difficulty's protection below, which splits the same way.
    if (kind == kUserTpKind && user->unit->has_passive(guard)) return false;
    if (kind == kTpKind && target.unit->has_passive(guard)) return false;
    if (system != nullptr && system->difficulty &&
        (system->difficulty.flags() & kProtectedTp) != 0) {
        if (kind == kUserTpKind && is_player_unit(*user->unit)) return false;
        if (kind == kTpKind && is_player_unit(*target.unit)) return false;
    }
    const double amount = effect.weight(0);
    const double old = value_of(target, kind);
    // No floor is applied here: an old value of 5 lowered by 8 passes -3 on to set_value and to
    // the record.
    const double now = old - amount;
    set_value(target, kind, now);
    record_value_change(subject, target, kind, old, now, -amount, false);

    log_hp_line(*act, subject, *target.unit);
    // Forced loss skips the TP line. The printed amount drops its fraction, so 7.9 shows as 7.
    if (!forcing && (kind == kUserTpKind || kind == kTpKind) && amount > 0.0)
        push_show_log<0>(*act,
                         unit_number_line(kTpLossText, *target.unit, truncate_to_int32(amount)));
    if (kind == kTpKind && subject.info && (subject.info.flags70() & kReactingRecord) != 0) {
        // The cues compare whole numbers, so 0.6 TP left counts as 0 and is treated as empty.
        const std::int32_t after = truncate_to_int32(now);
        const std::int32_t before = truncate_to_int32(old);
        // At most one cue is added, with empty taking precedence over low. Low needs a crossing of
        // 20 or 10: 25 to 19 and 12 to 8 trigger it, 9 to 7 does not. A forced loss repeats the
        // empty cue even if TP was already gone, and falls back to the forced cue when no
        // threshold was crossed.
        if (after <= 0 && (before > 0 || forcing))
            subject.voices.push_back(kTpEmptyCue);
        else if ((after <= 10 && 10 < before) || (after <= 20 && 20 < before))
            subject.voices.push_back(kTpLowCue);
        else if (forcing)
            subject.voices.push_back(kForcedCue);
    }
    target.affected = true;
    return true;
}

// The rank index picks p0, p1 or p2. Clamping keeps it within those three, so an index of 5 reads
// p2 and a negative one reads p0.
std::int32_t level_t::change_for(const participant_t& target) const {
    return effect.param(static_cast<std::uint32_t>(std::clamp(target.rank_index, 0, 2)));
}

// Decides without a random roll: the unit must be able to move in the requested direction. A unit
// at its cap refuses a raise but accepts a lowering, and one at level 1 the reverse.
bool level_t::is_hit(participant_t& target) {
    const unit::unit_t& unit = *target.unit;
    if (unit.has_record_flag() || is_player_unit(unit)) return false;
    const std::int32_t levels = change_for(target);
    if (levels == 0) return false;
    if (levels > 0 && unit.level() >= unit.level_cap()) return false;
    if (levels < 0 && unit.level() <= 1) return false;
    // Entered only once every refusal has been passed.
    unit_answers[static_cast<gameid::UNIT_ID>(unit.id())] = 1;
    return true;
}

// Does not call is_hit itself; it relies on the stored hit result and repeats the player and
// object checks, adding one for units that are down. The limits on the level are not rechecked
// here.
bool level_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    if (subject.hit_result < 2 || down_or_object(unit) || is_player_unit(unit)) return false;
    level_change_t result = change_level(unit, change_for(target));
    if (result.changed) {
        auto show = std::make_unique<act::show_levelup_t>();
        show->side = static_cast<std::int32_t>(unit.flags());
        show->unit = unit.id();
        // The display values are read after change_level, so level, HP and maximum are those of
        // the changed unit.
        show->rect = act::rect_of(unit);
        show->level = unit.level();
        show->hp_after = unit.hp();
        show->hp_max = unit.max_hp();
        show->footer_arg = unit.is_in_danger() ? 1 : 0;
        show->gained = -1;
        show->with_sound = true;
        act->suborders.push_back(std::move(show));
    }
    // Independent of the display above: any text change_level returns is logged, even if it
    // reports no change.
    if (!result.text.empty()) push_show_log<8>(*act, std::move(result.text));
    return true;
}

// Runs once per use after the targets are computed, so hitting several enemies still moves TP by
// p0 only once.
bool add_tp_t::global_after_compute(target_list_t& targets, std::int32_t /*reach_state*/) {
    if (player_side_flags(*user->unit) == 0 || system == nullptr) return false;
    const std::shared_ptr<unit::player_unit_t> player_unit = active_player(*system);
    if (player_unit == nullptr) return false;
    // Any nonzero amount on any target qualifies, a negative one included.
    const bool damaged = std::any_of(targets.begin(), targets.end(), [](const auto& target) {
        return target->damage_taken != 0.0;
    });
    if (!damaged) return false;
    auto found = std::find_if(targets.begin(), targets.end(),
                              [](const auto& target) { return is_player_unit(*target->unit); });
    if (found == targets.end()) {
        const std::shared_ptr<unit::unit_t> unit = player_unit;
        // The player is usually not among the targets of an attack, so a participant is appended
        // to carry the change. The iterator is then set again, because push_back may invalidate
        // it.
        targets.push_back(std::make_unique<participant_t>(unit));
        found = targets.end() - 1;
    }
    participant_t& player = **found;
    act::subject_t& record = subject_of(*act, *player.unit);
    const std::int32_t change = effect.param(0);
    const double old = value_of(player, kTpKind);
    // Only the stored value is floored. With 4 TP and p0 of -10 the new value is 0, while the
    // change handed to the record stays -10.
    const double now = std::max(old + change, 0.0);
    set_value(player, kTpKind, now);
    record_value_change(record, player, kTpKind, old, now, change, false);
    // Read after record_value_change, from the record and not from p0. The sign picks the line and
    // the number is printed without it: -5 gives the loss line with 5, and 0 takes the gain line.
    const std::int32_t sum = record.extra_results->groups[1][3];
    push_show_log<0>(
        *act, unit_number_line(sum < 0 ? kTpLossText : kTpGainText, *player.unit, magnitude(sum)));
    return true;
}

// Reports true even without a system, in which case nothing is reset.
bool reset_hunger_t::global_before_compute(target_list_t& /*targets*/) {
    if (system != nullptr) system->floor_state.first_value = 0;
    return true;
}

}  // namespace vessik::battle::logic
