// The candidate list and direction list of a computer unit's skill choice.
#include "battle/ai/ai_candidates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "battle/ai/approach.h"
#include "battle/ai/target_relations.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/listener_walk.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

// A unit with this passive never gets `facing_first` set in build_directions.
constexpr info::passive kWandering = 26;
// Makes choice_sight return {0, 1} before any other source of sight is looked at.
constexpr info::passive kBoundedSight = 29;
// Puts the unit's basic attacks behind its other skills and opens the chance to forget the last
// used skill.
constexpr info::passive kPlainLastPassive = 93;

constexpr std::int32_t kSkillSetType = 40;
// Marks an unused sub-skill slot, as 0 does.
constexpr std::uint32_t kNoSubSkill = 0x80000000u;
constexpr std::int32_t kPlainRange = 0x22000001;
// Not a range in itself: reach_gate replaces it with the range of the unit's own basic attack.
constexpr std::int32_t kBasicAttackRange = 0x22FFFFFF;

constexpr std::uint32_t kEnemySideBits = 0xFF00;
constexpr std::uint32_t kPlayerSideBits = 0x00FF;
// Lies inside the player side mask, so a companion also counts as party.
constexpr std::uint32_t kCompanionBit = 0x02;

// A missing record is not basic, so callers may pass a lookup's result unchecked.
bool is_basic(const info::skillinf_t& skill) {
    return skill && skill_bit(skill, 0x54, 7);
}

// Strict overlap of `other`'s area with `unit`'s area grown by `reach`.
bool overlaps_grown(const unit::unit_t& unit, std::int32_t reach, const unit::unit_t& other) {
    const unit::area_t& a = unit.area();
    const unit::area_t& b = other.area();
    // Widened to 64 bits because adding a large reach to a coordinate could overflow 32. Touching
    // edges do not count: an area from x 5 to 6 with reach 2 grows to 3 to 8, so a unit starting
    // at x 8 is outside and one starting at 7 is inside.
    const std::int64_t r = reach;
    return std::int64_t{a.x0} - r < b.x1 && b.x0 < std::int64_t{a.x1} + r &&
           std::int64_t{a.y0} - r < b.y1 && b.y0 < std::int64_t{a.y1} + r;
}

template <typename Test>
bool any_party_member(const unit::unit_t& unit, Test&& test) {
    // A unit without a system has no listeners to ask, so the answer is no.
    system_t* system = unit.system();
    if (system == nullptr) return false;
    return event_broadcast(system->listeners, [&](unit::object_t& object) {
        // Listeners need not be units; others are passed over, as are members with less than 1 HP
        // and meddling ones, before `test` sees them.
        const auto* member = dynamic_cast<const unit::unit_t*>(&object);
        return member != nullptr && member->hp() >= 1.0 && !is_meddling(*member) && test(*member);
    });
}

void keep_if(candidate_list_t& list, auto&& keep) {
    // The record passed on may be null, so each predicate has to decide what happens to an entry
    // without one.
    std::erase_if(list, [&](const skill_list_entry_t& entry) { return !keep(record_of(entry)); });
}

// Uniform shuffle: for i from 1, j uniform in [0, i], entries i and j trade
// places when they differ.
template <typename T>
void shuffle_with(engine64_t& engine, std::vector<T>& list) {
    // A list of n entries takes n - 1 draws, eight directions taking seven, and an empty or single
    // one takes none. The list's length therefore affects everything drawn later from the same
    // engine.
    for (std::size_t i = 1; i < list.size(); ++i) {
        const auto j =
            static_cast<std::size_t>(Xorshift::pick(engine, 0, static_cast<std::int32_t>(i)));
        if (j != i) std::swap(list[i], list[j]);
    }
}

// Step 12: false when the choice ends here.
bool reach_gate(const ai_decision_t& decision, std::int32_t reach, bool has_forced,
                candidate_list_t& list) {
    const unit::unit_t& u = *decision.user;
    // This record flag or a forced skill skips both the reach test and the sight test below.
    if ((u.current_record().flags69() & 0x40) != 0 || has_forced) return true;
    const bool enemy_side = (u.flags() & kEnemySideBits) != 0;
    if (reach < kUnlimitedReach) {
        if (enemy_side) {
            // The leader is tried first and without an HP test; the party search that follows does
            // ask for at least 1 HP.
            const unit::unit_t* leader = decision.leader.get();
            const bool passes =
                (leader != nullptr && !is_meddling(*leader) && overlaps_grown(u, reach, *leader)) ||
                party_member_in_reach(u, reach);
            if (!passes) {
                // A boss with nobody in reach may still go on, but only with skills that have this
                // bit; entries without a record go too, and an empty list ends the choice.
                if (!decision.boss) return false;
                keep_if(list, [](const info::skillinf_t& skill) {
                    return skill && skill_bit(skill, 0x4E, 0);
                });
                if (list.empty()) return false;
            }
        } else if (decision.warp.has_destination == 0 && decision.companion) {
            // A companion not bound for a warp destination needs a living, not harmless enemy in
            // reach. Meddling enemies count only when the decision is restricted, and without a
            // system nothing is found and the choice ends.
            bool passes = false;
            if (const system_t* system = u.system()) {
                for (const auto& [id, object] : system->units) {
                    const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
                    if (other != nullptr && (other->flags() & kEnemySideBits) != 0 &&
                        other->hp() >= 1.0 && !is_harmless(*other) &&
                        (decision.restricted || !is_meddling(*other)) &&
                        overlaps_grown(u, reach, *other)) {
                        passes = true;
                        break;
                    }
                }
            }
            if (!passes) return false;
        }
    }
    // Only ordinary enemies go through the sight test; party units and bosses are done here.
    if (!enemy_side || decision.boss) return true;
    const auto basic_range = static_cast<std::int32_t>(u.basic_attack().range_id);
    // True for an empty list as well, and entries without a record do not spoil it. One skill of
    // another range is enough to require sight.
    const bool only_plain = std::all_of(list.begin(), list.end(), [&](const auto& entry) {
        const info::skillinf_t skill = record_of(entry);
        if (!skill) return true;
        const std::int32_t area = skill.area_range_id();
        return (area == kBasicAttackRange ? basic_range : area) == kPlainRange;
    });
    if (only_plain) return true;
    const std::int32_t room = unit_room(u);
    const reach_t sight = choice_sight(u);
    system_t* system = u.system();
    const auto player = system != nullptr ? active_player(*system) : nullptr;
    // A player with the controller flag set is not accepted here; the party search after it can
    // still let the unit go on.
    if (player != nullptr && !player->controller_flag() && in_reach(u, *player, room, sight))
        return true;
    return party_member_in_sight(u, room, sight);
}

// Step 14: the first set of sub-skills becomes its sub-skills.
void expand_first_set(const ai_decision_t& decision, candidate_list_t& list) {
    // Only the first set in the current order is opened; later ones stay in the list as they are.
    const auto set = std::find_if(list.begin(), list.end(), [](const skill_list_entry_t& entry) {
        const info::skillinf_t skill = record_of(entry);
        return skill && skill.effect_kind() == kSkillSetType;
    });
    if (set != list.end()) {
        // Copied because the erase invalidates `set`, while its rate and limits are needed for
        // each sub-skill.
        const skill_list_entry_t whole = *set;
        const info::skillinf_t skill = record_of(whole);
        list.erase(set);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const auto id = static_cast<std::uint32_t>(skill.param(k));
            // Both values mean an empty slot, so a set may yield fewer than four skills, or none.
            if (id == 0 || id == kNoSubSkill) continue;
            const float weight = skill.weight(k);
            // The weight scales the set's rate: rate 50 and weight 0.5 give 25. A NaN weight means
            // none is given and leaves it at 50.
            const float rate = std::isnan(weight) ? whole.skill.rate : whole.skill.rate * weight;
            list.push_back({{id, whole.skill.lowest, whole.skill.highest, rate}, 0, 1});
        }
    }
    // Runs even when no set was found. The warp filter is applied again because the sub-skills
    // were not in the list the first time.
    std::erase_if(list, [](const skill_list_entry_t& entry) { return !record_of(entry); });
    decision.warp.filter(list);
}

// Step 17: each special attack moves in front of the basic attack before it.
void specials_before_plain(candidate_list_t& list) {
    // Index of the last basic attack seen, -1 before there is one; specials ahead of it stay put.
    std::ptrdiff_t basic = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const info::skillinf_t skill = record_of(list[i]);
        if (is_basic(skill)) {
            basic = static_cast<std::ptrdiff_t>(i);
        } else if (skill && skill_bit(skill, 0x50, 6) && basic >= 0) {
            // Basic, A, B with two specials becomes A, basic, B and then A, B, basic. It is an
            // exchange, not an insertion: in basic, other, A the middle entry stays and the ends
            // trade places.
            std::swap(list[static_cast<std::size_t>(basic)], list[i]);
            basic = static_cast<std::ptrdiff_t>(i);
        }
    }
}

// Step 18: the boss's sure skills to the front by the two-ended exchange.
void sure_skills_first(candidate_list_t& list) {
    // Sure means a rate of at least 100 on a skill that has a record and is not a basic attack.
    const auto sure = [](const skill_list_entry_t& entry) {
        const info::skillinf_t skill = record_of(entry);
        return skill && !is_basic(skill) && entry.skill.rate >= 100.0f;
    };
    // Signed so that an empty list gives back = -1 and the loop ends at once.
    std::ptrdiff_t front = 0, back = static_cast<std::ptrdiff_t>(list.size()) - 1;
    while (true) {
        while (front < back && sure(list[static_cast<std::size_t>(front)])) ++front;
        while (back > front && !sure(list[static_cast<std::size_t>(back)])) --back;
        if (front >= back) break;
        // The exchange does not keep order: a, b, S1, S2 becomes S2, b, S1, a and then S2, S1, b,
        // a.
        std::swap(list[static_cast<std::size_t>(front)], list[static_cast<std::size_t>(back)]);
    }
}

void build_directions(ai_decision_t& decision) {
    const unit::unit_t& u = *decision.user;
    decision.directions.clear();
    decision.facing_first = false;
    if (decision.warp.has_destination != 0) {
        decision.directions = {decision.warp.ends.to.facing};
    } else if (decision.forced_direction != -1) {
        // Has to be tested before `restricted`, because start_decision sets that flag for every
        // forced direction and the unit's current direction would win otherwise.
        decision.directions = {decision.forced_direction};
    } else if (decision.restricted) {
        decision.directions = {u.direction()};
    } else {
        decision.directions.resize(8);
        std::iota(decision.directions.begin(), decision.directions.end(), 0);
        // Uses the engine that ordered the candidates, so the directions depend on how many draws
        // were made before.
        shuffle_with(decision.choice_engine, decision.directions);
        if (decision.party) {
            const auto facing =
                std::find(decision.directions.begin(), decision.directions.end(), u.direction());
            // Party units try their current facing first. Only two entries trade places, so the
            // other directions stay shuffled.
            if (facing != decision.directions.end())
                std::iter_swap(facing, decision.directions.begin());
        } else {
            // For units outside the party the list itself is left shuffled; only this flag records
            // the preference for the facing.
            decision.facing_first = !decision.wandering;
        }
    }
}

}  // namespace

bool is_attack_record(const info::skillinf_t& skill) {
    return skill && is_attack_kind(skill);
}

// The lookup can yield an empty record for an unknown id, which is why the callers test the
// result.
info::skillinf_t record_of(const skill_list_entry_t& entry) {
    return info::skillinf_by_id(static_cast<std::int32_t>(entry.skill.id));
}

// The sources are tried in a fixed order: the bounding passive, then an NPC's own perception reach
// if it has one, then the unit's normal sight.
reach_t choice_sight(const unit::unit_t& unit) {
    if (unit.has_passive(kBoundedSight)) return {0, 1};
    if (const auto* npc = dynamic_cast<const unit::npc_unit_t*>(&unit);
        npc != nullptr && npc->perception_reach)
        return {*npc->perception_reach, 0};
    const unit::sight_t sight = unit.sight_radius();
    return {sight.radius, static_cast<std::uint8_t>(sight.blind ? 1 : 0)};
}

bool party_member_in_reach(const unit::unit_t& unit, std::int32_t reach) {
    return any_party_member(
        unit, [&](const unit::unit_t& member) { return overlaps_grown(unit, reach, member); });
}

bool party_member_in_sight(const unit::unit_t& unit, std::int32_t room, const reach_t& sight) {
    return any_party_member(
        unit, [&](const unit::unit_t& member) { return in_reach(unit, member, room, sight); });
}

ai_decision_t start_decision(const std::shared_ptr<unit::unit_t>& user,
                             const std::shared_ptr<unit::unit_t>& leader, bool restricted,
                             std::int32_t forced_dir) {
    // The user must not be null; the leader may be, as reach_gate checks for it.
    const unit::unit_t& u = *user;
    ai_decision_t decision;
    decision.user = user;
    decision.leader = leader;
    decision.forced_direction = forced_dir;
    // A forced direction always restricts the choice, so build_candidates then keeps attacks only.
    decision.restricted = restricted || forced_dir != -1;
    decision.wandering = u.has_passive(kWandering);
    decision.boss = (u.flags() & unit::kBossFlag) != 0;
    decision.companion = (u.flags() & kCompanionBit) != 0;
    decision.party = (u.flags() & kPlayerSideBits) != 0;
    decision.sight = choice_sight(u);
    return decision;
}

bool build_candidates(ai_decision_t& decision, ai_t& controller, std::int32_t mode,
                      std::int32_t skill_class, ai_candidates_t& out) {
    unit::unit_t& u = *decision.user;
    // A warp the unit is bound to but does not notice ends the choice.
    if (decision.warp.unrestricted == 0 && !decision.warp.notices(u)) return false;
    const skill_list_t skills = unit_skill_list(u);
    candidate_list_t& list = out.list;
    // A copy, so that the filters below leave `skills` alone; its reach is still needed for the
    // gate.
    list = skills.entries;
    decision.warp.filter(list);
    if (decision.restricted)
        keep_if(list, [](const info::skillinf_t& skill) { return is_attack_record(skill); });
    // Comes after the warp and attack filters, so the entries it adds have not been through them
    // at this point.
    add_conditional_substitutes(u, list);
    out.forced_skill = forced_opening_skill(u, controller, list);
    remove_boss_once_only_skills(u, controller, list);
    apply_restriction_passives(u, list);
    // Mode 1 drops skills with bit 7, mode 2 those with bit 6, and any other nonzero mode drops
    // both. Mode 0 filters nothing.
    if (mode != 0) {
        keep_if(list, [mode](const info::skillinf_t& skill) {
            if (!skill) return true;
            return !((skill_bit(skill, 0x4D, 6) && mode != 1) ||
                     (skill_bit(skill, 0x4D, 7) && mode != 2));
        });
    }
    // On false the list may already be cut down and the engines are not yet set, so `out` is of
    // use only after true.
    if (!reach_gate(decision, skills.reach, out.forced_skill != 0, list)) return false;

    // The draws are made on copies, so they do not move the controller's engines on: the same
    // controller state gives the same draws.
    decision.choice_engine = controller.third_engine;
    out.roll_engine = controller.fourth_engine;
    if ((u.current_record().flags69() & 0x80) != 0) expand_first_set(decision, list);

    // Looks at the engine's state without drawing. A remainder of 0 keeps the order, 2 reverses it
    // and the others shuffle: a `high` of 6 reverses, one of 5 shuffles.
    switch (decision.choice_engine.high % 4) {
        case 0:
            break;
        case 2:
            std::reverse(list.begin(), list.end());
            break;
        default:
            shuffle_with(decision.choice_engine, list);
            break;
    }
    const bool plain_last = u.has_passive(kPlainLastPassive);
    // Stable, so the order just chosen survives within both groups.
    if (plain_last)
        std::stable_partition(list.begin(), list.end(), [](const skill_list_entry_t& entry) {
            return !is_basic(record_of(entry));
        });
    // From here each step may override the one before: specials pass basic attacks, and then a
    // boss's sure skills go ahead of everything.
    if ((u.current_record().flags74() & 0x10) != 0 && list.size() >= 2) specials_before_plain(list);
    if (decision.boss) sure_skills_first(list);
    // Basic attacks stay even at a rate of zero; for class 2 the other zero-rate skills stay too.
    if (skill_class != 2)
        std::erase_if(list, [](const skill_list_entry_t& entry) {
            return entry.skill.rate <= 0.0f && !is_basic(record_of(entry));
        });
    // The last skill is barred only when the list has at least `skill_class` entries: for class 2
    // a single entry is left alone, even if it was used last.
    if (list.size() >= static_cast<std::size_t>(skill_class) && controller.last_used_skill != 0) {
        const std::int32_t last = controller.last_used_skill;
        std::erase_if(list, [last](const skill_list_entry_t& entry) {
            return static_cast<std::int32_t>(entry.skill.id) == last;
        });
        // One time in five the last skill is forgotten, so it is not barred next time. The draw
        // happens only if the two tests before it hold, and it comes before the direction shuffle
        // on the same engine.
        if (plain_last && !decision.boss && Xorshift::chance(decision.choice_engine, 0.2))
            controller.last_used_skill = 0;
    }
    build_directions(decision);
    // True means that the checks passed, not that a candidate is left: removing the last used
    // skill can empty the list.
    return true;
}

}  // namespace vessik::battle::logic
