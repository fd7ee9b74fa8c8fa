// The avoidance decision of an action's target.
#include "battle/damage/hit_avoidance.h"

#include <algorithm>

#include "battle/resolver/action_streams.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

// The three tests in decide() run in a fixed order: guard, evasion, then the effect's own
// percentage. The first one that succeeds ends the decision, so no later chance is rolled.
constexpr info::passive kGuard = 36;
constexpr info::passive kEvasion = 105;

constexpr std::size_t kClassByte = 32;
constexpr std::uint8_t kFirstValue = 0x01;  // also: the effect can be guarded
constexpr std::uint8_t kSecondValue = 0x02;
constexpr std::size_t kCertainByte = 33;
constexpr std::uint8_t kUnavoidable = 0x08;
constexpr std::size_t kMissPercentByte = 41;

// The summed evasion values of the unit's kind-105 effects that the
// effect's class bits select, each at least 0.
double evasion_chance(const unit::unit_t& unit, std::uint8_t class_bits) {
    double sum = 0.0;
    unit.visit_passives(kEvasion, [&](const info::passiveinf_t& record) {
        double value = 0.0;
        if ((class_bits & kFirstValue) != 0) value = std::max(value, double{record.amount(0)});
        // With both class bits set, a record adds the larger of its two values, not their sum.
        // Values of 0.25 and 0.5 add 0.5, and two such records give 1.0.
        if ((class_bits & kSecondValue) != 0) value = std::max(value, double{record.amount(1)});
        sum += value;
        return false;
    });
    return sum;
}

bool decide(participant_t& target, const avoid_effect_t& effect) {
    const unit::unit_t& unit = *target.unit;
    // This comes before the unavoidable bit, so a target below 1 HP avoids even an unavoidable
    // effect.
    if (unit.hp() < 1.0) return true;
    const std::uint8_t* rule = effect.rule.bytes();
    if ((rule[kCertainByte] & kUnavoidable) != 0) return false;
    const std::uint8_t class_bits = rule[kClassByte];
    if (!effect.item_source && unit.has_passive(kGuard)) {
        // Marks the try before the check is asked, so the flag stays set when the guard then
        // fails. avoids() does not treat it as an avoidance.
        target.flags[kGuardTriedFlag] = 1;
        const std::int32_t guard =
            effect.guard_check != nullptr ? effect.guard_check->guard_state() : 2;
        if (guard != 2 && (class_bits & kFirstValue) != 0) {
            target.flags[kGuardedFlag] = 1;
            return true;
        }
    }
    if (unit.has_passive(kEvasion) && chance(evasion_chance(unit, class_bits))) {
        target.flags[kEvadedFlag] = 1;
        return true;
    }
    // The cast keeps the sign: byte 0x19 gives 25 and a chance of 0.25, while 0xF6 gives -10 and
    // not 246.
    const auto percent = static_cast<std::int8_t>(rule[kMissPercentByte]);
    return percent != 0 && chance(percent / 100.0);
}

}  // namespace

bool avoids(has_is_hit_t& hits, participant_t& target, const avoid_effect_t& effect) {
    if (target.flags[kGuardedFlag] != 0 || target.flags[kEvadedFlag] != 0) return true;
    const auto id = static_cast<gameid::UNIT_ID>(target.unit->id());
    if (const auto found = hits.unit_answers.find(id); found != hits.unit_answers.end())
        return found->second != 0;
    const bool answer = decide(target, effect);
    // Any value but 0 means the target is not hit, as with the decision codes in hit_tests.cpp.
    hits.unit_answers[id] = answer ? 1 : 0;
    return answer;
}

}  // namespace vessik::battle::logic
