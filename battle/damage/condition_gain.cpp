// A unit's gain of a condition: its turns and the unit-side add with the
// cancellations it brings (see condition_adding.h).
#include <algorithm>
#include <cstdint>

#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/damage/condition_marks.h"
#include "battle/logic/logic_random.h"
#include "battle/logic/logic_services.h"
#include "battle/resolver/action_streams.h"
#include "battle/units/last_sources.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"
#include "data/records/unit_record.h"
#include "data/rules/game_style.h"

namespace vessik::battle::logic {
namespace {

// Duration-table entries from this value on last for ever.
constexpr std::int32_t kEndlessEntry = 0x7FFF;
// The game style under which a rank level of 1 counts as 2 for some
// conditions.
constexpr std::int32_t kRaisedRankStyle = 3;
// Passive kind that lets a condition clear the source-less entries.
constexpr std::int32_t kProtectionPassive = 38;
constexpr std::uint8_t kObjectUnitBit = 0x02;

// Byte 50 bit 5: the turns are used unchanged. Byte 50 bit 4: clears the
// source-less entries of a protected unit. Byte 51 bit 1: rank 1 counts as
// 2 under the raised style. Byte 51 bit 2: cancels kNapCancelCondition.
constexpr std::uint8_t kTurnsUnchanged = 0x20;
constexpr std::uint8_t kClearsSourceless = 0x10;
constexpr std::uint8_t kRaisedRank = 0x02;
constexpr std::uint8_t kCancelsNap = 0x04;

bool holds(const condition_ids_t& ids, std::int32_t id) {
    return std::binary_search(ids.begin(), ids.end(), id);
}

// A uniform integer of [low, high] on the turns stream.
std::int32_t draw_turns(std::int32_t low, std::int32_t high) {
    const auto span = static_cast<std::uint32_t>(std::int64_t{high} - low + 1);
    return low + static_cast<std::int32_t>(uniform_below(action_stream(kTurnsStream), span));
}

std::int32_t record_turns(const unit::unit_t& victim, const info::conditioninf_t& condition,
                          std::int32_t row) {
    // Only rows 0 and 1 exist; an unset or stray row reads the first.
    const std::uint32_t r = row == 1 ? 1u : 0u;
    const auto level = static_cast<std::uint32_t>(condition_level(victim, condition));
    std::int32_t low = condition.duration_min(r, level);
    std::int32_t high = condition.duration_max(r, level);
    if (low > high) std::swap(low, high);
    const std::int32_t turns = low == high ? low : draw_turns(low, high);
    return turns >= kEndlessEntry ? kEndlessTurns : turns;
}

// Whether the victim counts as on the source's side (no source: a ranked
// victim does).
bool on_source_side(const unit::unit_t& victim, const unit::unit_t* source) {
    if (source != nullptr && is_player_unit(*source) && is_player_unit(victim)) return true;
    if (source != nullptr && is_companion(*source)) return is_companion(victim);
    return enemy_side_flags(victim) != 0;
}

std::int32_t adjusted_turns(std::int64_t turns, const unit::unit_t& victim,
                            const unit::unit_t* source, const info::conditioninf_t& condition,
                            std::int32_t bonus) {
    // An endless condition stays endless.
    if (turns >= kEndlessTurns || (condition.flags50() & kTurnsUnchanged) != 0)
        return static_cast<std::int32_t>(std::min<std::int64_t>(turns, kEndlessTurns));
    if (turns > 0) {
        turns += bonus;
        if (bonus != 0) turns = std::max<std::int64_t>(turns, 1);
        turns += on_source_side(victim, source) ? condition.same_side_turns()
                                                : condition.other_side_turns();
    }
    if (condition.id() == kDoubledCondition && !is_player_unit(victim)) turns *= 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(turns, INT32_MIN, kEndlessTurns));
}

void cancel_conditions(unit::unit_t& victim, const info::conditioninf_t& condition) {
    for (std::uint32_t k = 0; k < 3; ++k)
        if (const std::int32_t id = condition.cancels(k); id != 0) victim.remove_condition(id);
    // Entries without a source record go with any removal; id 0 names no
    // record, so this takes only them.
    if ((condition.flags50() & kClearsSourceless) != 0 && victim.has_passive(kProtectionPassive))
        victim.remove_condition(0);
    if ((condition.flags() & kCancelsNap) != 0) victim.remove_condition(kNapCancelCondition);
}

}  // namespace

bool is_object_target(const unit::unit_t& unit) {
    const info::unitinf_t& record = unit.current_record();
    return record && (record.flags70() & kObjectUnitBit) != 0;
}

std::int32_t rank_level(const unit::unit_t& unit) {
    const std::uint32_t rank = enemy_side_flags(unit);
    return (rank & 0x02u) != 0 ? 2 : rank != 0 ? 1 : 0;
}

std::int32_t condition_level(const unit::unit_t& unit, const info::conditioninf_t& condition) {
    const std::int32_t level = rank_level(unit);
    if (level == 1 && (condition.flags() & kRaisedRank) != 0 &&
        data::game_style().game_style == kRaisedRankStyle)
        return 2;
    return level;
}

condition_gain_t unit_gain_condition(unit::unit_t& victim, unit::unit_t* source,
                                     const info::conditioninf_t& condition, std::int32_t row,
                                     std::int32_t turns, std::int32_t bonus) {
    condition_gain_t gain;
    if (!condition) return gain;
    const std::int64_t base =
        turns == kTurnsFromRecord ? record_turns(victim, condition, row) : turns;
    std::int32_t lasting = adjusted_turns(base, victim, source, condition, bonus);
    // The endless mark is no count to shorten.
    if (lasting != kEndlessTurns) lasting = shortened_turns(victim, lasting);
    gain.before = condition_ids(victim);
    gain.added = victim.add_passive(condition, lasting).exists;
    if (!gain.added) return gain;
    if (is_player_unit(victim)) record_last_source(condition.id(), source);
    cancel_conditions(victim, condition);
    if (condition.id() == kHugCondition && !holds(gain.before, kHugCondition) &&
        holds(condition_ids(victim), kHugCondition)) {
        const auto& hold = victim.own_hug();
        if (hold && hold->direction >= 0 && hold->direction <= 7)
            gain.source_direction = (hold->direction + 4) % 8;
    }
    return gain;
}

}  // namespace vessik::battle::logic
