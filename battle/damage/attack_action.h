// logic::attack_t: the action that deals damage (effect rows of kind 2).
// The resolution asks its hit test, runs its before-hook once and applies
// it to every target: one application passes the gate, computes the damage
// (of the user, or summed over the gang that joins in) and deals it to the
// target, or to the user when the target reflects the attack. The damage
// formula and the dealing with its riders live in files of their own; this
// header declares them all, with the attacker's passive source they read
// and the critical test they share with the turn logic. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "battle/resolver/logic_action.h"
#include "battle/units/stat_source.h"
#include "battle/units/unit_object.h"
#include "data/records/passive_table.h"
#include "data/records/skill_record.h"
#include "data/records/unit_record.h"
#include "data/rules/passive_queries.h"

namespace vessik::data {
struct item_t;
}
namespace vessik::battle::act {
class unit_t;
}

namespace vessik::battle::logic {

// The dungeon record's streams of the damage: the critical roll, the
// instant-death roll, the HP and TP drains, the reinforcement call, and the
// condition breaks (the first for an unranked victim, the second for a
// ranked one).
inline constexpr std::size_t kCriticalStream = 17;
inline constexpr std::size_t kInstantDeathStream = 18;
inline constexpr std::size_t kDrainStream = 19;
inline constexpr std::size_t kReinforcementStream = 20;
inline constexpr std::size_t kFirstBreakStream = 4;
inline constexpr std::size_t kSecondBreakStream = 5;

// Where the attacker's passives come from: an explicit table (an item's own
// passives during an item-based computation) or else the attacker's unit.
class passive_source_t {
public:
    passive_source_t() = default;
    explicit passive_source_t(const unit::unit_t* unit) : unit(unit) {}

    // Whether the table, or else the unit, holds the kind.
    bool has(info::passive kind) const;
    // Record -> count of the kind's entries: the table's summed by record,
    // or else the unit's totals over its lists and appended conditions.
    data::unordered_multimap_ex::sums_t collect(info::passive kind) const;
    // True at the first entry of the kind for which `test` (called once per
    // count of a table entry) answers true.
    template <typename Test>
    bool test(info::passive kind, Test&& test) const;

    // Shared so that the dealing can keep the table the formula made.
    std::shared_ptr<const data::unordered_multimap_ex> table;
    const unit::unit_t* unit = nullptr;
};

class attack_t : public action_t, public has_is_hit_t, public has_global_before_compute_t {
public:
    // `params` points at the effect record's bytes from offset 32 on.
    attack_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
             use_context_t* use, info::skillinf_t effect, info::skillinf_t skill);
    ~attack_t() override;

    // True unless the target evades the attack.
    bool is_hit(participant_t& target) override;
    // Appends the presentation a weapon of the attacker asks for (passives
    // 58 and 59) to an attack without a skill of kind 1. Always true.
    bool global_before_compute(target_list_t& targets) override;
    bool affects_global_state() const override { return false; }
    // One application: the gate, the damage (the gang's or the user's), and
    // its dealing to the target or, reflected, to the user.
    bool apply_with_targets(act::subject_t& subject, participant_t& target,
                            target_list_t& targets) override;

    // Whether the hit on `target` is critical; `tag` admits the passive
    // entries kept for tagged attacks.
    bool critical_test(participant_t& target, bool tag);

    // The damage of `attacker` on `target` under `effect` into `damage` (the
    // caller sets it to 0 and `tag` to false). `source` may be replaced by
    // the table of the item's own passives. `subject`, the action and
    // `instant_death` may be null. Always true.
    static bool compute_damage(double& damage, bool& tag, double target_hp, bool boosted,
                               participant_t& attacker, passive_source_t& source,
                               participant_t& target, info::skillinf_t effect,
                               info::skillinf_t skill, const data::item_t* item,
                               const stat_source_t* stat_source, attack_t* action,
                               act::subject_t* subject, bool* instant_death, bool reflecting);

    // Applies `damage` to `victim` with its log lines, reaction codes and
    // riders (condition breaks, drains, counter-attack, transformation,
    // split, reinforcement), recording it on `record`: the target's subject,
    // or the act order's record of the user when the attack is reflected.
    // `hp_before` is the victim's current HP before the hit. Always true.
    bool deal_damage(act::unit_t& record, participant_t& victim, participant_t& attacker,
                     const passive_source_t& source, double hp_before, double damage, bool tag,
                     bool instant_death, bool critical, bool boosted, bool reflected);

    // The effect record's bytes from offset 32 on.
    const std::uint8_t* params = nullptr;
};

// Steps of the formula the turn logic also takes for a damage of its own;
// `result` is the damage being built.
// The attribute factor of attribute `attribute` against the target; the
// attacker's own factor counts unless the use has a skill of kind 1
// (`skill`) or a stat source.
void attribute_multiplier(double& result, std::int32_t attribute, const passive_source_t& source,
                          const participant_t& target, info::skillinf_t skill,
                          const stat_source_t* stat_source);
// result = b x result + a + result for the last entry of passive `kind` of
// the attacker's source that qualifies under the effect's byte 85.
void user_final_adjust(double& result, info::passive kind, const passive_source_t& source,
                       info::skillinf_t effect);
// The same with the target's own passives, without the byte-85 rule.
void target_final_adjust(double& result, info::passive kind, const participant_t& target);

// The attack kind's entry of the turn logic's per-kind predicate table:
// true where a computer unit must not attack `other` with `effect` (a
// companion against a dormant unit, or a held unit's plain attack).
bool attack_predicate(const unit::unit_t& unit, const unit::unit_t& other, info::skillinf_t effect);
// The predicate as the evaluator of kind 2: forbidden where it holds, else
// useful.
std::int32_t attack_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                             const info::skillinf_t& effect, std::int32_t prior);

template <typename Test>
bool passive_source_t::test(info::passive kind, Test&& test) const {
    if (table) return data::test_passive(kind, *table, test);
    return unit != nullptr && unit->visit_passives(kind, test);
}

}  // namespace vessik::battle::logic
