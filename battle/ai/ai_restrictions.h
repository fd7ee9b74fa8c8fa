// The passive effects that add, force and forbid skills before a computer
// unit's skill choice rolls: the conditional substitutes (kind 123), the
// forced opening skill (kind 98), the boss's once-only skills (kind 141)
// and the restrictions of kinds 87, 117, 162, 165 and 122. Each works on
// the choice's own copy of the unit's skill list. Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "battle/ai/unit_skill_list.h"
#include "data/records/passive_record.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

class ai_t;

using candidate_list_t = std::vector<skill_list_entry_t>;

// An id parameter of a passive counts as absent when it is 0 or
// 0x80000000.
bool passive_id_present(std::int32_t id);

// One kind-123 record: when its condition holds (by the integer part of
// f2 + 0.1: 0 always, 1 the floor kind is p1's low byte, 2 a unit of the
// unit map whose unit-table id is p1 lives, 3 none does; above 3 never),
// the entries of id p2 leave `list` and, when p3 is present, a substitute
// {p3, levels from p4's low and high halves, rate f1} joins `substitutes`
// with flag 1, or with whether a removed entry had a flag. Answers false
// so that the visit goes on.
bool conditional_skill_swap(std::uint32_t floor_kind, const system_t* system,
                            candidate_list_t& list, candidate_list_t& substitutes,
                            const info::passiveinf_t& record);
// Every kind-123 record of `unit` in visiting order; the substitutes are
// appended after the visit, in the order made.
void add_conditional_substitutes(const unit::unit_t& unit, candidate_list_t& list);

// The skill forced on the battle's first round (npc-turn counter at most
// 1) by the unit's kind-98 totals: the first record whose p1 is in `list`
// and whose chance f1 succeeds on a copy of the controller's fourth
// engine; 0 for none. Changes no engine.
std::int32_t forced_opening_skill(const unit::unit_t& unit, const ai_t& controller,
                                  const candidate_list_t& list);

// A boss's kind-141 skills leave `list` once used; turns the used-skill
// tracking on.
void remove_boss_once_only_skills(const unit::unit_t& unit, ai_t& controller,
                                  candidate_list_t& list);

// The ids a unit's restriction passives hold back: `blocked` ones go at
// once, `once` ones only after the unit has used them. Kind 87 counts for
// every unit; kinds 117, 162, 165 and, given the unit's controller, 122 for
// bosses only. A struck boss's kind-122 chance is drawn once per round on
// the controller's third engine and remembered in its round record.
struct restriction_sets_t {
    std::set<std::int32_t> blocked;
    std::set<std::int32_t> once;
};
restriction_sets_t restriction_sets(const unit::unit_t& unit, ai_t* controller);

// Removes from `list` the skills the unit's restriction passives forbid
// (kind 87 for every unit; 117, 162, 165 and 122 for bosses), and the
// once-only skills the unit has used; turns the used-skill tracking on. A
// struck boss's kind-122 chance is drawn once per round on the
// controller's third engine and remembered in its round record.
void apply_restriction_passives(unit::unit_t& unit, candidate_list_t& list);

}  // namespace vessik::battle::logic
