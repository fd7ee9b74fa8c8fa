// The recording of a target's value changes on its act record, for the
// presentation: HP changes on the act unit's HP accumulator, the party's
// MP, TP and DP changes in the subject's extra results.
#pragma once

#include <cstdint>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_unit.h"
#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// The act unit's fate once its HP fell below 1: downed. The HP record's
// flag is a mark of its own (shown, or spared at 1 HP), never read as
// downed.
inline constexpr std::int32_t kDownedFate = 1;

// Records a change of the participant's HP on an act record of any kind
// (a target's subject or the act order's record of the user): before,
// after, the participant's copy of its maximum HP, the change, and the
// unit's weakened test as the tag.
void record_hp_on(act::unit_t& record, const participant_t& participant, double before,
                  double after, double change);

// record_hp_on, and a value below 1 after it marks the act unit as downed
// (kDownedFate).
void record_hp_change(act::unit_t& record, const participant_t& target, double before, double after,
                      double change);

// Kind 23: record_hp_change, and when the value after is below 1 and
// `shown` is set, the HP accumulator's shown mark. Kinds 24, 25, 26 (MP,
// TP, DP), when the record is an act subject: the extra results' group of
// the kind (made on first use) keeps the value before its first change,
// takes the value after and the party's maximum, and adds the change
// truncated toward zero. Other kinds record nothing.
void record_value_change(act::unit_t& record, const participant_t& target, std::int32_t kind,
                         double before, double after, double change, bool shown);

// The size of a shown change, saturated.
std::int32_t magnitude(std::int32_t value);

// Text `text` with the unit's coloured name in "<unit>".
act::text_t unit_line(std::int32_t text, const unit::unit_t& unit);

// A line with the unit's coloured name in "<unit>", `number` in "<num>"
// and "[]" in "<col>".
act::text_t unit_number_line(std::int32_t text, const unit::unit_t& unit, std::int32_t number);

// The line of a shown HP change `shown` (see shown_hp_change) on the unit:
// text 14 (a loss) for a negative number, text 16 (a gain) for a positive
// one, with its size; a change of 0 takes text 14 when `zero_is_loss`.
act::text_t hp_change_line(const unit::unit_t& unit, std::int32_t shown, bool zero_is_loss);

// Appends the line of the record's HP change to the act's log: text 14 for
// a shown loss, else 16, with the size of the shown change. Nothing without
// an HP change.
void log_hp_line(act::action_t& act, const act::subject_t& record, const unit::unit_t& unit);

// The number shown for the record's HP change (act::hp_change_t), a downed
// record counting as total; 0 without an HP change.
std::int32_t shown_hp_change(const act::unit_t& record);

}  // namespace vessik::battle::logic
