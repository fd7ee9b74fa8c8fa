// The sacrifice, drain, step-request and hit-only actions (see the header).
#include "battle/actions/unit_effect_actions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/actions/steal_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/value_changes.h"
#include "battle/system/defeat_checks.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/records/unit_record.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

// Applies small effects to one target at a time and reports them on the running act. The sacrifice
// and the drain change HP and record it; the drain also sums its amounts in `total` across
// targets, and global_after_compute writes them as one line and clears the sum for the next
// resolution. The step request only reads the target's robbery marks, so the rows that set them
// must run before it.
constexpr std::int32_t kUnsetParam = INT32_MIN;
constexpr std::int32_t kHpKind = 23;
constexpr std::int32_t kUserHpKind = 10;
constexpr std::int32_t kSacrificedText = 17;
constexpr std::int32_t kPartySacrificedText = 96;
constexpr std::int32_t kDrainedText = 16;
constexpr std::int32_t kHurtCue = 12;
constexpr std::uint32_t kSacrificeVariable = 25;
constexpr std::uint8_t kObjectRecord = 0x02;       // byte 70 of the unit record
constexpr std::uint8_t kReactingRecord = 0x20;     // byte 70 of the unit record
// flag_byte counts from byte 76 of the row, so byte 81 is index 5.
constexpr std::uint32_t kNoHurtCueByte = 81 - 76;  // flag byte 81 of the effect row
constexpr std::uint8_t kNoHurtCue = 0x20;
constexpr std::int32_t kAdmitsMissed = 0x02;  // p0 of a drain
constexpr std::int32_t kAdmitsDown = 0x01;

bool object_record(const unit::unit_t& unit) {
    const info::unitinf_t& record = unit.current_record();
    return record && (record.flags70() & kObjectRecord) != 0;
}

}  // namespace

bool sacrifice_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    if (subject.hit_result < 2 || unit.hp() < 1.0 || object_record(unit)) return false;
    // The old HP and the loss must both be read before set_value changes them. From 50 HP the loss
    // is about 49; from exactly 1 the difference falls just below 0 and DBL_MIN takes its place.
    const double before = target.current_hp();
    // Never a loss of 0, so that a unit at exactly 1 HP still shows one.
    const double loss = std::max(unit.hp() - kSacrificedHp, DBL_MIN);
    set_value(target, kHpKind, kSacrificedHp);
    record_hp_on(subject, target, before, kSacrificedHp, -loss);

    data::text_builder_t line = data::text_table().plain(kSacrificedText);
    unit::append_colored_name(line, unit).set_number(1);
    push_show_log<4>(*act, line.to_text());
    if (loss > 0.0 && subject.info && (subject.info.flags70() & kReactingRecord) != 0 &&
        (act->voice_timing & 1u) != 0 && (effect.flag_byte(kNoHurtCueByte) & kNoHurtCue) == 0)
        subject.voices.push_back(kHurtCue);

    if (is_player_unit(unit)) {
        if (system != nullptr) system->floor_state.sacrifice_mark = -1;
        data::set_ivalue(kSacrificeVariable, 1);
        push_show_log<4>(*act, unit_line(kPartySacrificedText, unit));
    }
    return true;
}

bool absorb_t::apply(act::subject_t& subject, participant_t& target) {
    const std::int32_t admits = effect.param(0);
    // Each bit of p0 lifts one test only: with p0 = 1 a target below 1 HP passes, but one that was
    // missed is still refused.
    if (object_record(*target.unit) || ((admits & kAdmitsMissed) == 0 && subject.hit_result < 2) ||
        ((admits & kAdmitsDown) == 0 && target.unit->hp() < 1.0))
        return false;
    double amount;
    if (effect.param(1) == kUnsetParam) {
        if (target.damage_taken <= 0.0) return false;
        amount = target.damage_taken * effect.weight(0);
    } else {
        amount = value_of(target, effect.param(1)) * effect.weight(0) + effect.weight(1);
    }
    // 37 damage at a factor of 0.3 gives 11.1 and so 11; 2 damage gives 0.6, which floors to 0 and
    // is raised to 1.
    amount = std::max(1.0, std::floor(amount));

    const double now = value_of(*user, kUserHpKind);
    user->apply_hp(now + amount);
    // The new HP is read back after apply_hp, so a limit applied there shows in the record, while
    // `amount` and `total` keep the full drain.
    record_hp_change(act->user, *user, now, value_of(*user, kUserHpKind), amount);
    total += amount;
    return true;
}

// The act order keeps no switch of its own for its log lines: a drain's
// line is always written.
bool absorb_t::global_after_compute(target_list_t& /*targets*/, std::int32_t /*reach_state*/) {
    if (total > 0.0) {
        // Limited before the cast, because converting a double beyond the int32 range is
        // undefined.
        const auto drained = static_cast<std::int32_t>(std::min(std::trunc(total), 2147483647.0));
        push_show_log<4>(*act, unit_number_line(kDrainedText, *user->unit, drained));
    }
    total = 0.0;
    return true;
}

bool req_step_t::apply(act::subject_t& /*subject*/, participant_t& target) {
    const bool robbed =
        target.small_state[kItemStolenState] != 0 || target.small_state[kMoneyTakenState] != 0;
    // The request is only ever set here, so a later target that was not robbed does not take it
    // back.
    if (robbed && system != nullptr && !any_boss_alive(*system)) user->step_request = true;
    return true;
}

bool hit_t::apply(act::subject_t& /*subject*/, participant_t& /*target*/) {
    return true;
}

bool hit_t::is_hit(participant_t& /*target*/) {
    return true;
}

}  // namespace vessik::battle::logic
