// The skill resolver's condition services: the conditions a user loses by
// using a skill (passive kind 160), the per-skill condition requirements on
// targets (passive kinds 116 and 130), and the side test of an effect row
// against a target.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_action.h"
#include "data/records/skill_record.h"

namespace vessik::battle::logic {

class target_record_t;

// Passive kinds the resolver reads through these services.
inline constexpr std::int32_t kBreakOnUsePassive = 160;
inline constexpr std::int32_t kRequiredConditionPassive = 116;
inline constexpr std::int32_t kBarredConditionPassive = 130;

// The user of `r` loses the condition p2 of each of its kind-160 passives
// whose p1 mask refuses `skill`, or whose p1 has bit 0x10 while the skill
// has bit 4 of byte 0x51. When anything went, `r` is marked changed and the
// level and condition results are reported inside `action`.
void break_conditions_on_use(act::action_t& action, const info::skillinf_t& skill,
                             target_record_t& r);

// p1 of every passive of `kind` on r's unit whose p2 is the skill's id, in
// visiting order. Mode 0 asks only a unit that has such a passive, mode 1
// always; any other mode gives an empty list.
std::vector<std::int32_t> skill_condition_ids(const target_record_t& r,
                                              const info::skillinf_t& skill, std::int32_t mode,
                                              std::int32_t kind);

// Some listed condition is missing on t's unit (false for an empty list).
bool lacks_some_condition(const std::vector<std::int32_t>& ids, const target_record_t& t);
// The list is not empty and t's unit has none of its conditions.
bool has_none_of_conditions(const std::vector<std::int32_t>& ids, const target_record_t& t);

// The effect row's condition mask (byte 0x48) against t's unit's player and
// enemy side flags.
bool target_side_matches(const target_record_t& t, const info::skillinf_t& row);

}  // namespace vessik::battle::logic
