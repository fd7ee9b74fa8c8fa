// The plans of a candidate skill: its targets in every direction, the
// targets taken out, the plans, their filters and scores.
#include "battle/ai/ai_plans.h"

#include <algorithm>
#include <cmath>

#include "battle/ai/ai_preference.h"
#include "battle/ai/ai_traits.h"
#include "battle/ai/approach.h"
#include "battle/logic/logic_cells.h"
#include "battle/units/effective_area.h"
#include "battle/units/skill_usability.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

// Kinds 99 and 121 name the skill in param 0 of their records, kinds 116 and 130 in param 1, so
// the lookups below are not interchangeable.
constexpr info::passive kSelfDropPassive = 99;
constexpr info::passive kConditionTiePassive = 116;
constexpr info::passive kExclusionPassive = 121;
constexpr info::passive kConditionNeedPassive = 130;
// The skill type that restricted mode allows.
constexpr std::int32_t kRestrictedType = 2;
// An HP-restoring effect row: type 3 on value 23.
constexpr std::int32_t kRestoreType = 3;
constexpr std::int32_t kHpValue = 23;
// The bit pattern of an unused integer slot, the lowest 32-bit value; listed_id reads it as 0.
constexpr std::int32_t kParamNone = static_cast<std::int32_t>(0x80000000u);

// Half-open on both axes: a rect from x0 = 2 to x1 = 4 holds columns 2 and 3 but not 4.
bool inside(const rect_t& r, point_t cell) {
    return cell.x >= r.x0 && cell.x < r.x1 && cell.y >= r.y0 && cell.y < r.y1;
}

// With half-open rects, areas that merely share an edge do not overlap: a.x1 == b.x0 fails the
// second test.
bool overlaps(const rect_t& a, const rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void erase_cells_in(cell_list_t& cells, const rect_t& area) {
    std::erase_if(cells, [&](point_t cell) { return inside(area, cell); });
}

bool tied_to(const unit::unit_t& user, info::passive kind, std::int32_t skill_id) {
    return user.visit_passives(
        kind, [&](const info::passiveinf_t& record) { return record.param(1) == skill_id; });
}

// The unit-table id: the first field of the unit's btUnit record.
std::int32_t unit_table_id(const unit::unit_t& unit) {
    return unit.current_record() ? unit.current_record().id() : 0;
}

// A unit that neither holds another nor is held.
bool is_free(const unit::unit_t& unit) {
    return !unit.hug_target() && !unit.hugged_by();
}

// The target range of the weighing: the random and object-group ranges and
// no range at all read as the whole floor.
std::int32_t weighing_target_range(const info::skillinf_t& skill) {
    const std::int32_t id = skill.target_range_id();
    if (id == 0 || id == kRangeRandomCell || id == kRangeRandomUnitCell || id == kRangeObjectGroup)
        return kRangeAllFloor;
    return id;
}

// The range comes from weighing_target_range, so a skill aimed at random cells is weighed over the
// whole floor. The result is untrimmed; trim_targets takes units out afterwards.
targets_t targets_in(const ai_candidate_t& candidate, std::int32_t direction) {
    const range_generator_t target =
        range_generator_t::make_optional(weighing_target_range(candidate.skill));
    return compute_targets_with(candidate.skill, target, candidate.user, direction,
                                keeps_misses(candidate.skill), candidate.decision.wandering);
}

// The kind-99 draw that may take the user out of its own targets.
void drop_user_by_chance(ai_candidate_t& candidate, targets_t& targets) {
    unit::unit_t& user = candidate.user;
    bool found = false;
    float least = 0.0f;
    // The visitor answers false even for a matching record, because the least amount is wanted
    // over all records of this skill: with amounts 30 and 50 the draw below uses 30.
    user.visit_passives(kSelfDropPassive, [&](const info::passiveinf_t& record) {
        if (record.param(0) != candidate.skill.id()) return false;
        const float f1 = record.amount(0);
        if (!found || f1 < least) least = f1;
        found = true;
        return false;
    });
    // Without a matching record the test stops before the draw, so the choice engine does not
    // advance. With one, it is called once per trimmed direction, which makes later draws depend
    // on how many directions were tried.
    if (!found || !Xorshift::chance(candidate.decision.choice_engine, least)) return;
    const rect_t area = area_rect(user);
    // Finds the first entry that lists the user. Entries before it keep their cells, even those
    // under the user.
    auto first = std::find_if(targets.entries.begin(), targets.entries.end(), [&](const auto& e) {
        return std::any_of(e.units.begin(), e.units.end(),
                           [&](const auto& u) { return u.get() == &user; });
    });
    // From that entry on, each entry loses the cells under the user, whether or not it lists the
    // user itself.
    for (; first != targets.entries.end(); ++first) {
        erase_cells_in(first->cells, area);
        std::erase_if(first->units, [&](const auto& u) { return u.get() == &user; });
    }
}

void drop_user(ai_candidate_t& candidate, targets_t& targets) {
    unit::unit_t& user = candidate.user;
    // The first bit takes precedence: when it is set, the chance draw is not reached, even if the
    // user ends up staying.
    if (skill_bit(candidate.skill, 0x51, 7)) {
        // The user leaves its own targets only if some other unit is hit. A skill that reaches
        // nobody else keeps the user, so the direction can still give a plan.
        const bool other_hit = std::any_of(
            targets.entries.begin(), targets.entries.end(), [&](const target_entry_t& entry) {
                return std::any_of(entry.units.begin(), entry.units.end(),
                                   [&](const auto& u) { return u && u.get() != &user; });
            });
        if (other_hit) remove_unit_from_targets(targets, user.id(), area_rect(user));
    } else if (skill_bit(candidate.skill, 0x52, 4)) {
        drop_user_by_chance(candidate, targets);
    }
}

// Entries none of whose units is free lose their units and cells.
void require_free_unit(targets_t& targets) {
    // Entries are emptied rather than erased, so the entry count is unchanged here. An entry that
    // had no units also counts as having no free one and loses its cells.
    for (target_entry_t& entry : targets.entries) {
        const bool any_free = std::any_of(entry.units.begin(), entry.units.end(),
                                          [](const auto& u) { return u && is_free(*u); });
        if (any_free) continue;
        entry.units.clear();
        entry.cells.clear();
    }
}

// Collects the units first and removes them afterwards, since removal edits the very unit lists
// being walked. A unit listed in several entries is collected more than once, and the repeated
// removal changes nothing.
void drop_full_hp_units(targets_t& targets) {
    unit_list_t full;
    for (const target_entry_t& entry : targets.entries)
        for (const auto& u : entry.units)
            if (u && u->hp() >= u->max_hp()) full.push_back(u);
    remove_listed_units(targets, full);
}

// Whether an entry with several units stays: decided by its units standing
// on its cells.
bool entry_stays(const ai_candidate_t& candidate, const target_entry_t& entry) {
    // An entry without units has nothing to judge and stays; plan_of later decides whether a plan
    // without units is worth keeping.
    if (entry.units.empty()) return true;
    // A lone unit decides by the sight test alone, whether or not it stands on the entry's cells.
    // An empty pointer fails.
    if (entry.units.size() == 1)
        return entry.units[0] && ai_target_in_sight(candidate, *entry.units[0]);
    // One passing unit on the cells is enough to stay. The entry goes when units on the cells were
    // tested and all failed; it stays when nobody stands on them. For example, with A on the cells
    // but out of sight and B in sight but off the cells, the entry goes, because B is not
    // consulted.
    bool any_fails = false;
    for (const auto& u : entry.units) {
        if (!u) continue;
        const rect_t area = area_rect(*u);
        const bool on_cells = std::any_of(entry.cells.begin(), entry.cells.end(),
                                          [&](point_t cell) { return inside(area, cell); });
        if (!on_cells) continue;
        if (ai_target_in_sight(candidate, *u)) return true;
        any_fails = true;
    }
    return !any_fails;
}

// The plan of one direction's remaining entries, if any.
std::optional<ai_plan_t> plan_of(const ai_candidate_t& candidate, const targets_t& targets,
                                 std::int32_t direction) {
    // No entries means no plan, even for a skill that keeps its misses; entries with no units are
    // handled at the end.
    if (targets.entries.empty()) return std::nullopt;
    ai_plan_t plan{direction, 0, {}};
    if (targets.entries.size() == 1) {
        plan.units = targets.entries[0].units;
    } else {
        // Several entries may list the same unit, so units are merged without duplicates, and
        // empty pointers are left out.
        for (const target_entry_t& entry : targets.entries)
            for (const auto& u : entry.units)
                if (u && std::find(plan.units.begin(), plan.units.end(), u) == plan.units.end())
                    plan.units.push_back(u);
        // Sorting by id makes the unit order independent of the entry order. That matters later,
        // where a target is picked by its index in such a list or by coming first.
        std::sort(plan.units.begin(), plan.units.end(),
                  [](const auto& a, const auto& b) { return a->id() < b->id(); });
    }
    // A plan that hits nobody survives only for a skill that keeps its misses.
    if (plan.units.empty() && !keeps_misses(candidate.skill)) return std::nullopt;
    return plan;
}

// The targets of one direction with what the AI must not or need not hit
// taken out.
void trim_targets(ai_candidate_t& candidate, targets_t& targets) {
    // The order counts. The leader and the kind-121 units go first, because drop_user asks whether
    // another unit is still hit, and the entries are judged last, on the units and cells the
    // earlier steps left.
    const ai_decision_t& decision = candidate.decision;
    if (candidate.no_player && decision.companion && decision.leader)
        remove_unit_from_targets(targets, decision.leader->id(), area_rect(*decision.leader));
    if (candidate.check_121) exclude_by_passive_121(candidate, targets);
    drop_user(candidate, targets);
    if (skill_bit(candidate.skill, 0x57, 2)) require_free_unit(targets);
    // Such a user skips everything below, the sight test of the entries included.
    if (unit_record_bit_45_6(candidate.user)) return;
    if (candidate.skip_full_hp) drop_full_hp_units(targets);
    // Not yet: units that resist every condition a condition-giving skill
    // gives stay among its targets until the units have resistance tables.
    if (candidate.tie_116)
        filter_targets_by_condition_passives(candidate, targets, kConditionTiePassive, false);
    if (candidate.tie_130)
        filter_targets_by_condition_passives(candidate, targets, kConditionNeedPassive, true);
    // Must follow the removals: a unit that was taken out must not keep its entry, and cells
    // erased under it no longer count as standing room.
    std::erase_if(targets.entries,
                  [&](const target_entry_t& entry) { return !entry_stays(candidate, entry); });
}

// The direction list of the loop: a support skill of a unit that looks
// ahead first tries its facing first when the area there is fixed or
// touches the user.
std::vector<std::int32_t> loop_directions(ai_candidate_t& candidate,
                                          std::optional<targets_t>& facing_targets) {
    // A copy, because the decision's list is shared by all candidates and the swap below must not
    // carry over to the next skill.
    std::vector<std::int32_t> directions = candidate.decision.directions;
    if (!candidate.decision.facing_first || !skill_bit(candidate.skill, 0x54, 4)) return directions;
    const std::int32_t facing = candidate.user.direction();
    // Kept in the caller's optional even when the order stays as it is, so that direction_plans
    // need not compute the facing a second time.
    facing_targets = targets_in(candidate, facing);
    const rect_t own = area_rect(candidate.user);
    const bool near = facing_targets->fixed_shape ||
                      std::any_of(facing_targets->entries.begin(), facing_targets->entries.end(),
                                  [&](const target_entry_t& e) { return overlaps(e.rect, own); });
    if (!near || directions.empty()) return directions;
    // A swap, not a rotation: with directions 0, 1, 2, 3 and facing 2 the order becomes 2, 1, 0,
    // 3. A facing that is not listed leaves the order unchanged.
    const auto at = std::find(directions.begin(), directions.end(), facing);
    if (at != directions.end()) std::iter_swap(directions.begin(), at);
    return directions;
}

ai_plans_t direction_plans(ai_candidate_t& candidate) {
    ai_plans_t plans;
    std::optional<targets_t> facing_targets;
    const std::int32_t facing = candidate.user.direction();
    for (const std::int32_t direction : loop_directions(candidate, facing_targets)) {
        // The stored facing targets are still untrimmed, so they go through trim_targets like
        // those of the other directions.
        targets_t targets = direction == facing && facing_targets
                                ? *facing_targets
                                : targets_in(candidate, direction);
        trim_targets(candidate, targets);
        if (std::optional<ai_plan_t> plan = plan_of(candidate, targets, direction))
            plans.push_back(std::move(*plan));
        // A fixed shape does not turn with the direction, so one plan is enough. It is recorded
        // under the user's facing, and the flag makes prefer_plans aim it at the primary target
        // later. If no plan has come up yet, the loop goes on.
        if (targets.fixed_shape && !plans.empty()) {
            plans.back().direction = facing;
            candidate.fixed_shape = true;
            break;
        }
    }
    return plans;
}

// The direction from the user to the held unit, both where they count as
// standing; the facing when they coincide.
std::int32_t direction_to_held(const unit::unit_t& user, const unit::unit_t& held) {
    const rect_t from = effective_area(user);
    const rect_t to = effective_area(held);
    if (from == to) return user.direction();
    const std::int32_t d =
        dir_toward(stratum::grid_rect_center(from), stratum::grid_rect_center(to));
    // An answer of -1 names no direction, and evaluate_candidate reads -1 as no preference, so the
    // facing stands in for it.
    return d == -1 ? user.direction() : d;
}

void filter_plans(const ai_candidate_t& candidate, ai_plans_t& plans) {
    const ai_decision_t& decision = candidate.decision;
    // With a warp destination, the plan must point the way the unit faces on arrival.
    if (decision.warp.has_destination != 0)
        std::erase_if(
            plans, [&](const ai_plan_t& p) { return p.direction != decision.warp.ends.to.facing; });
    if (skill_bit(candidate.skill, 0x4E, 1)) {
        const std::int32_t facing = candidate.user.direction();
        // Asked after the warp filter, so a facing plan removed there no longer counts.
        const bool any_facing = std::any_of(
            plans.begin(), plans.end(), [&](const ai_plan_t& p) { return p.direction == facing; });
        // A skill that needs hits keeps its other directions when the facing has no plan. A skill
        // that keeps its misses is held to the facing regardless, which may leave no plan at all.
        if (keeps_misses(candidate.skill) || any_facing)
            std::erase_if(plans, [&](const ai_plan_t& p) { return p.direction != facing; });
    }
}

// Passive values 0x80000000 and NaN count as 0; reals are truncated.
std::int32_t listed_id(std::int32_t value) {
    return value == kParamNone ? 0 : value;
}
std::int32_t listed_id(float value) {
    return std::isnan(value) ? 0 : static_cast<std::int32_t>(value);
}

}  // namespace

// Uses find because operator[] would insert an entry and cannot be called on a const map. An
// expired target reads as none.
std::shared_ptr<unit::unit_t> ai_choice_t::primary_target() const {
    const auto found = primary_targets.find(direction);
    return found != primary_targets.end() ? found->second.lock() : nullptr;
}

// Members initialize in declaration order: user is bound from decision first, because the tied_to
// and kind-121 lookups further down read it. Moving user below them in the class would make them
// use an unbound reference.
ai_candidate_t::ai_candidate_t(ai_decision_t& decision, const info::skillinf_t& skill)
    : decision(decision),
      user(*decision.user),
      skill(skill),
      rows(effect_rows(skill)),
      no_companion(skill_bit(skill, 0x50, 0)),
      no_player(skill_bit(skill, 0x51, 6)),
      tie_116(tied_to(user, kConditionTiePassive, skill.id())),
      tie_130(tied_to(user, kConditionNeedPassive, skill.id())),
      check_121(!decision.wandering && decision.sight.bounded == 0 &&
                user.has_passive(kExclusionPassive)) {
    // Set in the body because the call reads the user, skill and rows of this object, which must
    // be complete by then.
    skip_full_hp = skips_full_hp_targets(*this);
}

bool ai_target_filter(const ai_candidate_t& candidate, const unit::unit_t& target) {
    const ai_decision_t& decision = candidate.decision;
    if (candidate.no_companion && is_companion(target)) return false;
    // A wandering user skips the harmless and player tests. A companion may aim at harmless units
    // unless its warp is unrestricted, while other users may not aim at them.
    if (!decision.wandering) {
        if (decision.companion) {
            if (candidate.no_player && is_player_unit(target)) return false;
            if (decision.warp.unrestricted != 0 && is_harmless(target)) return false;
        } else if (is_harmless(target)) {
            return false;
        }
    }
    return !(candidate.check_121 && matches_exclusion_passive(candidate, target));
}

bool ai_target_in_sight(const ai_candidate_t& candidate, const unit::unit_t& target) {
    if (!ai_target_filter(candidate, target)) return false;
    const reach_t& sight = candidate.decision.sight;
    // A bounded sight skips the reach test here, so the filter alone decides.
    return sight.bounded != 0 || in_reach(candidate.user, target, unit_room(candidate.user), sight);
}

bool matches_exclusion_passive(const ai_candidate_t& candidate, const unit::unit_t& target) {
    const std::int32_t id = unit_table_id(target);
    return candidate.user.visit_passives(kExclusionPassive, [&](const info::passiveinf_t& r) {
        if (r.param(0) != candidate.skill.id()) return false;
        // Params 1 to 3 and amounts 0 to 2 are the six listed ids; param 0 is taken by the skill.
        for (std::uint32_t k = 1; k <= 3; ++k)
            if (listed_id(r.param(k)) == id) return true;
        for (std::uint32_t k = 0; k <= 2; ++k)
            if (listed_id(r.amount(k)) == id) return true;
        return false;
    });
}

std::shared_ptr<unit::unit_t> held_opponent(const ai_candidate_t& candidate) {
    const ai_decision_t& decision = candidate.decision;
    if (decision.wandering || !is_attack_kind(candidate.skill)) return nullptr;
    std::shared_ptr<unit::unit_t> held = candidate.user.hug_target();
    if (!held || !ai_target_filter(candidate, *held)) return nullptr;
    // The two must stand on opposite sides: a party user holding an enemy-side unit, or an
    // enemy-side user holding a player-side one. Otherwise the result is empty and the plans come
    // from the directions.
    const bool opposed = (decision.party && enemy_side_flags(*held) != 0) ||
                         (enemy_side_flags(candidate.user) != 0 && player_side_flags(*held) != 0);
    return opposed ? held : nullptr;
}

bool skips_full_hp_targets(const ai_candidate_t& candidate) {
    const info::skillinf_t& skill = candidate.skill;
    if (unit_record_bit_45_6(candidate.user) || !skill_bit(skill, 0x54, 4)) return false;
    if (skill.area_range_id() == kRangeUnitsHit) return false;
    if (candidate.decision.restricted || candidate.decision.wandering) return false;
    // One HP-restoring row with its flag set is enough, whatever the other rows do.
    return std::any_of(candidate.rows.begin(), candidate.rows.end(), [](const auto& row) {
        return row.effect_kind() == kRestoreType && row.param(1) == kHpValue &&
               skill_bit(row, 0x55, 4);
    });
}

// Cells under the area go from each entry, including those that do not list the unit. Another unit
// overlapping the area stays listed but may lose its cells, which entry_stays then takes into
// account.
void remove_unit_from_targets(targets_t& targets, std::uint32_t unit_id, const rect_t& area) {
    for (target_entry_t& entry : targets.entries) {
        erase_cells_in(entry.cells, area);
        std::erase_if(entry.units, [&](const auto& u) { return u && u->id() == unit_id; });
    }
}

void remove_listed_units(targets_t& targets, const unit_list_t& units) {
    for (const auto& u : units)
        if (u) remove_unit_from_targets(targets, u->id(), area_rect(*u));
}

void exclude_by_passive_121(const ai_candidate_t& candidate, targets_t& targets) {
    // The areas are gathered over all entries before any cell is erased, so a unit found in a
    // later entry also clears its cells from the earlier ones.
    std::vector<rect_t> areas;
    for (target_entry_t& entry : targets.entries) {
        std::erase_if(entry.units, [&](const auto& u) {
            if (!u || !matches_exclusion_passive(candidate, *u)) return false;
            areas.push_back(area_rect(*u));
            return true;
        });
    }
    for (target_entry_t& entry : targets.entries)
        for (const rect_t& area : areas) erase_cells_in(entry.cells, area);
}

void filter_targets_by_condition_passives(const ai_candidate_t& candidate, targets_t& targets,
                                          std::int32_t kind, bool invert) {
    // Param 2 says which state matches: nonzero wants the target to have the passive of param 0,
    // zero wants it absent.
    const auto matches = [&](const unit::unit_t& target) {
        return candidate.user.visit_passives(kind, [&](const info::passiveinf_t& r) {
            if (r.param(1) != candidate.skill.id()) return false;
            return target.has_passive_id(r.param(0)) == (r.param(2) != 0);
        });
    };
    unit_list_t removed;
    for (const target_entry_t& entry : targets.entries)
        for (const auto& u : entry.units)
            if (u && matches(*u) != invert) removed.push_back(u);
    remove_listed_units(targets, removed);
}

ai_plans_t build_plans(ai_candidate_t& candidate, const std::shared_ptr<unit::unit_t>& held) {
    ai_plans_t plans;
    // A held opponent replaces the direction loop with a single plan, so trim_targets is not run
    // for it. The plan filters still apply and may drop that plan.
    if (held)
        plans.push_back({direction_to_held(candidate.user, *held), 0, {held}});
    else
        plans = direction_plans(candidate);
    filter_plans(candidate, plans);
    return plans;
}

bool ai_accepts_target(const ai_candidate_t& candidate, unit::unit_t& target) {
    // Reads the flag that evaluate_candidate sets from score_plans, so a call before scoring
    // accepts everything.
    if (!candidate.scored) return true;
    bool applies = false, useful = false, forbidden = false;
    for (const info::skillinf_t& row : candidate.rows) {
        if (!row_is_evaluated(row)) continue;
        const std::int32_t verdict =
            evaluate_row_for_unit(candidate.user, target, row, candidate.decision.evaluation);
        if (verdict == kVerdictNotApplicable) continue;
        applies = true;
        if (verdict == kVerdictUseful) useful = true;
        if (verdict == kVerdictForbidden) forbidden = true;
    }
    // Useful and not applicable gives true; useful and forbidden gives false. Rows that apply
    // without finding the target useful also refuse it.
    return !applies || (useful && !forbidden);
}

ai_choice_t evaluate_candidate(ai_decision_t& decision, const info::skillinf_t& skill) {
    ai_choice_t choice;
    if (!skill || !decision.user) return choice;
    ai_candidate_t candidate(decision, skill);
    unit::unit_t& user = candidate.user;
    // An exempt user skips the warp, usability and restricted-type checks together, but still goes
    // through plans and scoring.
    const bool exempt = unit_record_bit_45_6(user) || (decision.boss && skill_bit(skill, 0x4E, 0));
    if (!exempt) {
        if (!decision.warp.admits(skill)) return choice;
        if (!can_use_skill(user, skill)) return choice;
        if (decision.restricted && skill.effect_kind() != kRestrictedType) return choice;
    }
    choice.selector_116 = candidate.tie_116 ? 1 : -1;
    choice.selector_130 = candidate.tie_130 ? 1 : -1;
    const std::shared_ptr<unit::unit_t> held = held_opponent(candidate);
    choice.held_opponent = held;
    // Restricted mode builds no plans and records no target. With a held opponent the outcome is
    // still skip, so the candidate is passed over.
    if (decision.restricted) {
        if (held) return choice;
        choice.outcome = ai_plan_outcome_t::direct;
        choice.direction =
            decision.forced_direction != -1 ? decision.forced_direction : user.direction();
        return choice;
    }
    ai_plans_t plans = build_plans(candidate, held);
    if (plans.empty()) return choice;
    // Must be stored before prefer_plans, whose selectors ask ai_accepts_target and would
    // otherwise treat the candidate as unscored.
    candidate.scored = score_plans(user, plans, candidate.rows, decision.evaluation);
    // Plans start at score 0, so this filter is limited to scored candidates; without that check,
    // plans that no row has judged would be thrown away.
    if (candidate.scored && !keeps_misses(skill))
        std::erase_if(plans, [](const ai_plan_t& p) { return p.score <= 0; });
    if (plans.empty()) return choice;
    ai_preference_t preference = prefer_plans(candidate, plans);
    if (preference.direction == -1) return choice;
    choice.outcome = ai_plan_outcome_t::plan;
    choice.direction = preference.direction;
    choice.primary_targets = std::move(preference.primary_targets);
    return choice;
}

}  // namespace vessik::battle::logic
