// The preference among a candidate skill's plans and its primary target.
#include "battle/ai/ai_preference.h"

#include <algorithm>

#include "battle/ai/ai_traits.h"
#include "battle/ai/range_area.h"
#include "battle/ai/range_table.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/floor_records.h"
#include "battle/system/system.h"
#include "battle/units/listener_walk.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

using stratum::rect_t;

// Option bit of a range entry whose area flies.
constexpr std::uint32_t kProjectileOption = 0x100;

using selector_t = ai_plans_t (*)(const ai_candidate_t&, const ai_plans_t&, primary_targets_t&);

// Tests the pointer first, so callers may pass an empty one, such as a missing player or hug
// partner.
bool acceptable(const ai_candidate_t& candidate, const std::shared_ptr<unit::unit_t>& unit) {
    return unit && ai_accepts_target(candidate, *unit);
}

// Kept plans with the primary target `pick` answers for each (none: the
// plan is not kept).
template <typename Pick>
ai_plans_t keep_plans(const ai_plans_t& plans, primary_targets_t& primary, Pick&& pick) {
    // Cleared on entry so that targets recorded by an earlier selector do not linger beside the
    // plans this one keeps. When nothing is kept, the map is left empty.
    primary.clear();
    ai_plans_t kept;
    for (const ai_plan_t& plan : plans) {
        if (std::shared_ptr<unit::unit_t> target = pick(plan)) {
            // Keyed by direction, the same key by which ai_choice_t::primary_target looks it up
            // later. The map holds a weak pointer and does not keep the unit alive.
            primary[plan.direction] = target;
            kept.push_back(plan);
        }
    }
    return kept;
}

// The kind group: the unit-table id, 200 less from 300 on, in tens.
std::uint32_t kind_group(const unit::unit_t& unit) {
    const std::int32_t id = unit.current_record() ? unit.current_record().id() : 0;
    // For example, id 312 becomes 112 and falls in group 11, the same group as id 115, while id
    // 204 is in group 20.
    const std::int32_t k = id >= 300 ? id - 200 : id;
    return static_cast<std::uint32_t>(k) / 10u;
}

// The battle's floor record refers to a boss floor.
bool on_boss_floor(const unit::unit_t& user) {
    const system_t* system = user.system();
    // Without a system or floor record the floor counts as an ordinary one, and the boss step of
    // the cascade is left out.
    if (system == nullptr || !system->floor_desc.record) return false;
    return floor_type(system->floor_desc.record.floor_word()) == kBossFloor;
}

bool party_member_alive(system_t& system) {
    return event_broadcast(system.listeners, [](unit::object_t& object) {
        // Listeners that are not units fail the cast and answer false. HP is a real number, and a
        // remainder below 1.0, such as 0.5, does not count as alive.
        const auto* member = dynamic_cast<const unit::unit_t*>(&object);
        return member != nullptr && member->hp() >= 1.0;
    });
}

bool listed(const unit_list_t& list, const unit::unit_t& unit) {
    // Compares addresses, so an empty entry in the list cannot match.
    return std::any_of(list.begin(), list.end(), [&](const auto& u) { return u.get() == &unit; });
}

// The cascade of target kinds; every step that keeps plans ends it.
struct cascade_t {
    const ai_candidate_t& candidate;
    // The cascade's own copy, replaced by the kept plans of the first selector that succeeds.
    ai_plans_t plans;
    primary_targets_t& primary;
    bool done = false;

    // A selector that keeps nothing leaves the plans as they were, so the next one again sees the
    // full list. After one success the later calls do nothing, which makes the order of calls in
    // run_cascade the order of preference.
    void run(selector_t selector) {
        if (done) return;
        ai_plans_t kept = selector(candidate, plans, primary);
        if (kept.empty()) return;
        plans = std::move(kept);
        done = true;
    }
    // Ends the cascade with whatever plans stand. If no selector succeeded, no primary target is
    // recorded, and check_primary_target may still pick one.
    void keep() { done = true; }
    // Meant as a last step: after a success or a keep it does nothing, otherwise it empties the
    // plans, and evaluate_candidate then skips the skill.
    void drop() {
        if (done) return;
        plans.clear();
        done = true;
    }
};

void run_cascade(cascade_t& cascade) {
    const ai_candidate_t& candidate = cascade.candidate;
    const ai_decision_t& decision = candidate.decision;
    const info::skillinf_t& skill = candidate.skill;
    const bool hostile = is_hostile_skill(skill);
    const bool spares_companions = skill_bit(skill, 0x50, 0);
    // A companion with a hostile skill looks for bosses on a boss floor, then for enemy-side
    // units. With neither, an attack whose warp has a destination keeps its plans, and the rest
    // are dropped unless the support bit opens the player and companions as targets.
    if (decision.companion && hostile) {
        if (on_boss_floor(candidate.user)) cascade.run(plans_with_bosses);
        cascade.run(plans_with_enemy_side_units);
        if (decision.warp.has_destination != 0 && is_attack_kind(skill)) cascade.keep();
        if (skill_bit(skill, 0x54, 4)) {
            cascade.run(plans_with_player);
            if (!spares_companions) cascade.run(plans_with_companions);
        }
        cascade.drop();
    } else if (decision.companion) {
        // A companion's other skills prefer its own side and end in keep, so a plan reaching none
        // of these units can still be used.
        cascade.run(plans_with_hug_partner);
        if (!skill_bit(skill, 0x51, 6)) cascade.run(plans_with_player);
        if (!spares_companions) cascade.run(plans_with_companions);
        cascade.run(plans_with_enemy_side_units);
        cascade.keep();
    } else if (hostile) {
        // For users that are not companions the player's side comes first and enemy-side units
        // last. With no target found, the plans survive only through one of the two exceptions
        // below; both must stand before the drop.
        cascade.run(plans_with_hug_partner);
        cascade.run(plans_with_player);
        if (!spares_companions) cascade.run(plans_with_companions);
        cascade.run(plans_with_enemy_side_units);
        if (unit_record_bit_45_6(candidate.user)) cascade.keep();
        if (decision.boss && skill_bit(skill, 0x4E, 0)) cascade.keep();
        cascade.drop();
    } else {
        // Other skills prefer plans reaching any unit besides the user, but a plan that reaches
        // the user alone stays when no better one exists.
        cascade.run(plans_with_other_units);
        cascade.keep();
    }
}

void break_ties(const info::skillinf_t& skill, ai_plans_t& plans) {
    if (plans.size() < 2) return;
    const std::int32_t range = skill.target_range_id();
    // For these ranges the number of units hit does not matter; plans that hit nobody merely give
    // way to plans that hit somebody. If none hits, all stay.
    if (range == 0 || range == kRangeUnitsHit || range == kRangeNearestImpact) {
        const bool any_hit = std::any_of(plans.begin(), plans.end(),
                                         [](const ai_plan_t& p) { return !p.units.empty(); });
        if (any_hit) std::erase_if(plans, [](const ai_plan_t& p) { return p.units.empty(); });
        return;
    }
    // The stable sort keeps equal plans in the order their directions were tried. Hit counts 1, 3,
    // 3, 2 leave the two plans with 3, the earlier one in front, and prefer_plans takes the front.
    std::stable_sort(plans.begin(), plans.end(), [](const ai_plan_t& a, const ai_plan_t& b) {
        return a.units.size() > b.units.size();
    });
    const std::size_t most = plans.front().units.size();
    std::erase_if(plans, [&](const ai_plan_t& p) { return p.units.size() < most; });
}

// A fixed area is aimed from the user straight at the primary target.
void aim_fixed_shape(const ai_candidate_t& candidate, ai_plan_t& chosen,
                     primary_targets_t& primary) {
    // A direction without a recorded target gives an empty entry here, and the plan keeps its
    // direction.
    const std::shared_ptr<unit::unit_t> target = primary[chosen.direction].lock();
    if (!target) return;
    const unit::unit_t& user = candidate.user;
    std::int32_t direction = dir_toward(stratum::grid_rect_center(area_rect(user)),
                                        stratum::grid_rect_center(area_rect(*target)));
    if (direction == -1) direction = user.direction();
    // The target is recorded again under the new direction, because the later lookups use the
    // chosen plan's direction.
    primary[direction] = target;
    chosen.direction = direction;
}

void check_primary_target(const ai_candidate_t& candidate, const ai_plan_t& chosen,
                          primary_targets_t& primary) {
    const ai_decision_t& decision = candidate.decision;
    // With fewer than two units there is no choice to correct, so the target the cascade recorded
    // stands.
    if (decision.wandering || skill_bit(candidate.skill, 0x50, 0) || chosen.units.size() < 2)
        return;
    // For an enemy-side user whose plan includes the leader, the recorded target stays unless the
    // area is a projectile. For a projectile it is erased, so the code below picks again among all
    // units of the plan.
    if (enemy_side_flags(candidate.user) != 0 && decision.leader &&
        listed(chosen.units, *decision.leader)) {
        if (!area_is_projectile(candidate)) return;
        primary.erase(chosen.direction);
    }
    // After the erase this lookup makes an empty entry, so the test below fails and a new target
    // is picked. A target that still belongs to the plan is kept without a draw.
    const std::shared_ptr<unit::unit_t> current = primary[chosen.direction].lock();
    if (current && listed(chosen.units, *current)) return;
    primary[chosen.direction] = pick_primary_target(candidate, chosen.units, chosen.direction);
}

}  // namespace

ai_preference_t prefer_plans(const ai_candidate_t& candidate, const ai_plans_t& plans) {
    ai_preference_t preference;
    // The cascade writes targets straight into the preference through a reference, so the two must
    // be used together.
    cascade_t cascade{candidate, plans, preference.primary_targets};
    run_cascade(cascade);
    ai_plans_t& kept = cascade.plans;
    break_ties(candidate.skill, kept);
    if (kept.empty()) {
        preference.primary_targets.clear();
        return preference;
    }
    // A copy, since aiming a fixed shape changes its direction.
    ai_plan_t chosen = kept.front();
    // Aiming comes before the target check, which looks up and records targets under the final
    // direction.
    if (candidate.fixed_shape) aim_fixed_shape(candidate, chosen, preference.primary_targets);
    check_primary_target(candidate, chosen, preference.primary_targets);
    preference.direction = chosen.direction;
    return preference;
}

ai_plans_t plans_with_unit(const ai_candidate_t& candidate, const ai_plans_t& plans,
                           const std::shared_ptr<unit::unit_t>& unit, primary_targets_t& primary) {
    // Asked once for all plans. An empty unit makes it false, and the test below then stops before
    // dereferencing the pointer.
    const bool wanted = acceptable(candidate, unit);
    return keep_plans(plans, primary, [&](const ai_plan_t& plan) {
        return wanted && listed(plan.units, *unit) ? unit : nullptr;
    });
}

ai_plans_t plans_with_player(const ai_candidate_t& candidate, const ai_plans_t& plans,
                             primary_targets_t& primary) {
    system_t* system = candidate.user.system();
    std::shared_ptr<unit::unit_t> player;
    // Without a system the player stays empty; plans_with_unit still runs, clears the recorded
    // targets and keeps nothing.
    if (system != nullptr) player = active_player(*system);
    return plans_with_unit(candidate, plans, player, primary);
}

ai_plans_t plans_with_hug_partner(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                  primary_targets_t& primary) {
    // The unit the user holds comes before the unit holding the user. The second attempt starts
    // from the full plan list and clears what the first recorded.
    if (const std::shared_ptr<unit::unit_t> held = candidate.user.hug_target()) {
        ai_plans_t kept = plans_with_unit(candidate, plans, held, primary);
        if (!kept.empty()) return kept;
    }
    return plans_with_unit(candidate, plans, candidate.user.hugged_by(), primary);
}

ai_plans_t plans_with_bosses(const ai_candidate_t& candidate, const ai_plans_t& plans,
                             primary_targets_t& primary) {
    return keep_plans(plans, primary, [&](const ai_plan_t& plan) -> std::shared_ptr<unit::unit_t> {
        // The first acceptable boss in the plan's unit order wins, without a draw.
        for (const auto& u : plan.units)
            if (u && is_boss(*u) && acceptable(candidate, u)) return u;
        return nullptr;
    });
}

ai_plans_t plans_with_companions(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                 primary_targets_t& primary) {
    system_t* system = candidate.user.system();
    if (system == nullptr || !party_member_alive(*system)) {
        // This early return bypasses keep_plans, so it clears the targets itself to give the same
        // result as a selector that keeps nothing.
        primary.clear();
        return {};
    }
    const rect_t own = area_rect(candidate.user);
    return keep_plans(plans, primary, [&](const ai_plan_t& plan) -> std::shared_ptr<unit::unit_t> {
        unit_list_t group;
        std::int32_t distance = 0;
        for (const auto& u : plan.units) {
            if (!u || !is_companion(*u) || !acceptable(candidate, u)) continue;
            const std::int32_t d = rect_distance(own, area_rect(*u));
            if (group.empty()) distance = d;
            if (d == distance) group.push_back(u);
        }
        return pick_primary_target(candidate, group, plan.direction);
    });
}

ai_plans_t plans_with_enemy_side_units(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                       primary_targets_t& primary) {
    return keep_plans(plans, primary, [&](const ai_plan_t& plan) {
        unit_list_t group;
        for (const auto& u : plan.units)
            if (u && enemy_side_flags(*u) != 0 && !is_harmless(*u) && acceptable(candidate, u))
                group.push_back(u);
        // An empty group yields no target, which makes keep_plans drop the plan.
        return pick_primary_target(candidate, group, plan.direction);
    });
}

ai_plans_t plans_with_other_units(const ai_candidate_t& candidate, const ai_plans_t& plans,
                                  primary_targets_t& primary) {
    return keep_plans(plans, primary, [&](const ai_plan_t& plan) {
        unit_list_t group;
        for (const auto& u : plan.units)
            if (u && u.get() != &candidate.user && acceptable(candidate, u)) group.push_back(u);
        return pick_primary_target(candidate, group, plan.direction);
    });
}

std::shared_ptr<unit::unit_t> pick_primary_target(const ai_candidate_t& candidate,
                                                  const unit_list_t& list, std::int32_t direction) {
    // An empty list must stop here, because the pickers below read the front of the list and take
    // a remainder by its size. A single unit is returned without spending a draw.
    if (list.empty()) return nullptr;
    if (list.size() == 1) return list.front();
    const ai_decision_t& decision = candidate.decision;
    // Wandering users and users with a bounded sight draw over the whole list, without looking at
    // kind groups or the direction.
    if (decision.wandering || decision.sight.bounded != 0)
        return pick_target_in_direction(candidate, list, direction, false);
    const std::uint32_t own = kind_group(candidate.user);
    unit_list_t others;
    for (const auto& u : list)
        if (u && kind_group(*u) != own) others.push_back(u);
    // Units of another kind group are preferred when the list is mixed. For a user with id 115 and
    // targets 118 and 204, only 204 lies outside group 11 and is returned at once. If all or none
    // are outside, the whole list is used.
    if (!others.empty() && others.size() < list.size()) {
        if (others.size() == 1) return others.front();
        return pick_target_in_direction(candidate, others, direction, true);
    }
    return pick_target_in_direction(candidate, list, direction, true);
}

std::shared_ptr<unit::unit_t> pick_target_in_direction(const ai_candidate_t& candidate,
                                                       const unit_list_t& list,
                                                       std::int32_t direction, bool directed) {
    // Ranking replaces the draw for companions and for projectile areas. If the best unit is the
    // user itself, the code falls through to the draw.
    if (directed && (candidate.decision.companion || area_is_projectile(candidate))) {
        const std::shared_ptr<unit::unit_t>& best =
            list[best_target_in_direction(candidate, list, direction)];
        if (best.get() != &candidate.user) return best;
    }
    // One draw from the unit's second engine, reduced to an index: a draw of 7 over three units
    // picks index 1.
    const std::uint32_t draw = unit_ai_get(candidate.user).second_engine.next();
    return list[draw % list.size()];
}

std::size_t best_target_in_direction(const ai_candidate_t& candidate, const unit_list_t& list,
                                     std::int32_t direction) {
    const rect_t own = area_rect(candidate.user);
    const stratum::float_point_t centre = stratum::grid_rect_center(own);
    // Compared field by field in this order: accepted first, then lying in the plan's direction,
    // then the shorter distance.
    struct rank_t {
        bool accepted = false;
        bool ahead = false;
        std::int32_t distance = 0;
    };
    const auto rank_of = [&](const std::shared_ptr<unit::unit_t>& u) {
        // An empty pointer takes the worst value in each field, so it cannot displace a real unit.
        if (!u) return rank_t{false, false, INT32_MAX};
        const rect_t area = area_rect(*u);
        return rank_t{acceptable(candidate, u),
                      dir_toward(centre, stratum::grid_rect_center(area)) == direction,
                      rect_distance(own, area)};
    };
    std::size_t best = 0;
    rank_t best_rank = rank_of(list.front());
    for (std::size_t k = 1; k < list.size(); ++k) {
        const rank_t rank = rank_of(list[k]);
        // An accepted unit ahead at distance 5 beats an accepted one off to the side at distance
        // 1. Distances are compared with a strict <, so of equal units the earlier in the list
        // stays.
        const bool better = rank.accepted != best_rank.accepted ? rank.accepted
                            : rank.ahead != best_rank.ahead     ? rank.ahead
                                                            : rank.distance < best_rank.distance;
        if (better) {
            best = k;
            best_rank = rank;
        }
    }
    return best;
}

bool area_is_projectile(const ai_candidate_t& candidate) {
    // The answer is stored in a mutable field, so the range lookup runs once per candidate
    // although this function takes it as const.
    if (candidate.projectile) return *candidate.projectile;
    range_query_t query;
    // The basic-attack range stands for the user's own attack, so its id is resolved through the
    // user before the lookup.
    query.id = candidate.skill.area_range_id() == kRangeBasicAttack
                   ? basic_attack_query(candidate.user).id
                   : candidate.skill.area_range_id();
    const unit::area_t& area = candidate.user.area();
    // The user's width goes into the lookup. A range without an entry counts as no projectile.
    const rangeinf_t* entry = range_offsets(query, area.x1 - area.x0);
    candidate.projectile = entry != nullptr && (entry->option & kProjectileOption) != 0;
    return *candidate.projectile;
}

}  // namespace vessik::battle::logic
