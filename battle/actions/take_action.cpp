// Taking money (see the header).
#include "battle/actions/take_action.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "battle/actions/steal_action.h"
#include "battle/acts/act_action.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_config.h"
#include "battle/logic/logic_log.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/rules/scaled_amount.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {
namespace {

constexpr std::uint32_t kMoneyVar = 3;
constexpr std::int32_t kTakeKind = 62;
constexpr std::int32_t kStealGuardPassive = 12;
constexpr std::int32_t kFailureText = 218;
constexpr std::int32_t kPartyGainText = 216;
constexpr std::int32_t kEnemyGainText = 217;
constexpr std::int32_t kWithdrawTurns = 10;
constexpr std::int32_t kPurseMax = std::numeric_limits<std::int32_t>::max();

// The take amount of the row for `level`.
std::int32_t take_amount(const info::skillinf_t& effect, std::int32_t level) {
    return data::scaled_amount(effect, level);
}

// An enemy's money for the row: its purse once set, else the row's amount
// at its level when the row takes money (0 for another kind).
std::int32_t purse_of(const unit::enemy_unit_t& enemy, const info::skillinf_t& effect) {
    const std::int32_t full =
        effect && effect.effect_kind() == kTakeKind ? take_amount(effect, enemy.level()) : 0;
    return enemy.stock(full);
}

// An emptied purse does not count as held, so an enemy whose money was taken away may steal again.
bool holds_purse(const unit::enemy_unit_t& enemy) {
    return enemy.status().stock_set && enemy.status().stock > 0;
}

}  // namespace

std::int32_t money_room(const unit::unit_t& unit) {
    if (player_side_flags(unit) != 0) {
        // Worked out in 64 bits so the difference cannot overflow. Money already past the ceiling
        // gives no room: with a ceiling of 999 and 1200 held, -201 is clamped to 0.
        const std::int64_t room =
            std::int64_t{logic_config().stock_ceiling} - std::int64_t{data::ivalue_at(kMoneyVar)};
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 0, kPurseMax));
    }
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&unit);
    if (enemy == nullptr) return 0;
    if (!enemy->status().stock_set) return kPurseMax;
    // A negative stock counts as zero, since subtracting it from the largest integer would
    // overflow.
    return kPurseMax - std::max(0, enemy->status().stock);
}

bool take_possible(const unit::unit_t& thief, const unit::unit_t& victim) {
    if (is_object_target(victim) || is_player_unit(thief) || is_companion(victim) ||
        money_room(thief) < 1)
        return false;
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&thief);
    return enemy == nullptr || !holds_purse(*enemy);
}

bool has_money(const unit::unit_t& victim, const info::skillinf_t& effect) {
    // The row's amount at the victim's level must be positive even when the victim has money.
    if (take_amount(effect, victim.level()) <= 0) return false;
    if (player_side_flags(victim) != 0) return data::ivalue_at(kMoneyVar) > 0;
    const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(&victim);
    return enemy != nullptr && purse_of(*enemy, effect) > 0;
}

// The money answer is kept per victim id, 0 for a hit and 1 for a miss, so apply reaches the same
// result as an earlier check even if the money changed in between. Whether the thief may take at
// all is asked anew on each call.
bool take_t::is_hit(participant_t& target) {
    if (!take_possible(*user->unit, *target.unit)) return false;
    const auto key = static_cast<gameid::UNIT_ID>(target.unit->id());
    if (const auto found = unit_answers.find(key); found != unit_answers.end())
        return found->second == 0;
    const std::int32_t answer = has_money(*target.unit, effect) ? 0 : 1;
    unit_answers[key] = answer;
    return answer == 0;
}

void take_t::log_failure(const participant_t& target) {
    data::text_builder_t line = data::text_table().plain(kFailureText);
    unit::append_colored_name(line, *target.unit);
    push_show_log<4>(*act, line.to_text());
}

bool take_t::apply(act::subject_t& subject, participant_t& target) {
    // Leaving here logs nothing; the failure line is for a hit that then brings no money.
    if (subject.hit_result < 2 || !is_hit(target)) return false;
    unit::unit_t& victim = *target.unit;
    if (player_side_flags(victim) != 0) {
        if (!victim.has_passive(kStealGuardPassive)) {
            const std::int32_t amount =
                std::min(take_amount(effect, victim.level()), data::ivalue_at(kMoneyVar));
            // The party pays only after the thief has received the money, so a refused gift costs
            // nothing.
            if (give_money(target, amount)) {
                data::set_ivalue(kMoneyVar, data::ivalue_at(kMoneyVar) - amount);
                return true;
            }
        }
    } else if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&victim)) {
        std::int32_t amount = 0;
        // A row of another kind leaves the amount at 0, which give_money refuses, so the failure
        // line follows.
        if (effect.effect_kind() == kTakeKind) {
            const std::int32_t full = take_amount(effect, enemy->level());
            amount = enemy->take_stock(full, money_room(*user->unit));
        }
        if (give_money(target, amount)) return true;
    }
    log_failure(target);
    return false;
}

bool take_t::give_money(participant_t& target, std::int32_t amount) {
    if (amount <= 0) return false;
    unit::unit_t& thief = *user->unit;
    std::int32_t gained = 0;
    std::int32_t text = kPartyGainText;
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&thief)) {
        gained = enemy->add_stock(amount);
        if (gained <= 0) return false;
        ai_t& ai = unit_ai_get(thief);
        // Raises the count to at least 10 and never shortens it: 4 becomes 10, 15 stays 15.
        ai.withdraw_count = std::max(ai.withdraw_count, kWithdrawTurns);
        text = kEnemyGainText;
    } else if (player_side_flags(thief) != 0) {
        const std::int32_t current = std::max(0, data::ivalue_at(kMoneyVar));
        // The sum is made in 64 bits and then capped. With 950 held, 100 offered and a ceiling of
        // 999, the party ends at 999 and the log reports a gain of 49. At the ceiling the gain is
        // 0 and nothing is written.
        const auto next = static_cast<std::int32_t>(
            std::min<std::int64_t>(logic_config().stock_ceiling, std::int64_t{current} + amount));
        gained = next - current;
        if (gained <= 0) return false;
        data::set_ivalue(kMoneyVar, next);
    } else {
        return false;
    }
    // Set only once money has really changed hands, as the refusals above have all returned by
    // now.
    target.small_state[kMoneyTakenState] = 1;
    data::text_builder_t line = data::text_table().plain(text);
    line.set_number(gained);
    push_show_log<4>(*act, line.to_text());
    return true;
}

// Asks the same two questions as is_hit but stores no answer, so evaluating a candidate cannot fix
// the outcome of a later use.
std::int32_t take_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& effect, std::int32_t /*prior*/) {
    return take_possible(user, candidate) && has_money(candidate, effect) ? kVerdictUseful
                                                                          : kVerdictForbidden;
}

}  // namespace vessik::battle::logic
