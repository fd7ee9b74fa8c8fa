// The free routines by which conditions reach units: the gain itself
// (durations, side turns, cancellations), the add with its reports inside
// an action, the texts and cues of a change, the reflection test of an
// action and the condition display of a participant. The turn logic and
// the presentation call the gain and the texts too, outside any action.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/logic/logic_condition_change.h"
#include "battle/resolver/logic_action.h"
#include "core/basic_string.h"
#include "data/records/condition_record.h"

namespace vessik::battle::unit {
class unit_t;
}
namespace vessik::battle::act {
class unit_t;
}

namespace vessik::battle::logic {

// The dungeon-record streams of the condition rolls besides the two hit
// streams (the success and resistance rolls, by the victim's rank flags).
inline constexpr std::size_t kTurnsStream = 14;
inline constexpr std::size_t kDirectionStream = 15;
inline constexpr std::size_t kReflectStream = 16;

// Conditions with rules of their own when they are added.
inline constexpr std::int32_t kLastSourceCondition = 0x24000001;
inline constexpr std::int32_t kDoubledCondition = 0x24000008;
inline constexpr std::int32_t kSideFlagCondition = 0x24000009;
inline constexpr std::int32_t kCounterCondition = 0x24000012;
inline constexpr std::int32_t kWearCondition = 0x24000014;
inline constexpr std::int32_t kNapCancelCondition = 0x24000019;

// Turns that the duration record decides; a duration that never ends.
inline constexpr std::int32_t kTurnsFromRecord = INT32_MIN;
inline constexpr std::int32_t kEndlessTurns = 0x7FFFFFFF;

// An object unit (its record's byte 70 bit 1) takes no conditions.
bool is_object_target(const unit::unit_t& unit);

// 2 for rank bit 1, 1 for any other rank flag, else 0.
std::int32_t rank_level(const unit::unit_t& unit);
// The rank level a condition is timed by: a level of 1 counts as 2 when
// the condition's byte 51 has bit 1 and the battle's floor state has mode 3.
std::int32_t condition_level(const unit::unit_t& unit, const info::conditioninf_t& condition);

// What a gain did.
struct condition_gain_t {
    // The direction the source turns to (a hug that began), or -1.
    std::int32_t source_direction = -1;
    // The victim's condition ids before the add (sorted).
    condition_ids_t before;
    bool added = false;
};

// Gives `victim` the condition for `turns` (kTurnsFromRecord: the duration
// table's entry at `row`, drawn on the turns stream when its ends differ),
// adjusted by `bonus` and the side turns unless the record keeps them,
// doubled for 0x24000008 off the party and one turn shorter on a companion
// whose controller has the shortened flag; then the cancellations and the
// new direction of a hugging source. A party victim of 0x24000001 or of
// the hug has `source` recorded as that condition's last source (null:
// none known).
condition_gain_t unit_gain_condition(unit::unit_t& victim, unit::unit_t* source,
                                     const info::conditioninf_t& condition, std::int32_t row,
                                     std::int32_t turns, std::int32_t bonus);

// A change's log text and presentation cue (0 none).
struct condition_text_t {
    basic_string_t<char> text;
    std::int32_t cue = 0;
};
// The text of the condition on `unit` (newly held: base + 1, held before:
// base; no text when it does not hold it now, or for a renewal with a cue
// under variant 0, or for a condition without a line).
condition_text_t condition_message(const info::conditioninf_t& condition, const unit::unit_t& unit,
                                   const condition_ids_t& before, bool has_now, bool had_before,
                                   std::int32_t variant);

// Reports a change of the victim's conditions inside the act order: the
// turn of 0x24000006 newly held (variant 1), the line and cue of the
// condition, then the settling of every other change. `record` may be null.
void report_condition_change(act::action_t& act, act::unit_t* record, participant_t& victim,
                             const info::conditioninf_t& condition, const condition_ids_t& before,
                             std::int32_t variant);

// What an add inside an action did.
struct condition_apply_t {
    bool done = false;
    bool added = false;
};
// Adds one condition to `victim` with the action's user as source and
// reports it on `record`; `first_text` is logged in any case, `second_text`
// only when the condition was added (either may be empty).
condition_apply_t apply_condition(action_t& action, act::unit_t& record, participant_t& victim,
                                  const info::conditioninf_t& condition, std::int32_t row,
                                  std::int32_t turns, std::int32_t bonus, std::int32_t variant,
                                  const basic_string_t<char>& first_text,
                                  const basic_string_t<char>& second_text);
// The same with row 0 and no texts; whether it added.
bool apply_condition_silent(action_t& action, act::unit_t& record, participant_t& victim,
                            const info::conditioninf_t& condition, std::int32_t turns,
                            std::int32_t bonus, std::int32_t variant);

// Whether the action's condition goes back to its user from `target`: 0
// no, 1 full reflection (passive 101), 2 by chance (passive 137). Asked
// once per unit and action.
std::int32_t reflection_of(action_t& action, participant_t& target);

// The act order's record of `unit`: its target record with the unit's id,
// else a new one appended for it.
act::subject_t& act_record_of(act::action_t& act, const unit::unit_t& unit);

// Clears the participant's changed mark and appends the condition display
// of its unit to the act order at once.
void show_conditions(act::action_t& act, participant_t& participant);

}  // namespace vessik::battle::logic
