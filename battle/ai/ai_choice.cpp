// The selection loop, the rate roll, the use and the chain of a computer
// unit's skill choice.
#include "battle/ai/ai_choice.h"

#include <algorithm>
#include <vector>

#include "battle/actions/warping.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_plans.h"
#include "battle/ai/targeting.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/boss_outcome_roll.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

// Both kinds act only on the rate roll: the first scales the finished chance, the second adds to
// it beforehand.
constexpr info::passive kPercentByRows = 93;
constexpr info::passive kRateBonus = 103;

// Parameters 0 and 1 of a row of this type are read as the ids of the skills that may follow.
constexpr std::int32_t kChainRowType = 50;
constexpr std::uint8_t kSuccess = 1, kFailure = 0;
// The largest std::size_t, which no list index can equal, so it marks a search that found nothing.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

template <typename Test>
std::size_t first_entry(const candidate_list_t& list, Test&& test) {
    // Entries with id 0 or without a record are passed over but stay in the list. The returned
    // index holds only until the caller erases something.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].skill.id == 0) continue;
        const info::skillinf_t skill = record_of(list[i]);
        if (skill && test(skill)) return i;
    }
    return kNone;
}

// Step 1: the boss's priority skill, else the first support skill, else the
// first hostile one (in restricted mode only hostile skills of type 2);
// none of them basic or attack-kind.
std::size_t priority_pick(const ai_decision_t& decision, const candidate_list_t& list) {
    // For a boss, list order alone decides among priority skills, and the class tests below don't
    // apply to them.
    if (decision.boss) {
        const auto priority = std::find_if(list.begin(), list.end(), [](const auto& entry) {
            const info::skillinf_t skill = record_of(entry);
            return skill && skill_bit(skill, 0x4E, 0);
        });
        if (priority != list.end()) return static_cast<std::size_t>(priority - list.begin());
    }
    // The returned test keeps its own copy of the bit, so it stays usable after this lambda has
    // returned.
    const auto plain_of_class = [](std::uint32_t bit) {
        return [bit](const info::skillinf_t& skill) {
            return skill_bit(skill, 0x54, bit) && !skill_bit(skill, 0x54, 7) &&
                   !skill_bit(skill, 0x50, 6);
        };
    };
    if (decision.restricted)
        return first_entry(list, [&](const info::skillinf_t& skill) {
            return plain_of_class(5)(skill) && skill.effect_kind() == 2;
        });
    if (const std::size_t support = first_entry(list, plain_of_class(4)); support != kNone)
        return support;
    return first_entry(list, plain_of_class(5));
}

// Passive kind 93's percentage for a skill that is not attack-kind.
std::uint32_t row_percentage(const unit::unit_t& user, const info::skillinf_t& skill) {
    // 100 leaves the chance as it is; it stands for units without the passive, for attack-kind
    // skills and when no record's condition holds.
    std::uint32_t pct = 100;
    if (!user.has_passive(kPercentByRows) || !skill || is_attack_record(skill)) return pct;
    bool first_kind = false, second_kind = false;
    for (const info::skillinf_t& row : effect_rows(skill)) {
        // A type 2 row is sorted by bit 1 of its parameter 0, a type 3 row by the value of its
        // parameter 2. One skill can be of both kinds through different rows.
        if (row.effect_kind() == 2) {
            ((row.param(0) & 0x02) == 0 ? first_kind : second_kind) = true;
        } else if (row.effect_kind() == 3) {
            if (row.param(2) == 2) first_kind = true;
            if (row.param(2) == 4) second_kind = true;
        }
        if (first_kind && second_kind) break;
    }
    bool applied = false;
    for (const auto& [bytes, count] : user.collect_passives(kPercentByRows)) {
        const info::passiveinf_t record(bytes);
        // A non-zero parameter 0 is the id of another passive the user must also have for this
        // record to count.
        if (record.param(0) != 0 && !user.has_passive_id(record.param(0))) continue;
        // The first record that applies drops the default of 100, so the passive can lower a
        // chance as well as raise it. Records giving 40 and 60 yield 60, not 100.
        if (!applied) pct = 0;
        applied = true;
        const auto value = [&record](std::uint32_t index) {
            return static_cast<std::uint32_t>(record.param(index));
        };
        if (first_kind) pct = std::max(pct, value(1));
        if (second_kind) pct = std::max(pct, value(2));
        // Parameter 3 serves skills whose rows fit neither kind; a skill of both kinds takes the
        // larger of parameters 1 and 2.
        if (!first_kind && !second_kind) pct = std::max(pct, value(3));
    }
    return pct;
}

std::uint8_t resolve_flags(bool first, bool chain_follows) {
    std::uint8_t flags = first ? kFirstUse : 0;
    if (!chain_follows) flags |= kNoChainFollows;
    return flags;
}

// Runs the chained skills after a use while the user lives; their results
// are ignored.
void run_chain(act::act_list_t& acts, action_slot_t& slot,
               const std::shared_ptr<unit::unit_t>& user, ai_t& controller,
               std::optional<info::skillinf_t> next, std::uint8_t flags,
               ai_evaluation_t& evaluation, const std::weak_ptr<unit::unit_t>& held) {
    // The chain also stops at a fraction of a hit point: 0.5 left counts as no longer alive.
    while (next && user->hp() >= 1.0) {
        const info::skillinf_t current = *next;
        // The following link is settled before this one is resolved, because the flags must
        // already say whether another comes. In a chain A, B, C, the flag for no further chain is
        // clear for B and set for C.
        next = next_chained_skill(current, controller);
        use_context_t use(current, 0, 0, {}, false);
        const bonus_flags_t bonus = bonus_flags_t::compute(*user, use);
        // The first-use flag belongs to the skill that opened the chain, so it is cleared for each
        // link, while other bits are carried along.
        flags = static_cast<std::uint8_t>((flags & ~(kFirstUse | kNoChainFollows)) |
                                          (next ? 0 : kNoChainFollows));
        resolve_request_t request(acts, slot, user, use, flags);
        request.turned = false;
        // The request only points at the bonus, which must therefore outlive the resolve call
        // below.
        request.bonus = &bonus;
        request.keep_miss = skill_bit(current, 0x57, 6);
        request.mode_2 = false;
        request.evaluation = &evaluation;
        request.held_opponent = held;
        request.selector_116 = 0;
        request.selector_130 = 0;
        resolve_effect(request);
    }
}

}  // namespace

std::optional<info::skillinf_t> next_chained_skill(const info::skillinf_t& record,
                                                   ai_t& controller) {
    const std::vector<info::skillinf_t> rows = effect_rows(record);
    const auto row = std::find_if(rows.begin(), rows.end(), [](const info::skillinf_t& r) {
        return r.effect_kind() == kChainRowType;
    });
    // Only the first type-50 row is looked at; further ones have no effect.
    if (row == rows.end()) return std::nullopt;
    const std::int32_t first_id = row->param(0), second_id = row->param(1);
    // A row naming its own skill first ends the chain at once, before the second id is considered.
    if (first_id == record.id()) return std::nullopt;
    const info::skillinf_t first = info::skillinf_by_id(first_id);
    const info::skillinf_t second =
        second_id != 0 ? info::skillinf_by_id(second_id) : info::skillinf_t();
    if (!second) return first ? std::optional(first) : std::nullopt;
    if (!first) return second;
    // The engine is drawn from only when both records exist, so a chain with a single successor
    // leaves its state alone.
    return Xorshift::chance(controller.third_engine, 0.5) ? second : first;
}

bool rate_roll(unit::unit_t& user, ai_t& controller, const skill_list_entry_t& entry,
               engine64_t& roll_engine) {
    const info::skillinf_t skill = record_of(entry);
    // The rate is a percentage: 40 becomes 0.4.
    double p = static_cast<double>(entry.skill.rate) / 100.0;
    if (user.has_passive(kRateBonus)) {
        // Each matching record adds its amount once per count, as a fraction: an amount of 0.1
        // held twice adds 0.2.
        for (const auto& [bytes, count] : user.collect_passives(kRateBonus)) {
            const info::passiveinf_t record(bytes);
            if (record.param(0) == static_cast<std::int32_t>(entry.skill.id))
                p += count * static_cast<double>(record.amount(0));
        }
    }
    const bool boss = (user.flags() & unit::kBossFlag) != 0;
    const system_t* system = user.system();
    // The raise adds 0.25 but lifts nothing above 0.75, and a chance already higher is kept: 0.30
    // becomes 0.55, 0.60 becomes 0.75 and 0.90 stays.
    if (boss && system != nullptr && system->turn.second_counter <= 2 && user.speed_state() != 0 &&
        controller.turn_toggle != 0)
        p = std::min(p + 0.25, std::max(p, 0.75));
    if (skill && skill_bit(skill, 0x57, 4) && user.hugged_by() != nullptr) p *= 2.0;
    // p may exceed 1 by now and isn't capped before the percentage. A rate of 30 raised to 0.55
    // and doubled to 1.10 gives 0.55 at 50 percent.
    const double q = row_percentage(user, skill) * p / 100.0;
    // Certain outcomes, at 0 or below and at 1 or above, bypass the history and neither create nor
    // change it.
    if (boss && q > 0.0 && q < 1.0) {
        if (!controller.roll_history) controller.roll_history = std::make_unique<roll_history_t>();
        return boss_outcome_roll(*controller.roll_history, roll_engine,
                                 {{q, kSuccess}, {1.0 - q, kFailure}}, kFailure) == kSuccess;
    }
    return Xorshift::chance(roll_engine, q);
}

std::int32_t run_skill_choice(act::act_list_t& acts, action_slot_t& slot,
                              const std::shared_ptr<unit::unit_t>& user,
                              const std::shared_ptr<unit::unit_t>& leader, std::int32_t mode,
                              bool restricted, reserved_position_guard_t& guard,
                              std::int32_t forced_dir, std::int32_t skill_class, warpable_t* warp) {
    unit::unit_t& u = *user;
    ai_t& controller = unit_ai_get(u);
    ai_decision_t decision = start_decision(user, leader, restricted, forced_dir);
    // The caller's warp must replace the default before the list is built, since the building can
    // end the choice over it.
    if (warp != nullptr) decision.warp = *warp;
    ai_candidates_t candidates;
    if (!build_candidates(decision, controller, mode, skill_class, candidates)) return 0;
    candidate_list_t& list = candidates.list;

    // Each pass either returns or erases one entry, which is what ends the loop.
    while (!list.empty()) {
        std::size_t at = priority_pick(decision, list);
        // The priority pick passes over attack-kind skills, so finding nothing there leads to the
        // search for an attack below.
        bool fall_back = at == kNone;
        if (!fall_back) {
            const info::skillinf_t skill = record_of(list[at]);
            // A forced skill and a boss's priority skill skip the roll, but must still pass the
            // evaluation and the use.
            const bool unrolled =
                static_cast<std::int32_t>(list[at].skill.id) == candidates.forced_skill ||
                (decision.boss && skill_bit(skill, 0x4E, 0));
            if (!unrolled && !rate_roll(u, controller, list[at], candidates.roll_engine)) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
                continue;
            }
            // A skill with this bit gives way to an attack when a basic attack target exists. It
            // stays in the list, so if the attack is dropped, the next pass picks it again.
            fall_back = !decision.restricted && skill_bit(skill, 0x50, 4) &&
                        first_basic_attack_target(u, choice_sight(u)) != nullptr;
        }
        if (fall_back) {
            at = first_entry(list, [](const info::skillinf_t& skill) {
                return skill_bit(skill, 0x54, 5) && is_attack_record(skill);
            });
            if (at == kNone) {
                list.clear();
                return 0;
            }
        }
        const info::skillinf_t skill = record_of(list[at]);
        const ai_choice_t choice = evaluate_candidate(decision, skill);
        // An entry is dropped for good in this choice when no direction suits it; the next pass
        // picks anew from the rest.
        if (choice.outcome == ai_plan_outcome_t::skip || choice.direction == -1) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }

        guard.reset();
        bool turned = false;
        // The unit must face the chosen direction before the resolver runs. If the use then
        // returns 0, nothing here turns it back, and the next candidate starts from the new
        // facing.
        if (u.direction() != choice.direction) {
            u.place(u.area(), choice.direction);
            turned = true;
        }
        const std::shared_ptr<unit::unit_t> target = choice.primary_target();
        use_context_t use(skill, 0, 0, target, false);
        // The successor is chosen before the use so that the flags can announce it, and the same
        // choice is handed to the chain afterwards.
        const std::optional<info::skillinf_t> next =
            skill_bit(skill, 0x50, 1) ? next_chained_skill(skill, controller) : std::nullopt;
        std::uint8_t flags = resolve_flags(true, next.has_value());
        resolve_request_t request(acts, slot, user, use, flags);
        request.turned = turned;
        request.keep_miss = skill_bit(skill, 0x57, 6) || decision.restricted;
        request.mode_2 = mode == 2;
        request.evaluation = &decision.evaluation;
        request.held_opponent = choice.held_opponent;
        request.selector_116 = choice.selector_116;
        request.selector_130 = choice.selector_130;
        if (warp != nullptr) request.warping = warp->warping();
        const std::int32_t r = resolve_effect(request);
        request.output_a.reset();
        request.output_b.reset();
        // A result of 0 means nothing was used, so the loop goes on without this entry and the
        // last used skill stays as it was.
        if (r == 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }

        // A stored 0 means no skill is remembered. Hostile skills that aren't attack-kind can be
        // remembered for a boss, but not for other units.
        const bool forget = is_attack_record(skill) || skill_bit(skill, 0x4C, 0) ||
                            (!decision.boss && skill_bit(skill, 0x54, 5));
        controller.last_used_skill = forget ? 0 : skill.id();
        run_chain(acts, slot, user, controller, next, flags, decision.evaluation,
                  choice.held_opponent);
        // The rate rolls drew from a copy of the fourth engine, so this step is what moves the
        // controller's own one on. It is reached only after a use.
        controller.third_engine.discard(1);
        controller.fourth_engine.discard(1);
        return r;
    }
    return 0;
}

}  // namespace vessik::battle::logic
