// The attack action: its passive source, hit test, before-hook, one
// application per target, the critical test and the attack kind's
// predicate.
#include "battle/damage/attack_action.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/act_unit.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/damage/attack_reading.h"
#include "battle/damage/condition_adding.h"
#include "battle/damage/hit_avoidance.h"
#include "battle/logic/logic_log.h"
#include "battle/resolver/action_streams.h"
#include "battle/resolver/use_context.h"
#include "battle/units/npc_unit.h"
#include "battle/units/object_names.h"
#include "battle/units/unit_ai.h"
#include "data/items/equipment_bonus.h"
#include "data/items/item.h"
#include "data/records/text_table.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {
namespace {

// Carries out a damaging action against its targets. The before-hook may first queue a
// presentation for the attacker's weapon on the act. The application then takes one target at a
// time: it checks the hit result and evasion, gathers damage from the user or from allies beside
// the target, and hands it to the dealing step, with victim and attacker swapped when the target
// reflects. It rolls no critical itself but reads it from the subject's hit result. The predicate
// at the end tells the turn logic which attacks to rule out.
constexpr info::passive kCriticalRate = 21;
constexpr info::passive kWeaponEffect = 58;
constexpr info::passive kWeaponSingly = 59;
constexpr info::passive kCriticalCap = 83;
constexpr info::passive kSkillCritical = 129;
constexpr std::int32_t kDormantCondition = 0x24000002;
constexpr std::int32_t kNoRate = INT32_MIN;
constexpr std::int32_t kItemDeathText = 185;
constexpr double kSmallestNormal = 2.2250738585072014e-308;

// The reflection test as the guard check of the avoidance.
class reflection_guard_t final : public guard_check_i {
public:
    reflection_guard_t(action_t& action, participant_t& target)
        : action_(&action), target_(&target) {}
    // Reflection is worked out when the avoidance asks, not when the guard is built, so both
    // pointers must still be valid then.
    std::int32_t guard_state() const override { return reflection_of(*action_, *target_); }

private:
    action_t* action_;
    participant_t* target_;
};

// Whether the unit is an npc; its ai controller then holds the counters.
// The presentation number the attacker's weapon asks for: the first
// qualifying entry of passive 58, replaced by one of passive 59.
std::int32_t weapon_presentation(const unit::unit_t& attacker) {
    const auto owner = static_cast<std::int32_t>(attacker.base_record().id());
    const auto worn = data::collect_equipment_bonuses(owner, data::sections().items.get().items,
                                                      nullptr, false, kWeaponEffect);
    std::int32_t n = 0;
    // The break leaves just the inner loop, so passive 59 is still searched after 58 has matched.
    // With a 58 entry of 12 and a 59 entry of 30 the result is 30; without a qualifying 59 entry
    // it stays 12.
    for (const info::passive kind : {kWeaponEffect, kWeaponSingly}) {
        for (const auto& [bytes, count] : attacker.collect_passives(kind)) {
            const info::passiveinf_t record(bytes);
            const auto value = static_cast<std::int32_t>(record.amount(0));
            // The amount is cut to a whole number first, so 0.5 counts as 0 and the search moves
            // on to the next entry.
            if (value == 0) continue;
            const std::array<std::int32_t, 3> pattern{record.param(0), record.param(1),
                                                      record.param(2)};
            // Three zero parameters ask for no particular equipment; any other triple has to match
            // the worn pieces' ids.
            const bool any = pattern == std::array<std::int32_t, 3>{};
            if (any || data::match_signed_triple(pattern, worn.ids)) {
                n = value;
                break;
            }
        }
    }
    return n;
}

// Gang members: allied participants other than the target standing next
// to it, in list order.
std::vector<participant_t*> gang_of(target_list_t& targets, const participant_t& target) {
    std::vector<participant_t*> gang;
    const unit::area_t& at = target.unit->area();
    for (const auto& candidate : targets) {
        const unit::unit_t& unit = *candidate->unit;
        if ((side_flags(unit) & 0x02u) == 0 || unit.id() == target.unit->id()) continue;
        const unit::area_t& area = unit.area();
        // The larger of the two axis offsets, so diagonal neighbours count. For a target at (4,4),
        // an ally at (5,3) gives 1 and joins, one at (6,4) gives 2 and does not. A distance of 0
        // is left out as well.
        const std::int32_t distance =
            std::max(std::abs(area.x0 - at.x0), std::abs(area.y0 - at.y0));
        if (distance == 1) gang.push_back(candidate.get());
    }
    return gang;
}

}  // namespace

bool passive_source_t::has(info::passive kind) const {
    // A table, even an empty one, hides the unit's passives completely; the two are not merged.
    if (table) return table->contains(kind);
    return unit != nullptr && unit->has_passive(kind);
}

data::unordered_multimap_ex::sums_t passive_source_t::collect(info::passive kind) const {
    if (table) return table->sum_by_record(kind);
    return unit != nullptr ? unit->collect_passives(kind) : data::unordered_multimap_ex::sums_t{};
}

// `params` points into the effect record's bytes and owns nothing, so those bytes must stay valid
// as long as it is read.
attack_t::attack_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                   use_context_t* use, info::skillinf_t effect, info::skillinf_t skill)
    : action_t(act, user, identified_items, use, effect, skill), params(effect.bytes() + 32) {}

attack_t::~attack_t() = default;

bool attack_t::is_hit(participant_t& target) {
    const reflection_guard_t guard(*this, target);
    const avoid_effect_t avoided{effect, use != nullptr && use->stat_source != nullptr, &guard};
    return !avoids(*this, target, avoided);
}

bool attack_t::global_before_compute(target_list_t& /*targets*/) {
    if (skill || act == nullptr) return true;
    const unit::unit_t& attacker = *user->unit;
    if (!attacker.has_passive(kWeaponEffect) && !attacker.has_passive(kWeaponSingly)) return true;
    const std::int32_t n = weapon_presentation(attacker);
    const act::rect_t rect = act::rect_of(attacker);
    if (n < 0) {
        // The sign picks the kind of presentation: -7 queues effect 7, +7 queues singly 7, and 0
        // queues nothing.
        auto shown = std::make_unique<act::effect_so>();
        shown->effect = -n;
        shown->kind = attacker.current_record() ? attacker.current_record().id() : 0;
        shown->direction = attacker.direction();
        shown->area = rect;
        act->suborders.push_back(std::move(shown));
    } else if (n > 0) {
        auto shown = std::make_unique<act::singly_so>();
        shown->singly_id = n;
        shown->from = {attacker.id(), rect.x0, rect.y0, rect.x1, rect.y1};
        // Start and end are the same rectangle, the attacker's own.
        shown->to = shown->from;
        act->suborders.push_back(std::move(shown));
    }
    return true;
}

bool attack_t::apply_with_targets(act::subject_t& subject, participant_t& target,
                                  target_list_t& targets) {
    // A hit result below 2 ends the application before is_hit is asked, so such a target costs no
    // evasion test.
    if (subject.hit_result < 2 || !is_hit(target)) {
        if (target.flags[kGuardedFlag] != 0 && act != nullptr) act->evaded = 1;
        return false;
    }
    unit::unit_t& victim = *target.unit;
    // The npc check has to precede unit_ai_get, because the counters exist only for an npc. A unit
    // attacking itself is exempt from this exclusion.
    if ((unit_byte(victim, 69) & 0x40) != 0 && user->unit != target.unit && unit::is_npc(victim) &&
        unit_ai_get(victim).down_counter != 0)
        return false;

    // Both HP values are read before any damage is dealt, since deal_damage needs the victim's HP
    // from before the hit and either side may turn out to be the victim.
    const double user_hp = user->current_hp();
    const double target_hp = target.current_hp();
    const bool reflecting = reflection_of(*this, target) != 0;
    const bool boosted = act != nullptr && (act->voice_timing & 0x04u) != 0;
    const data::item_t* item = use != nullptr ? use->item.get() : nullptr;
    const stat_source_t* stat_source = use != nullptr ? use->stat_source.get() : nullptr;

    double damage = 0.0;
    bool tag = false;
    passive_source_t source(user->unit);
    const std::vector<participant_t*> gang =
        effect_bit(effect, 33, 4) ? gang_of(targets, target) : std::vector<participant_t*>{};
    for (participant_t* member : gang) {
        // Every member starts from zero damage and a clear tag, as compute_damage expects, and the
        // parts add up: 30 and 45 make 75. The member's tag is dropped, so a gang attack reaches
        // the dealing untagged.
        double part = 0.0;
        bool part_tag = false;
        passive_source_t member_source(member->unit);
        compute_damage(part, part_tag, target_hp, false, *member, member_source, target, effect,
                       skill, item, stat_source, this, nullptr, nullptr, reflecting);
        damage += part;
    }
    // The death the user's computation decided, as it wrote it on the
    // subject; a gang attack decides none.
    bool instant_death = false;
    if (gang.empty()) {
        // This call may put an item's table into `source`. The same object goes on to deal_damage
        // below, so that the dealing sees the passives the formula used.
        compute_damage(damage, tag, target_hp, boosted, *user, source, target, effect, skill, item,
                       stat_source, this, &subject, &instant_death, reflecting);
        if (instant_death && effect_bit(effect, 33, 7) && item != nullptr && item->id != 0 &&
            act != nullptr) {
            data::text_builder_t builder = data::text_table().plain(kItemDeathText);
            unit::append_colored_name(builder, victim);
            builder.set_name(item->id);
            push_show_log_copy<4>(*act, builder.to_text());
        }
    }
    if (damage > 0.0 && unit::is_npc(victim)) {
        std::int32_t& hits = unit_ai_get(victim).hit_count;
        // The counter stops at the largest value instead of overflowing. It rises for the target
        // even when the damage is about to be reflected.
        if (hits != std::numeric_limits<std::int32_t>::max()) ++hits;
    }

    const bool critical = subject.hit_result >= 3;
    if (reflecting) {
        subject.mark = 1;
        // The roles are swapped here: the user becomes the victim with its own earlier HP, and the
        // passives now come from the reflecting target.
        passive_source_t reflected(target.unit);
        return deal_damage(act->user, *user, target, reflected, user_hp, damage, tag, instant_death,
                           critical, boosted, true);
    }
    return deal_damage(subject, target, *user, source, target_hp, damage, tag, instant_death,
                       critical, boosted, false);
}

bool attack_t::critical_test(participant_t& target, bool tag) {
    if (use != nullptr && use->stat_source != nullptr) return false;
    const unit::unit_t& attacker = *user->unit;
    // An attack with a skill can be critical only if the attacker holds passive 129.
    if (skill && !attacker.has_passive(kSkillCritical)) return false;
    const bool class_one = is_class_one(effect, attacker);
    double q = 0.0;
    if (const std::int32_t c = effect_percent(effect, 40); c != 0) {
        const std::int32_t e = effect_percent(effect, 41);
        const std::int32_t r = effect_percent(effect, 42);
        // While the three percentages total less than 100, c is taken as it is: 30, 20 and 10 give
        // 0.30. From 100 up it is weighed against c + r alone: 60, 50 and 20 total 130 and give 60
        // / 80 = 0.75. The bytes are signed, so the lower bound keeps the divisor above zero.
        q = c + e + r < 100 ? c / 100.0 : c / std::max(kSmallestNormal, double(c + r));
    } else if (class_one) {
        const unit::unit_t& victim = *target.unit;
        // Victims with one of these flags take their rate from param(1) in ten-thousandths, where
        // 2500 means 0.25; the others use the amount for their rank.
        const bool by_permille =
            (rank_flags(victim) & 0x04u) != 0 || (side_flags(victim) & 0x0Cu) != 0;
        for (const auto& [bytes, count] : attacker.collect_passives(kCriticalRate)) {
            const info::passiveinf_t record(bytes);
            if (record.param(0) != 0 && !tag) continue;
            double value = 0.0;
            if (by_permille) {
                if (record.param(1) == kNoRate) continue;
                value = record.param(1) / 10000.0;
            } else {
                value = rank_value(record, target.rank_index);
            }
            // The best entry wins and entries do not add up, which is why `count` plays no part.
            // NaN marks an entry without a value for this rank.
            if (!std::isnan(value)) q = std::max(q, value);
        }
    }
    if (q > 0.0 && target.unit->has_passive(kCriticalCap)) {
        target.unit->visit_passives(kCriticalCap, [&](const info::passiveinf_t& record) {
            const double cap = record.amount(0);
            // The lowest cap applies. Returning false keeps the visit going through the remaining
            // entries.
            if (!std::isnan(cap)) q = std::min(q, cap);
            return false;
        });
    }
    // Other classes without a chance leave before the stream is touched, while a class-one attack
    // goes on to the roll even at q = 0.
    if (!class_one && q <= 0.0) return false;
    Xorshift::xorshift_t<32>& stream = action_stream(kCriticalStream);
    // Effects without this bit use up one extra draw. The stream is shared, so adding or removing
    // a draw shifts the results of later rolls.
    if (!effect_bit(effect, 84, 7)) stream.discard(1);
    return Xorshift::chance(stream, q);
}

bool attack_predicate(const unit::unit_t& unit, const unit::unit_t& other,
                      info::skillinf_t effect) {
    if ((side_flags(unit) & 0x02u) != 0 && !effect_bit(effect, 34, 3) &&
        other.has_passive_id(kDormantCondition))
        return true;
    // This part does not look at `other`: with either effect bit set, a unit whose holding_hug is
    // not null is refused whatever it aims at.
    return (effect_bit(effect, 84, 7) || effect_bit(effect, 80, 6)) &&
           unit.holding_hug() != nullptr;
}

std::int32_t attack_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                             const info::skillinf_t& effect, std::int32_t /*prior*/) {
    // The earlier verdict is ignored; the predicate alone decides.
    return attack_predicate(user, candidate, effect) ? kVerdictForbidden : kVerdictUseful;
}

}  // namespace vessik::battle::logic
