// The computer units' weighing of one candidate skill: whether the unit may
// use it now, its targets in every direction turned into plans (facing,
// score, units) with the targets it must not or need not hit taken out,
// and the plans scored by the evaluators of the skill's effect rows. The
// preference among the plans is ai_preference.h. Nothing here changes the
// battle; the only draws are the kind-99 draw on the decision's choice
// engine and the pick engine's uniform picks. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "battle/actions/warping.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/target_relations.h"
#include "battle/resolver/target_computation.h"
#include "battle/system/seeding.h"
#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The primary target of each plan direction. Looking up a direction
// without an entry makes an empty one.
using primary_targets_t = std::map<std::int32_t, std::weak_ptr<unit::unit_t>>;

// What one skill decision knows, fixed for the call; the skill choice fills
// it once and keeps it for every candidate.
struct ai_decision_t {
    std::shared_ptr<unit::unit_t> user;
    // The acting unit of the unit turn, normally the player's unit.
    std::shared_ptr<unit::unit_t> leader;
    // The restricted mode: the restricted flag is set or a direction is
    // forced (-1 none).
    bool restricted = false;
    std::int32_t forced_direction = -1;
    // The user has a passive of kind 26.
    bool wandering = false;
    // Bit 1 of the enemy side flags / of the player side flags; any player
    // side flag.
    bool boss = false;
    bool companion = false;
    bool party = false;
    // The warp the unit decides with: the default one (every skill, no
    // destination) unless the caller hands one.
    warpable_t warp;
    // The user's sight reach.
    reach_t sight;
    // The directions every candidate is tried in, and whether the user's
    // facing is computed first (units outside the party that do not
    // wander).
    std::vector<std::int32_t> directions;
    bool facing_first = false;
    // A copy of the controller's third engine; the kind-99 draws advance it.
    engine64_t choice_engine;
    // Lives for the whole decision; handed to the resolver with the use.
    ai_evaluation_t evaluation;
};

// What a candidate's evaluation and preference decided.
enum class ai_plan_outcome_t {
    skip,    // the candidate is not used; the choice takes the next one
    direct,  // restricted mode: used at once in `direction`, no target
    plan,    // used in `direction` at the primary target recorded for it
};

struct ai_choice_t {
    ai_plan_outcome_t outcome = ai_plan_outcome_t::skip;
    std::int32_t direction = -1;
    primary_targets_t primary_targets;
    // The unit the user holds when it qualifies; may be empty.
    std::weak_ptr<unit::unit_t> held_opponent;
    // 1 when the skill is tied to a passive of kind 116 / 130 of the user,
    // else -1.
    std::int32_t selector_116 = -1;
    std::int32_t selector_130 = -1;

    // The live primary target recorded for `direction`, else empty.
    std::shared_ptr<unit::unit_t> primary_target() const;
};

// Weighs candidate `skill` for the decision: the pre-checks, the plans in
// every direction, their filters and scores (this file), then the
// preference and the primary target (ai_preference.h).
ai_choice_t evaluate_candidate(ai_decision_t& decision, const info::skillinf_t& skill);

// The per-candidate flags, fixed before the directions are evaluated.
struct ai_candidate_t {
    ai_candidate_t(ai_decision_t& decision, const info::skillinf_t& skill);

    ai_decision_t& decision;
    unit::unit_t& user;
    info::skillinf_t skill;
    std::vector<info::skillinf_t> rows;
    bool no_companion = false;  // byte 0x50 bit 0
    bool no_player = false;     // byte 0x51 bit 6
    bool tie_116 = false;
    bool tie_130 = false;
    bool check_121 = false;
    bool skip_full_hp = false;
    // True once some row gave a verdict during scoring.
    bool scored = false;
    // The direction loop ended at a fixed-shape area.
    bool fixed_shape = false;
    // The projectile test of the area, computed on first use.
    mutable std::optional<bool> projectile;
};

// Whether the AI may aim the candidate at `target` at all.
bool ai_target_filter(const ai_candidate_t& candidate, const unit::unit_t& target);
// ai_target_filter, and unless the user's sight is bounded, in its reach.
bool ai_target_in_sight(const ai_candidate_t& candidate, const unit::unit_t& target);
// The user has a kind-121 record for the skill that lists the target's
// unit-table id among its six values.
bool matches_exclusion_passive(const ai_candidate_t& candidate, const unit::unit_t& target);
// The unit the user holds when the skill is an attack and it qualifies.
std::shared_ptr<unit::unit_t> held_opponent(const ai_candidate_t& candidate);
// Whether units at full HP are taken out of a support skill's targets.
bool skips_full_hp_targets(const ai_candidate_t& candidate);

// From every entry, the cells inside `area` and the units with `unit_id`.
void remove_unit_from_targets(targets_t& targets, std::uint32_t unit_id,
                              const stratum::rect_t& area);
// remove_unit_from_targets for each listed unit, with its area.
void remove_listed_units(targets_t& targets, const unit_list_t& units);
// The kind-121 exclusion: every matching unit leaves every entry, then the
// cells of their areas leave every entry.
void exclude_by_passive_121(const ai_candidate_t& candidate, targets_t& targets);
// A target matches a record of the user's passives of `kind` tied to the
// skill; it is removed with its cells when that differs from `invert`.
void filter_targets_by_condition_passives(const ai_candidate_t& candidate, targets_t& targets,
                                          std::int32_t kind, bool invert);

// The plans of every direction (or the single plan at the held opponent),
// after the plan filters; empty when the candidate is skipped.
ai_plans_t build_plans(ai_candidate_t& candidate, const std::shared_ptr<unit::unit_t>& held);

// Whether the scored candidate may be aimed at `target`: no row applies to
// it, or some row finds it useful and none forbids it. True when unscored.
bool ai_accepts_target(const ai_candidate_t& candidate, unit::unit_t& target);

}  // namespace vessik::battle::logic
