// The follow-up, scheduling and vital bonus actions.
#include "battle/actions/vital_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/skill_queues.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/value_changes.h"
#include "battle/system/system.h"
#include "data/records/master_tables.h"
#include "data/records/unit_record.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// INT32_MIN in p0 counts as not given and is skipped like 0; let through, it would pull the bonus
// down to -99999, and negating it for the log line would overflow.
constexpr std::int32_t kUnsetParam = INT32_MIN;
constexpr double kBonusLimit = 99999.0;
constexpr std::uint8_t kObjectRecord = 0x02;  // byte 70 of the unit record
constexpr std::int32_t kHpRaisedText = 252;
constexpr std::int32_t kHpLoweredText = 253;
constexpr std::int32_t kTpRaisedText = 254;
constexpr std::int32_t kTpLoweredText = 255;

// A unit without a record gives false here and so counts as no object.
bool object_record(const unit::unit_t& unit) {
    const info::unitinf_t& record = unit.current_record();
    return record && (record.flags70() & kObjectRecord) != 0;
}

void push_line(act::action_t& act, std::int32_t text, const unit::unit_t& unit,
               std::int32_t number) {
    act::text_t line = unit_number_line(text, unit, number);
    if (!line.empty()) push_show_log<0>(act, std::move(line));
}

}  // namespace

bool ensuite_t::global_after_compute(target_list_t& /*targets*/, std::int32_t /*reach_state*/) {
    const info::skillinf_t next = info::skillinf_by_id(effect.param(0));
    if (!next || system == nullptr || user == nullptr || !is_player_unit(*user->unit)) return false;
    follow_up_queue_t& queue = system->follow_up_queue;
    // The state must be read before push_back, since the queue is not empty afterwards and `first`
    // would be false for each entry.
    const bool first = queue.empty();
    queue.push_back({next, first});
    return false;
}

bool handover_t::global_after_compute(target_list_t& /*targets*/, std::int32_t /*reach_state*/) {
    const info::skillinf_t next = info::skillinf_by_id(effect.param(0));
    if (!next || system == nullptr) return false;
    auto entry = std::make_unique<scheduled_skill_t>();
    entry->skill = next;
    entry->priority = effect.param(1);
    // The entry is filled in before the move; afterwards `entry` is empty and must not be read.
    schedule_skill(system->scheduled_skills, std::move(entry));
    return false;
}

bool append_vital_t::is_hit(participant_t& target) {
    if (!is_player_unit(*target.unit)) return false;
    const auto key = static_cast<gameid::UNIT_ID>(target.unit->id());
    // try_emplace leaves an answer that is already stored untouched, so a repeated question about
    // the same unit gets the first answer back.
    const auto [at, added] = unit_answers.try_emplace(key, 1);
    return at->second != 0;
}

// The dungeon record keeps the maximum-HP bonus in its one real value and
// the maximum-TP bonus in the integer saved right after it.
bool append_vital_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& unit = *target.unit;
    // The guards stand before both bonuses, so a refused target changes neither the record nor the
    // log.
    if (subject.hit_result < 2 || unit.current_hp() < 1.0 || object_record(unit) ||
        !is_player_unit(unit))
        return false;
    const float hp_bonus = effect.weight(0);
    // NaN means no value. Truncation serves as the test alone: 0.5 becomes 0 and is skipped, while
    // 1.5 passes and is added whole, with 1 shown in the line.
    if (!std::isnan(hp_bonus) && std::trunc(hp_bonus) != 0.0f) {
        unit.set_hp_direct(unit.current_hp(), true);
        {
            auto& record = data::dungeon_instance().change();
            record.real = std::clamp(record.real + hp_bonus, -kBonusLimit, kBonusLimit);
        }
        push_line(*act, hp_bonus < 0.0f ? kHpLoweredText : kHpRaisedText, unit,
                  static_cast<std::int32_t>(std::fabs(hp_bonus)));
        push_show_hp(*act, unit, unit.current_hp(), unit.max_hp(), unit.is_in_danger() ? 1 : 0,
                     /*immediate=*/true);
    }
    const std::int32_t tp_bonus = effect.param(0);
    if (tp_bonus != 0 && tp_bonus != kUnsetParam) {
        auto& record = data::dungeon_instance().change();
        // The sum is formed in 64 bits so that it cannot overflow before the clamp: 99990 + 20
        // gives 100010 and is stored as 99999, while the line still reports 20.
        const std::int64_t sum = std::int64_t{record.value8} + tp_bonus;
        record.value8 = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -99999, 99999));
        push_line(*act, tp_bonus < 0 ? kTpLoweredText : kTpRaisedText, unit,
                  tp_bonus < 0 ? -tp_bonus : tp_bonus);
    }
    // The target counts as affected even when both bonuses were zero or unset.
    return true;
}

}  // namespace vessik::battle::logic
