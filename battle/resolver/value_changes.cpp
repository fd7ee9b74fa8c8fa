/*
 * Collects value changes on act records and turns HP changes into log lines. HP goes to the
 * record's accumulator, and the other kinds go to per-kind groups that merge repeated changes of
 * one use. The log functions later read the accumulated HP back, so a line shows the total of what
 * was recorded before it, and logging too early would miss later changes.
 */
#include "battle/resolver/value_changes.h"

#include <limits>
#include <memory>

#include "battle/acts/act_hp_change.h"
#include "battle/logic/logic_log.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_object.h"
#include "core/rounding.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kHpKind = 23;
constexpr std::int32_t kMpKind = 24;
constexpr std::int32_t kDpKind = 26;
constexpr std::int32_t kLossText = 14;
constexpr std::int32_t kGainText = 16;

// The default stands for TP, since the one caller lets only kinds 24 to 26 through.
std::int32_t party_maximum(std::int32_t kind) {
    switch (kind) {
        case kMpKind:
            return unit::player_mp_max();
        case kDpKind:
            return truncate_to_int32(unit::player_dp_max());
        default:
            return unit::player_tp_max();
    }
}

}  // namespace

std::int32_t magnitude(std::int32_t value) {
    // The lowest int32 has no positive counterpart, and negating it would overflow, so the largest
    // value is returned instead.
    if (value == std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::max();
    return value < 0 ? -value : value;
}

void record_hp_on(act::unit_t& record, const participant_t& participant, double before,
                  double after, double change) {
    act::add_hp_change(record, before, after, participant.hp_ceiling, change,
                       participant.unit->is_in_danger() ? 1 : 0);
}

// The fate is only ever set here, not cleared, so a later recorded change that ends at 1 HP or
// more leaves the unit marked as downed.
void record_hp_change(act::unit_t& record, const participant_t& target, double before, double after,
                      double change) {
    record_hp_on(record, target, before, after, change);
    if (after < 1.0) record.fate = kDownedFate;
}

void record_value_change(act::unit_t& record, const participant_t& target, std::int32_t kind,
                         double before, double after, double change, bool shown) {
    if (kind == kHpKind) {
        record_hp_change(record, target, before, after, change);
        // The mark is written through the HP record, so the change must have been recorded first.
        if (after < 1.0 && shown) record.hp_change->flag = true;
        return;
    }
    // Only subjects carry extra results, so the party values are dropped for other records. The
    // range test also guards the index below, where kinds 24, 25 and 26 become groups 0, 1 and 2.
    auto* subject = dynamic_cast<act::subject_t*>(&record);
    if (subject == nullptr || kind < kMpKind || kind > kDpKind) return;
    if (!subject->extra_results)
        subject->extra_results =
            act::owned_ptr<act::extra_results_t>(std::make_unique<act::extra_results_t>());
    auto& group = subject->extra_results->groups[static_cast<std::size_t>(kind - kMpKind)];
    // The unset marker tells a first change from a later one. For MP going from 50 to 40 and then
    // to 35, the group keeps 50 as its start and ends with 35.
    if (group[0] == act::kUnsetValue) group[0] = truncate_to_int32(before);
    group[1] = truncate_to_int32(after);
    group[2] = party_maximum(kind);
    // Each change is truncated before it is added, so two changes of 1.5 add 2, not 3.
    group[3] += truncate_to_int32(change);
}

act::text_t unit_line(std::int32_t text, const unit::unit_t& unit) {
    data::text_builder_t line = data::text_table().plain(text);
    return unit::append_colored_name(line, unit).to_text();
}

act::text_t unit_number_line(std::int32_t text, const unit::unit_t& unit, std::int32_t number) {
    data::text_builder_t line = data::text_table().plain(text);
    return unit::append_colored_name(line, unit)
        .set_number(number)
        .set_colour(data::kColourEnd)
        .to_text();
}

// A shown change of -12 gives text 14 with the number 12. The sign lives only in the choice of
// text.
act::text_t hp_change_line(const unit::unit_t& unit, std::int32_t shown, bool zero_is_loss) {
    const bool loss = shown < 0 || (shown == 0 && zero_is_loss);
    return unit_number_line(loss ? kLossText : kGainText, unit, magnitude(shown));
}

void log_hp_line(act::action_t& act, const act::subject_t& record, const unit::unit_t& unit) {
    if (!record.hp_change) return;
    // A recorded change that shows as 0 is still logged, as a gain of 0.
    push_show_log<0>(act, hp_change_line(unit, shown_hp_change(record), /*zero_is_loss=*/false));
}

std::int32_t shown_hp_change(const act::unit_t& record) {
    if (!record.hp_change) return 0;
    const act::hp_ex& hp = *record.hp_change;
    // The fate decides whether the change counts as downed, so record_hp_change must have run on
    // the record for that to take effect.
    const act::hp_change_t change{hp.hp_before, hp.hp_after, hp.reference, hp.total,
                                  record.fate == kDownedFate};
    return change.display_value();
}

}  // namespace vessik::battle::logic
