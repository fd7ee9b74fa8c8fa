// The texts and reports of a change of a unit's conditions inside an act
// order, and the condition display of a participant (see
// condition_adding.h).
#include <algorithm>
#include <array>
#include <cstdint>

#include "battle/acts/act_action.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/logic/logic_services.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

// Turning away: a unit newly under kStateSixCondition faces one of the
// seven directions drawn, the eighth standing in for its own.
constexpr std::uint32_t kDrawnDirections = 7;
constexpr std::int32_t kSpareDirection = 7;
// A unit info's byte 70 bit 5: the unit takes cues.
constexpr std::uint8_t kTakesCues = 0x20;

// The condition lines: text base (base + 1 for a new condition) and cue.
struct condition_line_t {
    // Matched against the condition's id; a condition without a row has no line and no cue.
    std::int32_t id;
    // Text for a unit that already held the condition; the text after it is for a new one, so base
    // 22 gives 23 on a first gain.
    std::int32_t base;
    // 0 means no cue, and also lets the line repeat on a renewal.
    std::int32_t cue;
};
// The array size must keep step with the rows: a larger size would fill up with rows of id 0. The
// search is linear, so the order of the rows is free.
constexpr std::array<condition_line_t, 29> kLines{{
    {0x24000001, 22, 18}, {0x24000002, 25, 19}, {0x24000003, 28, 20}, {0x24000004, 31, 21},
    {0x24000005, 34, 0},  {0x24000006, 37, 23}, {0x24000007, 152, 0}, {0x24000008, 40, 25},
    {0x24000009, 43, 0},  {0x2400000A, 48, 0},  {0x2400000B, 57, 0},  {0x2400000C, 51, 0},
    {0x2400000D, 59, 0},  {0x2400000E, 54, 0},  {0x2400000F, 61, 0},  {0x24000010, 63, 0},
    {0x24000011, 74, 0},  {0x24000015, 45, 0},  {0x24000017, 57, 0},  {0x24000018, 61, 0},
    {0x2400001A, 169, 0}, {0x2400001B, 66, 0},  {0x2400001F, 187, 0}, {0x24000021, 190, 0},
    {0x24000022, 77, 0},  {0x24000023, 225, 0}, {0x24000032, 265, 0}, {0x24000035, 269, 0},
    {0x24000036, 272, 0},
}};

bool holds(const condition_ids_t& ids, std::int32_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
}

// With the unit facing 3, a draw of 5 gives 5 and a draw of 3 gives 7, so each direction other
// than its own is equally likely. A unit facing 7 can never match a draw and gets one of 0 to 6.
void turn_away(unit::unit_t& unit, act::unit_t* record) {
    std::int32_t direction =
        static_cast<std::int32_t>(uniform_below(action_stream(kDirectionStream), kDrawnDirections));
    if (direction == unit.direction()) direction = kSpareDirection;
    unit.place(unit.area(), direction);
    // A null record or one of another type fails the cast; the unit still turns, but no result is
    // noted.
    if (auto* subject = dynamic_cast<act::subject_t*>(record)) subject->result = direction;
}

}  // namespace

condition_text_t condition_message(const info::conditioninf_t& condition, const unit::unit_t& unit,
                                   const condition_ids_t& /*before*/, bool has_now, bool had_before,
                                   std::int32_t variant) {
    // The silent exits give an empty text and cue 0, which the caller reads as nothing to show.
    if (!condition || !has_now) return {};
    const auto line = std::find_if(kLines.begin(), kLines.end(), [&](const condition_line_t& l) {
        return l.id == condition.id();
    });
    if (line == kLines.end()) return {};
    // A renewal under variant 0 is silent for conditions with a cue. Those without one repeat
    // their base text, such as 34 for 0x24000005.
    if (line->cue != 0 && had_before && variant == 0) return {};
    data::text_builder_t text = data::text_table().plain(had_before ? line->base : line->base + 1);
    unit::append_colored_name(text, unit);
    return {text.to_text(), line->cue};
}

void report_condition_change(act::action_t& act, act::unit_t* record, participant_t& victim,
                             const info::conditioninf_t& condition, const condition_ids_t& before,
                             std::int32_t variant) {
    unit::unit_t& unit = *victim.unit;
    // `before` must be the sorted ids from before the change, and this call must follow the
    // change, as the present ids are read from the unit itself.
    const bool had = holds(before, condition.id());
    const bool has = holds(condition_ids(unit), condition.id());
    if (condition.id() == kStateSixCondition && has && !had && variant == 1)
        turn_away(unit, record);
    // Collects the ids already told by a text here, for emit_condition_change_so below.
    quiet_set_t reported;
    if (has) {
        condition_text_t message = condition_message(condition, unit, before, has, had, variant);
        if (!message.text.empty()) {
            push_show_log<0>(act, std::move(message.text));
            reported.insert(condition.id());
            // The conditions this one cancels count as told along with it. An unused slot just
            // puts id 0 in the set.
            for (std::uint32_t k = 0; k < 3; ++k) reported.insert(condition.cancels(k));
        }
        // The cue outlives the move of the text above, and is stored only when the record has a
        // unit info that takes cues.
        if (message.cue != 0 && record != nullptr && record->info &&
            (record->info.flags70() & kTakesCues) != 0)
            record->condition_cues.push_back(message.cue);
    }
    // Raised whether or not the ids differ; show_conditions lowers it again.
    victim.conditions_changed = 1;
    emit_condition_change_so(act, unit, before, condition_ids(unit), reported, 0, 0);
}

// Gives the first record with the unit's id, or appends one built from the unit, so callers need
// not check for a missing record.
act::subject_t& act_record_of(act::action_t& act, const unit::unit_t& unit) {
    for (act::subject_t& subject : act.subjects)
        if (subject.id == unit.id()) return subject;
    return act.subjects.emplace_back(unit);
}

void show_conditions(act::action_t& act, participant_t& participant) {
    participant.conditions_changed = 0;
    const unit::unit_t& unit = *participant.unit;
    push_actor_condition_so(act, unit, unit.condition_marks(), unit.effect_marks(), false);
}

}  // namespace vessik::battle::logic
