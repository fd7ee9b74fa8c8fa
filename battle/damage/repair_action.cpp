// The restoring action and its evaluator.
#include "battle/damage/repair_action.h"

#include <algorithm>
#include <cmath>

#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/stat_actions.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/use_context.h"
#include "battle/resolver/value_changes.h"
#include "battle/units/player_unit.h"
#include "battle/units/skill_usability.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/records/passive_record.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

constexpr info::passive kHealExclusion = 45;
constexpr info::passive kHealBoost = 115;
// As the read kind p2, this value selects the full restore in repair_t::apply.
constexpr std::int32_t kBoundKind = 27;
constexpr std::int32_t kHpKind = 23;
constexpr std::int32_t kMpKind = 24;
constexpr std::int32_t kTpKind = 25;
constexpr std::int32_t kUserHpKind = 10;
constexpr std::int32_t kUserMpKind = 11;
constexpr std::int32_t kUserTpKind = 12;
constexpr std::int32_t kMpLossText = 18;
constexpr std::int32_t kMpGainText = 19;
constexpr std::int32_t kTpLossText = 11;
constexpr std::int32_t kTpGainText = 10;
constexpr std::int32_t kAllyHealCue = 37;
constexpr std::int32_t kHurtCue = 12;
constexpr std::int32_t kAllyDownCue = 16;
constexpr std::int32_t kFoeDownCue = 17;
constexpr std::uint8_t kReactingRecord = 0x20;  // byte 70 of the unit record
constexpr std::int32_t kPartnerRecordKind = 1;
constexpr std::int32_t kMaxRatioConfig = 34;
constexpr std::int32_t kCurveConfig = 35;
constexpr std::int32_t kLowConfig = 36;
constexpr std::int32_t kHighConfig = 37;

// Two units are on different sides when exactly one has no side flags.
bool one_side(const unit::unit_t& a, const unit::unit_t& b) {
    // Compares only whether flags are present: flags 1 and 2 are on one side, as are 0 and 0,
    // while 0 and 1 are on different sides.
    return (player_side_flags(a) == 0) == (player_side_flags(b) == 0);
}

bool down_or_object(const unit::unit_t& unit) {
    return unit.hp() < 1.0 || unit.has_record_flag();
}

// The boost of the user's kind-115 entries: the last entry that applies to
// the read kind gives {m, b}; none gives {0, 0}.
double boosted(const unit::unit_t& user, const info::skillinf_t& effect, std::int32_t read_kind,
               double amount) {
    double m = 0.0, b = 0.0;
    const bool any_entry = skill_bit(effect, 85, 2);
    for (const auto& [bytes, count] : user.collect_passives(kHealBoost)) {
        const info::passiveinf_t entry(bytes);
        // An entry whose third parameter is 1 is skipped unless the effect has the bit read above.
        if (entry.param(2) == 1 && !any_entry) continue;
        // The entry stores its kind one lower than the effect does: 22 in the entry matches read
        // kind 23.
        if (entry.param(0) + 1 != read_kind) continue;
        // Assigned, not added: a later matching entry replaces an earlier one, and an entry's
        // count plays no part.
        m = entry.amount(0);
        b = entry.amount(1);
    }
    // m is a share added on top of the amount: with m = 0.5 and b = 10, an amount of 100 becomes
    // 160.
    return m * amount + b + amount;
}

bool ratio_of(unit::unit_t& user, unit::unit_t& candidate, std::int32_t kind, double& ratio) {
    const auto share = [&ratio](double value, double max) {
        // Refuses a maximum of 0 or less, which keeps the division valid. `ratio` is left
        // untouched on every false return.
        if (!(max > 0.0)) return false;
        ratio = value / max;
        return true;
    };
    const auto party_value = [&](std::int32_t value, std::int32_t max) {
        // The kinds 24 and 25 have further conditions: a player-side user needs a player unit as
        // candidate, and there must be an active player. Kinds 11 and 12 skip both.
        if (kind == kMpKind || kind == kTpKind) {
            system_t* system = user.system();
            if (player_side_flags(user) != 0 && !is_player_unit(candidate)) return false;
            if (system == nullptr || active_player(*system) == nullptr) return false;
        }
        return share(value, max);
    };
    switch (kind) {
        case kUserHpKind:
            return share(user.current_hp(), user.max_hp());
        case kHpKind:
            return share(candidate.current_hp(), candidate.max_hp());
        case kUserMpKind:
        case kMpKind:
            // MP and TP are read without naming a unit, so the candidate does not change the
            // ratio, only whether there is one.
            return party_value(unit::player_mp(), unit::player_mp_max());
        case kUserTpKind:
        case kTpKind:
            return party_value(unit::player_tp(), unit::player_tp_max());
        default:
            return false;
    }
}

}  // namespace

bool heal_excluded(const unit::unit_t& user, const unit::unit_t& target,
                   const info::skillinf_t& effect) {
    const std::uint32_t word = one_side(user, target) ? 0 : 1;
    for (const auto& [bytes, count] : target.collect_passives(kHealExclusion)) {
        const auto mask = static_cast<std::uint32_t>(info::passiveinf_t(bytes).param(word));
        // One rejecting entry is enough, and its count does not matter here, unlike in
        // heal_factor().
        if (!skill_allowed_by_mask(effect, mask)) return true;
    }
    return false;
}

double heal_factor(const unit::unit_t& target) {
    double sum = 0.0;
    // An entry with count 2 and amount 0.5 plus one with count 1 and amount 0.25 give 1.25.
    // Without entries the sum is 0.
    for (const auto& [bytes, count] : target.collect_passives(kHealExclusion))
        sum += count * static_cast<double>(info::passiveinf_t(bytes).amount(0));
    return sum;
}

bool repair_t::apply(act::subject_t& subject, participant_t& target) {
    // Returns before anything is written, recorded or logged.
    if (subject.hit_result < 2 || down_or_object(*target.unit)) return false;
    const std::int32_t written = effect.param(1);
    const std::int32_t read = effect.param(2);
    const bool to_full = read == kBoundKind;
    double amount;
    if (to_full) {
        // A full restore takes its amount from the cap of the written kind, and is neither boosted
        // nor truncated.
        amount = value_cap(target, kBoundKind, written, 0.0);
    } else {
        const double x = value_of(target, read);
        // With weights 0.25, 10 and 2, a read value of 300 gives (75 + 10) * 2 = 170.
        amount = (static_cast<double>(effect.weight(0)) * x + effect.weight(1)) * effect.weight(2);
        if (amount > 0.0 && user->unit->has_passive(kHealBoost))
            amount = boosted(*user->unit, effect, read, amount);
    }
    // The minimum of 1 comes before the exclusion factor, so a negative formula result becomes 1
    // and only the factor can make the amount negative.
    amount = std::max(amount, 1.0);
    // Only HP restores are subject to the exclusion. A factor of -1 turns a restore of 85 into a
    // loss of 85; a sum of 0 leaves the amount as it is.
    if (written == kHpKind && heal_excluded(*user->unit, *target.unit, effect)) {
        const double factor = heal_factor(*target.unit);
        if (factor != 0.0) amount *= factor;
    }
    // Rounds toward zero, so 12.9 becomes 12 and a factor that leaves 0.5 makes the change 0.
    if (!to_full) amount = std::trunc(amount);
    // Must be read before set_value(), since the recorded change needs the value from before the
    // write.
    const double old = value_of(target, written);
    // A loss stops at 0: 30 with an amount of -50 gives 0. Neither branch applies an upper limit
    // here.
    const double now = to_full ? std::max(amount, old + amount) : std::max(old + amount, 0.0);
    set_value(target, written, now);
    record_value_change(subject, target, written, old, now, amount, false);

    const unit::unit_t& shown = *target.unit;
    log_hp_line(*act, subject, shown);
    if (subject.extra_results) {
        const std::int32_t mp = subject.extra_results->groups[0][3];
        // A change of 0 gets a line only when MP was the kind restored, and then uses the gain
        // text. A change other than 0 is shown unless TP was restored. The TP lines below mirror
        // this.
        if ((mp != 0 && written != kTpKind) || (mp == 0 && written == kMpKind))
            push_show_log<0>(
                *act, unit_number_line(mp < 0 ? kMpLossText : kMpGainText, shown, magnitude(mp)));
        const std::int32_t tp = subject.extra_results->groups[1][3];
        if ((tp != 0 && written != kMpKind) || (tp == 0 && written == kTpKind))
            push_show_log<0>(
                *act, unit_number_line(tp < 0 ? kTpLossText : kTpGainText, shown, magnitude(tp)));
    }

    // Decides only about the voice cues; the action returns true either way.
    const bool reacts = subject.info && (subject.info.flags70() & kReactingRecord) != 0 &&
                        (act->voice_timing & 1u) != 0;
    if (!reacts) return true;
    const bool ally = one_side(*user->unit, shown);
    // The sign is that of the final amount, so a restore reversed by the exclusion factor takes
    // the loss branch. The ally cue is not given when users restore themselves.
    if (amount >= 0.0) {
        if (ally && target.unit != user->unit &&
            user->unit->current_record().kind() == kPartnerRecordKind)
            subject.voices.push_back(kAllyHealCue);
    } else {
        if (!skill_bit(effect, 81, 5)) subject.voices.push_back(kHurtCue);
        // `shown` refers to the same unit that was written above, so this sees the HP after the
        // change.
        if (shown.hp() < 1.0) subject.voices.push_back(ally ? kAllyDownCue : kFoeDownCue);
    }
    return true;
}

std::int32_t repair_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                             const info::skillinf_t& effect, std::int32_t /*prior*/) {
    if (candidate.has_record_flag()) return kVerdictNeutral;
    const std::int32_t kind = effect.param(1);
    double r = 0.0;
    if (!ratio_of(user, candidate, kind, r)) return kVerdictNeutral;
    // Keeps 1 - r from going below 0, where std::pow with a fractional exponent would give NaN.
    r = std::clamp(r, 0.0, 1.0);
    config_t& config = ::battle_config();
    if (r > config.get_real(kMaxRatioConfig, 0.9)) return kVerdictNeutral;
    // Kind 10 restores the user, so the user's own entries are asked; kind 23 asks the
    // candidate's.
    if (kind == kUserHpKind && heal_excluded(user, user, effect)) return kVerdictNeutral;
    if (kind == kHpKind && heal_excluded(user, candidate, effect)) return kVerdictNeutral;
    const double lo = config.get_real(kLowConfig, 0.0);
    const double hi = config.get_real(kHighConfig, 1.0);
    const double e = config.get_real(kCurveConfig, 1.5);
    // With lo = 0, hi = 1 and e = 1.5, a ratio of 0.75 gives 0.25^1.5 = 0.125. The bounds go
    // through min and max because std::clamp is undefined when the lower exceeds the upper, and
    // the settings may be reversed.
    const double p = lo == hi ? lo
                              : std::clamp(lo + (hi - lo) * std::pow(1.0 - r, e), std::min(lo, hi),
                                           std::max(lo, hi));
    // Reached only after all the neutral returns, so a candidate ruled out earlier does not
    // advance the engine.
    ai_t& controller = unit_ai_get(user);
    return Xorshift::chance(controller.fourth_engine, p) ? kVerdictUseful : kVerdictNeutral;
}

}  // namespace vessik::battle::logic
