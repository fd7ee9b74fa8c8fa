// Which targets a use reaches without effect through passives: the user's
// per-skill condition requirements on its targets (kinds 116 and 130,
// gathered once per use) and a target's own shield against the skill
// (kind 139).
#pragma once

#include <cstdint>
#include <vector>

#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class target_record_t;

// The target shrugs off skills its p1 mask admits.
inline constexpr std::int32_t kSkillShieldPassive = 139;

struct reach_lists_t {
    // Conditions a target must all have (the user's kind-116 passives).
    std::vector<std::int32_t> required;
    // Conditions of which a target must have one, when any are listed (the
    // user's kind-130 passives).
    std::vector<std::int32_t> one_of;
};

// The two lists of `user` for `skill`, each by its mode: 0 only when the
// user has a passive of the kind, 1 always, any other value none.
reach_lists_t make_reach_lists(const target_record_t& user, const info::skillinf_t& skill,
                               std::int32_t mode_116, std::int32_t mode_130);

// The target lacks a required condition, or has none of a non-empty
// one-of list.
bool excluded_by_lists(const reach_lists_t& lists, const target_record_t& target);

// Some kind-139 passive of `target` admits `skill` through its p1 mask.
bool shields_against(const unit::unit_t& target, const info::skillinf_t& skill);

}  // namespace vessik::battle::logic
