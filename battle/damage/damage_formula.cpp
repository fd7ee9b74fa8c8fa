// The damage formula of an attack: the base (an item, a certain kill, a
// fixed amount or a stat), instant death, the critical hit and defence,
// the passive multipliers of both sides, the attribute factor, the
// difficulty, truncation and the final caps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "battle/damage/attack_action.h"
#include "battle/damage/attack_reading.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/value_lookup.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {

namespace {

// Passive kinds the formula reads.
constexpr info::passive kAttackerAttribute = 4;
constexpr info::passive kTargetAttribute = 5;
constexpr info::passive kSkillFactor = 6;
constexpr info::passive kGuard = 7;
constexpr info::passive kUserFactor = 8;
constexpr info::passive kTargetFactor = 9;
constexpr info::passive kDeathRate = 20;
constexpr info::passive kGuise = 30;
constexpr info::passive kFoeFactor = 31;
constexpr info::passive kGate = 37;
constexpr info::passive kAttributeScale = 44;
constexpr info::passive kRaceFactor = 57;
constexpr info::passive kPowerFactor = 61;
constexpr info::passive kConditionFactor = 63;
constexpr info::passive kRaceImmunity = 67;
constexpr info::passive kRaceDeath = 71;
constexpr info::passive kTargetConditionFactor = 72;
constexpr info::passive kHeldAdjust = 75;
constexpr info::passive kFloorUnder = 79;
constexpr info::passive kDeathGuard = 80;
constexpr info::passive kTargetAdjustA = 88;
constexpr info::passive kTargetAdjustB = 89;
constexpr info::passive kUserAdjustA = 96;
constexpr info::passive kUserAdjustB = 97;
// On the target this blocks two things: a difficulty multiplier below 1, and the cut to 1 damage
// under difficulty flag 0x10.
constexpr info::passive kKeepsDifficulty = 101;

// btConfig ids, each with its default.
constexpr std::uint32_t kDeathChance = 63;      // 0
constexpr std::uint32_t kBoostedDeath = 64;     // 1.0
constexpr std::uint32_t kRaceBonus = 69;        // 0
constexpr std::uint32_t kCriticalFactor = 156;  // 0
constexpr std::uint32_t kCriticalBonus = 157;   // 0

// As a parameter of a passive entry this matches whatever is compared with it, instead of one id.
constexpr std::int32_t kAnyKey = INT32_MIN;  // 0x80000000
constexpr std::int32_t kGuiseRace = 0x28000001;
constexpr std::int32_t kImmunityText = 172;
constexpr std::int32_t kWeaponKind = 7;
constexpr std::size_t kMasterFlags = 68;
constexpr double kLargestFloat = 3.4028234663852886e+38;
// Lower bound for a divisor, so that a sum of 0 does not divide by zero.
constexpr double kSmallestNormal = 2.2250738585072014e-308;
// Below 1 HP after a non-lethal hit.
constexpr double kBelowOne = 1.0000000000000002;

double config_real(std::uint32_t id, double fallback) {
    return ::battle_config().get_real(id, fallback);
}

// The most negative and the largest non-negative val2 of the entries `take`
// keeps (each 0 without one), summed.
template <typename Take>
double extremes(const data::unordered_multimap_ex::sums_t& entries, Take&& take) {
    // Entries of -0.3, -0.1, 0.2 and 0.5 give -0.3 + 0.5 = 0.2: weaker entries of the same sign
    // add nothing. The count is not read, so copies do not stack.
    double low = 0.0, high = 0.0;
    for (const auto& [bytes, count] : entries) {
        const info::passiveinf_t record(bytes);
        if (!take(record)) continue;
        const double v = record.amount(1);
        if (v < 0.0)
            low = std::min(low, v);
        else
            high = std::max(high, v);
    }
    return low + high;
}

// Whether one of the unit's own conditions has the bit of `byte` in its
// btCondition record.
bool has_flagged_condition(const unit::unit_t& unit, std::size_t byte, std::uint8_t bit) {
    // A unit may have no condition list at all. An entry whose id finds no record is passed over.
    const data::timed_passives_t* own = unit.conditions();
    if (own == nullptr) return false;
    return std::any_of(own->begin(), own->end(), [&](const auto& entry) {
        const info::conditioninf_t record = info::conditioninf_by_id(entry.second.id);
        return record && (record.bytes()[byte] & bit) != 0;
    });
}
bool holds_own(const unit::unit_t& unit, std::int32_t id) {
    const data::timed_passives_t* own = unit.conditions();
    return own != nullptr && std::any_of(own->begin(), own->end(),
                                         [id](const auto& entry) { return entry.second.id == id; });
}
bool has_own(const unit::unit_t& unit) {
    const data::timed_passives_t* own = unit.conditions();
    return own != nullptr && !own->empty();
}

// The entries of passives 63 and 72: a key of any condition counts when the
// unit holds a condition marked in byte 50 bit 3, another key when the unit
// holds it; each adds its value for the target's rank.
double condition_factor(const data::unordered_multimap_ex::sums_t& entries,
                        const unit::unit_t& holder, std::int32_t rank_index) {
    // Unlike extremes(), every entry that holds adds its value, but a count above 1 does not
    // multiply it.
    double sum = 0.0;
    for (const auto& [bytes, count] : entries) {
        const info::passiveinf_t record(bytes);
        const std::int32_t key = record.param(0);
        const bool holds =
            key == kAnyKey ? has_flagged_condition(holder, 50, 0x08) : holds_own(holder, key);
        if (holds) sum += rank_value(record, rank_index);
    }
    return sum;
}

// The largest positive and the most negative count x val of the entries.
double floor_under_factor(const data::unordered_multimap_ex::sums_t& entries, std::uint32_t value) {
    // `value` picks the amount read: 0 for the attacker's entries, 1 for the target's. The count
    // is applied before the comparison, so two copies of 0.2 (0.4) beat a single 0.3.
    double low = 0.0, high = 0.0;
    for (const auto& [bytes, count] : entries) {
        const double v = count * static_cast<double>(info::passiveinf_t(bytes).amount(value));
        if (v > 0.0) high = std::max(high, v);
        if (v < 0.0) low = std::min(low, v);
    }
    return low + high;
}

// The target's race as the race passives see it.
std::int32_t seen_race(const unit::unit_t& target) {
    // The guise replaces the real race for the race factor and the race bonus. Instant death and
    // race immunity use unit_race directly and are not affected by it.
    return target.has_passive(kGuise) ? kGuiseRace : unit_race(target);
}

bool is_player(const unit::unit_t& unit) {
    return dynamic_cast<const unit::player_unit_t*>(&unit) != nullptr;
}

// The worn weapon of the player's unit, or null.
const data::item_t* worn_weapon(const unit::unit_t& player) {
    // For equipment `count_or_owner` holds the wearer's id and for other items a count, so the
    // equipment test must come before the comparison. The first match in stored order wins, and
    // the pointer refers into the stored list.
    const auto owner = static_cast<std::int32_t>(player.base_record().id());
    for (const data::item_t& item : data::sections().items.get().items) {
        if (!item.is_equipment() || item.count_or_owner != owner || item.master == nullptr)
            continue;
        if (info::unitinf_t(item.master).kind() == kWeaponKind) return &item;
    }
    return nullptr;
}

// The value an item-based attack takes from the item: of the four attack
// values, the fourth for a weapon flagged in bit 4 of the master's flag
// byte, the second for another weapon or a kind-6 item, the third for
// armour, else none. The attack values are the owner's stat block raised
// by the item's own stat entries (kind 1).
double item_value(const data::item_t& item, const data::unordered_multimap_ex& passives,
                  const participant_t& attacker) {
    // The item must have a master record; compute_damage checks this before it calls.
    const info::unitinf_t master(item.master);
    const data::stats4_t owner{attacker.stats[0], attacker.stats[1], attacker.stats[2],
                               attacker.stats[3]};
    const data::stats4_t values = data::apply_stat_passives(owner, passives);
    const bool flagged = (item.master[kMasterFlags] & 0x10) != 0;
    switch (master.kind()) {
        case 7:
            return flagged ? values[3] : values[1];
        case 6:
            return values[1];
        case 8:
            return values[2];
        default:
            return 0.0;
    }
}

// The integer part toward zero through a 32-bit integer: a magnitude of
// 2^31 or more stays 2^31, with the sign kept.
double truncate_damage(double value) {
    // NaN is handed back unchanged. Otherwise -3.7 becomes -3 and 5e9 becomes 2147483648.
    if (std::isnan(value)) return value;
    const double magnitude = std::min(std::trunc(std::fabs(value)), 2147483648.0);
    return std::copysign(magnitude, value);
}

// The largest double below 10^(digits of m).
double below_next_power(double m) {
    // For 350 the power is 1000 and the result lies just under it; for exactly 1000 it lies just
    // under 10000. `m` must be above 0 for the logarithm to be finite.
    const double power = std::pow(10.0, std::floor(std::log10(m)) + 1.0);
    return std::nextafter(power, 0.0);
}

}  // namespace

// Each stage changes `result`, and `damage` is written only at the end; the value it comes in with
// is replaced by whichever base applies. Early stages lift the result to at least 1, while later
// ones may take it to 0 or below, which is why they test for a positive result. A null `subject`
// skips instant death and the critical hit, and `stat_source` replaces the attacker's stats and
// turns off most of the attacker's passives.
bool attack_t::compute_damage(double& damage, bool& tag, double target_hp, bool boosted,
                              participant_t& attacker, passive_source_t& source,
                              participant_t& target, info::skillinf_t effect,
                              info::skillinf_t skill, const data::item_t* item,
                              const stat_source_t* stat_source, attack_t* action,
                              act::subject_t* subject, bool* instant_death, bool reflecting) {
    const unit::unit_t& a = *attacker.unit;
    unit::unit_t& t = *target.unit;
    // Taken from the attacker first, then from the target. It may still be null, which later means
    // level 1 and no difficulty.
    const system_t* system = a.system() != nullptr ? a.system() : t.system();
    const double mult = effect_float(effect, 52);
    const double add = effect_float(effect, 56);
    const double scale = effect_float(effect, 60);
    const bool class_one = is_class_one(effect, a);
    // True when a `skill` record was passed. It turns off defence and several attacker passives
    // below, and is needed for the item-based base.
    const bool plain_skill = static_cast<bool>(skill);
    const std::int32_t race = unit_race(t);

    // The unit records carry no attribute of their own yet: an attack of
    // the attacker's own attribute counts as one without attribute.
    std::int32_t attribute = effect_int(effect, 68);
    if (attribute == -2) attribute = -1;
    const bool ignores_defence = effect_bit(effect, 32, 7) || plain_skill;
    // Three states: 0 when the effect does not ask for the passive, 1 when it asks and the source
    // has it, -1 when the source lacks it. At -1 a stat-based hit goes without `mult` and `add`,
    // `scale` is left out, and the hit cannot bring the target below 1 HP.
    std::int32_t gate = 0;
    if (effect_bit(effect, 32, 6)) gate = source.has(kGate) ? 1 : -1;

    double result = damage;
    // An item-based hit takes precedence even if the effect also has byte 33 bit 3. It is excluded
    // here because the flag is read again for the instant death test and the final caps.
    const bool certain_kill =
        !(effect_bit(effect, 33, 5) && plain_skill && item != nullptr && item->master != nullptr) &&
        effect_bit(effect, 33, 3);
    if (effect_bit(effect, 33, 5) && plain_skill && item != nullptr && item->master != nullptr) {
        auto table = std::make_shared<data::unordered_multimap_ex>(
            data::unordered_multimap_ex::merged(*item, 0, true));
        // The sum is multiplied here, unlike in the stat branch: with add 10, value 50 and mult
        // 1.5 this gives 90, where mult x value + add would give 85.
        result = (add + item_value(*item, *table, attacker)) * mult;
        tag = true;
        attribute = -1;  // as for the unit records, the masters carry none yet
        // The item's table becomes part of `source`, and shared ownership keeps it alive after
        // this block.
        source.table = std::move(table);
    } else if (certain_kill) {
        // A huge placeholder that runs through the multipliers; the final caps replace it with a
        // value based on the target's maximum HP.
        result = kLargestFloat;
    } else if (effect_bit(effect, 32, 4)) {
        result = add;
    } else {
        // The first bit set decides, in the order written, and 2 is used when none is. The number
        // is the id of the value to look up.
        const std::int32_t k = effect_bit(effect, 33, 4)   ? 28
                               : effect_bit(effect, 32, 2) ? 19
                               : effect_bit(effect, 32, 3) ? 23
                               : effect_bit(effect, 32, 1) ? 4
                                                           : 2;
        double value = 0.0;
        if (stat_source != nullptr) {
            if (attribute == -2) attribute = -1;
            const info::growinf_t growth = info::growinf_by_id(stat_source->growth_id);
            const data::stats4_t base{stat_source->base[0], stat_source->base[1],
                                      stat_source->base[2], stat_source->base[3]};
            // A missing system or a floor level below 1 counts as level 1.
            const std::int32_t level =
                std::max(1, system != nullptr ? system->floor_desc.level : 1);
            const data::stats4_t grown =
                data::compute_stats(level, false, false, false, base, growth ? &growth : nullptr);
            // The four grown stats answer to k 1 to 4, so k 2 reads index 1; 19, 23 and 28 have no
            // counterpart there and give 0.
            value = k >= 1 && k <= 4 ? grown[static_cast<std::size_t>(k - 1)] : 0.0;
        } else {
            value = value_lookup(attacker, target, k, 0.0);
            // These entries matter only to k 2 and to units with side flag bit 0. Each holds a
            // ratio (amount 1) and a flat part (amount 0), summed over all copies.
            if ((side_flags(a) & 0x01u) != 0 && k == 2) {
                double sum_a = 0.0, sum_b = 0.0;
                for (const auto& [bytes, count] : source.collect(kPowerFactor)) {
                    const info::passiveinf_t record(bytes);
                    sum_a += count * static_cast<double>(record.amount(1));
                    sum_b += count * static_cast<double>(record.amount(0));
                }
                // The sign is turned for a negative value so that a positive ratio still raises
                // it: with 0.2, 100 becomes 120 and -100 becomes -80. The flat part comes after
                // and is not scaled.
                if (sum_a != 0.0) value *= value < 0.0 ? 1.0 - sum_a : 1.0 + sum_a;
                if (sum_b != 0.0) value += sum_b;
            }
        }
        // The value grows with the player's MP; an MP of 0 counts as 1 so that it does not wipe
        // out the damage.
        if (effect_bit(effect, 34, 2) && (side_flags(a) & 0x01u) != 0 && is_player(a))
            value *= std::max(1, unit::player_mp());
        result = gate >= 0 ? mult * value + add : value;
        tag = effect_bit(effect, 84, 7);
    }

    // Instant death, the critical hit and defence.
    bool death = false;
    bool critical = false;
    if (subject != nullptr) {
        // A target with rank flag 0x02 or 0x04, or side flag 0x04 or 0x08, cannot die this way,
        // nor can a hit from a stat source cause it. A certain kill has no need of the test.
        const bool may_die = !certain_kill && (rank_flags(t) & 0x06u) == 0 &&
                             (side_flags(t) & 0x0Cu) == 0 && stat_source == nullptr;
        if (may_die) {
            Xorshift::xorshift_t<32>& stream = action_stream(kInstantDeathStream);
            const std::int32_t r = effect_percent(effect, 42);
            // The sources of instant death exclude one another: the first that applies decides
            // alone, even if its draw fails. A race match kills without a draw.
            if (effect_bit(effect, 33, 0) && race != 0 && race == effect_int(effect, 36)) {
                death = true;
            } else if (r != 0) {
                const std::int32_t c = effect_percent(effect, 40);
                const std::int32_t e = effect_percent(effect, 41);
                // While the three percentages stay below 100, r is the plain chance: 20, 30 and 40
                // give 0.40. From 100 on it is r's share of c + r: 30, 50 and 30 give 30 / 60 =
                // 0.5.
                const double p =
                    c + e + r < 100 ? r / 100.0 : r / std::max(kSmallestNormal, double(c + r));
                death = Xorshift::chance(stream, p);
            } else if (effect_bit(effect, 33, 7)) {
                death = Xorshift::chance(stream, config_real(kDeathChance, 0.0));
            } else if (class_one) {
                // An entry keyed to the target's real race kills outright; race 0 matches nothing.
                const auto race_death = source.collect(kRaceDeath);
                const bool certain =
                    race != 0 &&
                    std::any_of(race_death.begin(), race_death.end(), [race](const auto& entry) {
                        return info::passiveinf_t(entry.first).param(0) == race;
                    });
                if (certain) {
                    death = true;
                } else if (source.has(kDeathRate) && !t.has_passive(kDeathGuard)) {
                    // Passes over one number of the stream when byte 84 bit 7 is clear. Removing
                    // this would shift the later draws on the stream and change their outcomes.
                    if (!effect_bit(effect, 84, 7)) stream.discard(1);
                    const double boost = boosted ? config_real(kBoostedDeath, 1.0) : 1.0;
                    // Every copy of an entry draws for itself until one succeeds, so two copies at
                    // 0.1 kill with a chance of 0.19.
                    for (const auto& [bytes, count] : source.collect(kDeathRate)) {
                        const double rate =
                            rank_value(info::passiveinf_t(bytes), target.rank_index) *
                            static_cast<float>(boost);
                        // Written as a negation so that NaN is skipped along with 0 and negative
                        // rates; a skipped entry uses up no draw.
                        if (!(rate > 0.0)) continue;
                        for (std::uint32_t n = 0; n < count && !death; ++n)
                            death = Xorshift::chance(stream, rate);
                        if (death) break;
                    }
                }
            }
        }
        subject->special_hit = death;
        // Instant death rules out a critical hit. The flat critical bonus joins the base here, so
        // the multipliers below act on it too.
        if (!death && action != nullptr && action->critical_test(target, tag)) {
            subject->hit_result = 3;
            result += config_real(kCriticalBonus, 0.0);
            critical = true;
        }
    }
    // Half of value 16 comes off: 100 against 60 leaves 70. A critical hit skips this, and the
    // floor after it lifts a base that defence has used up to 1.
    if (!critical && !ignores_defence) result -= 0.5 * value_lookup(attacker, target, 16, 0.0);
    result = std::max(result, 1.0);

    // The multiplier of both sides' passives.
    double m = 1.0;
    // The bonuses collected in `m` add up instead of compounding: 0.2 and 0.3 make 1.5, not 1.56.
    if (class_one && source.has(kRaceFactor)) {
        const std::int32_t seen = seen_race(t);
        if (seen != 0)
            for (const auto& [bytes, count] : source.collect(kRaceFactor)) {
                const info::passiveinf_t record(bytes);
                if (record.param(0) == seen) m += count * static_cast<double>(record.amount(1));
            }
    }
    if (effect_bit(effect, 34, 5) && effect_int(effect, 36) != 0 &&
        effect_int(effect, 36) == seen_race(t))
        m += config_real(kRaceBonus, 0.0);
    if (!plain_skill && stat_source == nullptr) {
        if (class_one && has_own(a))
            m += condition_factor(source.collect(kConditionFactor), a, target.rank_index);
        const std::int32_t skill_id = effect.id();
        // An entry needs both parts: parameter 1 names this effect or any, and parameter 0 is 1
        // with byte 32 bit 0 set or 3 with bit 1 set. Only the strongest raise and the strongest
        // cut among them count.
        m += extremes(source.collect(kSkillFactor), [&](const info::passiveinf_t& record) {
            const bool keyed = record.param(1) == skill_id || record.param(1) == kAnyKey;
            const bool classed = (record.param(0) == 1 && effect_bit(effect, 32, 0)) ||
                                 (record.param(0) == 3 && effect_bit(effect, 32, 1));
            return keyed && classed;
        });
    }
    m += extremes(t.collect_passives(kGuard), [](const info::passiveinf_t&) { return true; });
    if (critical) m += config_real(kCriticalFactor, 0.0);
    // A scale below 1 shrinks the whole multiplier, while a larger one adds just its excess: with
    // m at 1.5, 0.5 gives 0.75 and 1.2 gives 1.7.
    if (gate >= 0) {
        if (scale < 1.0)
            m *= scale;
        else
            m += scale - 1.0;
    }
    result = std::max(1.0, m * result);

    if (stat_source == nullptr) {
        const std::int32_t attacker_id = a.base_record().id();
        double m2 = 1.0;
        for (const auto& [bytes, count] : t.collect_passives(kFoeFactor)) {
            const info::passiveinf_t record(bytes);
            // The attacker's id may stand in any of the four parameters. The break keeps an entry
            // that names it twice from counting twice.
            for (std::uint32_t p = 0; p < 4; ++p)
                if (record.param(p) == attacker_id) {
                    m2 += count * static_cast<double>(record.amount(1));
                    break;
                }
        }
        result = std::max(1.0, m2 * result);
    }

    // Attributes outside 0 to 2 and reflected hits skip this. No floor follows, so the result can
    // be 0 or negative from here on.
    if (!reflecting && attribute >= 0 && attribute <= 2)
        attribute_multiplier(result, attribute, source, target, skill, stat_source);

    double m3 = 1.0;
    if (!plain_skill && stat_source == nullptr)
        for (const auto& [bytes, count] : source.collect(kUserFactor)) {
            const info::passiveinf_t record(bytes);
            // An entry with parameter 0 equal to 1 counts only for a tagged hit, so `tag` must
            // have its final value by now.
            if (record.param(0) == 1 && !tag) continue;
            m3 += count * static_cast<double>(record.amount(1));
        }
    for (const auto& [bytes, count] : t.collect_passives(kTargetFactor))
        m3 += count * static_cast<double>(info::passiveinf_t(bytes).amount(1));
    if (has_own(t))
        m3 += condition_factor(t.collect_passives(kTargetConditionFactor), t, target.rank_index);
    if (stat_source == nullptr) {
        // The passive alone is not enough: the unit's own log must also hold a `floor_under` above
        // 0. The cast is there because unit_log_get takes a unit that is not const.
        if (source.has(kFloorUnder) && unit_log_get(const_cast<unit::unit_t&>(a)).floor_under > 0)
            m3 += floor_under_factor(source.collect(kFloorUnder), 0);
        if (t.has_passive(kFloorUnder) && unit_log_get(t).floor_under > 0)
            m3 += floor_under_factor(t.collect_passives(kFloorUnder), 1);
    }
    result *= m3;

    // Adjustments are left out at 0 or below. When an effect has both bits, bit 0 wins and the
    // second kind is not applied.
    if (result > 0.0) {
        if (effect_bit(effect, 32, 0))
            user_final_adjust(result, kUserAdjustA, source, effect);
        else if (effect_bit(effect, 32, 1))
            user_final_adjust(result, kUserAdjustB, source, effect);
    }
    if (result > 0.0) {
        if (t.holding_hug() != nullptr) target_final_adjust(result, kHeldAdjust, target);
        if (effect_bit(effect, 32, 0))
            target_final_adjust(result, kTargetAdjustA, target);
        else if (effect_bit(effect, 32, 1))
            target_final_adjust(result, kTargetAdjustB, target);
    }
    if (result > 0.0) {
        // The three factors combine by multiplication: with all of them the result is 2 x 1.5 x
        // 0.5 = 1.5 times as large. The first looks at the attacker's conditions, the second at
        // the target's.
        double f = 1.0;
        if (effect_bit(effect, 34, 1) && has_flagged_condition(a, 51, 0x10)) f = 2.0;
        if (effect_bit(effect, 35, 0) && has_flagged_condition(t, 51, 0x10)) f *= 1.5;
        if (effect_bit(effect, 33, 2)) f *= 0.5;
        if (f != 1.0) result *= f;
    }

    // Without a difficulty record the damage is not scaled.
    const bool has_difficulty = system != nullptr && static_cast<bool>(system->difficulty);
    const std::uint32_t difficulty_flags = has_difficulty ? system->difficulty.flags() : 0u;
    if (has_difficulty) {
        // Multiplier 0 is for targets without rank flags, 1 for the others. A factor other than 1
        // that is applied also lifts a result of 0 or below to 1; a factor of exactly 1 leaves it
        // as it is.
        const double f = rank_flags(t) == 0 ? system->difficulty.multiplier(0)
                                            : system->difficulty.multiplier(1);
        if (f > 1.0 || (f < 1.0 && !t.has_passive(kKeepsDifficulty)))
            result = std::max(1.0, f * result);
    }

    if (result > 0.0 && attribute >= 0 && attribute <= 2) {
        // The sum is the factor itself, not an addition to 1: one entry of 0.5 halves the damage
        // and two copies leave it as it was. A sum of 0 is treated as if there were no entry.
        double scale_sum = 0.0;
        for (const auto& [bytes, count] : t.collect_passives(kAttributeScale)) {
            const info::passiveinf_t record(bytes);
            if (record.param(0) == attribute)
                scale_sum += count * static_cast<double>(record.amount(0));
        }
        if (scale_sum != 0.0) result *= scale_sum;
    }

    // The fraction is dropped before the caps, so the values set below keep theirs.
    result = truncate_damage(result);
    // This replaces all that was worked out so far, but instant death and a certain kill still
    // override it.
    if (effect_bit(effect, 33, 6)) result = 1.0;
    if (instant_death != nullptr) *instant_death = death;

    const double max_hp = target.hp_ceiling;
    if (death) {
        // With a result of 350, a maximum of 800 and 420 HP left, the damage becomes the largest
        // value under 1000, enough to cover them all.
        result = below_next_power(std::max({result, max_hp, target_hp}));
    } else if (certain_kill) {
        // With a maximum of 800 this is just under 801, which exceeds the maximum but still shows
        // 800 as its whole part.
        result = std::max(max_hp, std::nextafter(std::floor(max_hp + 1.0), 0.0));
    }

    // Placed after the two kills so that it limits them as well: 50 HP against a result of 80
    // gives 49 and leaves 1 HP.
    if (gate < 0 || effect_bit(effect, 34, 0) ||
        ((difficulty_flags & 0x04u) != 0 && side_flags(t) != 0)) {
        if (target_hp - result < 1.0) result = target_hp - kBelowOne;
    }
    if ((difficulty_flags & 0x10u) != 0 && result > 1.0 && side_flags(t) != 0 &&
        !t.has_passive(kKeepsDifficulty))
        result = 1.0;

    // Reports success with no damage. The subject's marks and `instant_death` have been set by
    // this point and stay set.
    if (effect_bit(effect, 32, 5)) {
        damage = 0.0;
        return true;
    }

    if (result > 0.0 && class_one && race != 0) {
        const auto keyed = [race](const auto& entry) {
            return info::passiveinf_t(entry.first).param(0) == race;
        };
        const auto immunity = source.collect(kRaceImmunity);
        if (std::any_of(immunity.begin(), immunity.end(), keyed)) {
            // Any matching entry of the source cancels the damage, whether or not a weapon is
            // found for the text.
            result = 0.0;
            if (is_player(a))
                if (const data::item_t* weapon = worn_weapon(a)) {
                    // The weapon's own entries are read separately, because the source's
                    // collection does not say which item an entry came from.
                    const data::unordered_multimap_ex own =
                        data::unordered_multimap_ex::merged(*weapon, 0, true);
                    for (const auto& entry : own.sum_by_record(kRaceImmunity)) {
                        if (!keyed(entry)) continue;
                        // One line for each copy of the entry. The lines wait in the target's
                        // messages until deal_damage shows and clears them.
                        for (std::uint32_t n = 0; n < entry.second; ++n) {
                            data::text_builder_t builder = data::text_table().plain(kImmunityText);
                            builder.set_name(weapon->id);
                            unit::append_colored_name(builder, t);
                            target.messages.push_back(builder.to_text());
                        }
                    }
                }
        }
    }
    damage = result;
    return true;
}

void attribute_multiplier(double& result, std::int32_t attribute, const passive_source_t& source,
                          const participant_t& target, info::skillinf_t skill,
                          const stat_source_t* stat_source) {
    const std::int32_t i = target.rank_index;
    // Entries are sorted by the sign of parameter 1: above 0 they go to `positive`, the others to
    // `rest`, and those below 0 to `negative` as well.
    double positive = 0.0, rest = 0.0, negative = 0.0;
    for (const auto& [bytes, count] : target.unit->collect_passives(kTargetAttribute)) {
        const info::passiveinf_t record(bytes);
        if (record.param(0) != attribute && record.param(0) != kAnyKey) continue;
        const double v = count * rank_value(record, i);
        const std::int32_t s = record.param(1);
        if (s > 0) positive += v;
        if (s <= 0) rest += v;
        if (s < 0) negative += v;
    }
    // The negative group weakens or strengthens the positive one before they join. With positive
    // -0.5 and both rest and negative 0.4, rest becomes 0.4 + 0.6 x -0.5 = 0.1, a factor of 0.9 if
    // `own` is 0.
    if (positive != 0.0) rest += (1.0 - negative) * positive;
    double own = 0.0;
    if (!skill && stat_source == nullptr)
        for (const auto& [bytes, count] : source.collect(kAttackerAttribute)) {
            const info::passiveinf_t record(bytes);
            if (record.param(0) == attribute) own += count * rank_value(record, i);
        }
    // The target's sum is subtracted, so a positive one lowers the damage; a sum 1 or more above
    // `own` brings it to 0 or turns its sign.
    result *= own - rest + 1.0;
}

namespace {

// result = b x result + a + result with (a, b) = (val1, val2) of the last
// entry `qualifies` keeps, both 0 without one.
template <typename Qualifies>
void final_adjust(double& result, const data::unordered_multimap_ex::sums_t& entries,
                  Qualifies&& qualifies) {
    // Later entries overwrite earlier ones, so the order of `entries` decides and copies do not
    // stack. With a = 5 and b = 0.1, a result of 100 becomes 115.
    double a = 0.0, b = 0.0;
    for (const auto& [bytes, count] : entries) {
        const info::passiveinf_t record(bytes);
        if (!qualifies(record)) continue;
        a = record.amount(0);
        b = record.amount(1);
    }
    result = b * result + a + result;
}

}  // namespace

void user_final_adjust(double& result, info::passive kind, const passive_source_t& source,
                       info::skillinf_t effect) {
    if (!source.has(kind)) return;
    // Entries with parameter 0 equal to 1 need both bits of byte 85; entries with another value
    // qualify for any effect.
    const bool sub_kind = effect_bit(effect, 85, 2) && effect_bit(effect, 85, 3);
    final_adjust(result, source.collect(kind), [sub_kind](const info::passiveinf_t& record) {
        return record.param(0) != 1 || sub_kind;
    });
}

void target_final_adjust(double& result, info::passive kind, const participant_t& target) {
    if (!target.unit->has_passive(kind)) return;
    // No entry is filtered out here, so the last one of the kind sets the adjustment.
    final_adjust(result, target.unit->collect_passives(kind),
                 [](const info::passiveinf_t&) { return true; });
}

}  // namespace vessik::battle::logic
