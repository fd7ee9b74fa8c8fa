// The opening of a computer unit's skill choice: its skill list turned
// into the ordered candidate list the selection loop walks, and the list of
// directions every candidate is tried in. It also ends the choice early
// when no opposing unit is in reach or sight. The passive rules it calls
// are ai_restrictions.h. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/ai/ai_plans.h"
#include "battle/ai/ai_restrictions.h"
#include "battle/ai/ai_traits.h"
#include "battle/system/seeding.h"
#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class ai_t;

// An attack-kind skill with a record.
bool is_attack_record(const info::skillinf_t& skill);
// The first btSkill record of the entry's id; none when the table lacks it.
info::skillinf_t record_of(const skill_list_entry_t& entry);

// What the opening hands the selection loop.
struct ai_candidates_t {
    candidate_list_t list;
    // The skill forced by a kind-98 passive (0 none): it is not rolled.
    std::int32_t forced_skill = 0;
    // A copy of the controller's fourth engine, for the rate rolls.
    engine64_t roll_engine;
};

// The decision of `user` with its fixed flags: restricted when
// `restricted` or a direction is forced (-1 none), wandering (kind 26),
// boss, companion, party unit, its sight reach; the default warp record
// (unrestricted, no destination).
ai_decision_t start_decision(const std::shared_ptr<unit::unit_t>& user,
                             const std::shared_ptr<unit::unit_t>& leader, bool restricted,
                             std::int32_t forced_dir);

// Builds the candidate list of `decision`'s user (the decision's fixed
// flags set) for a step of `mode` (0, 1, 2) and `skill_class` (2 or 3),
// and fills the decision's choice engine, direction list and facing-first
// option. False when the choice ends with no skill at once (a warp the
// unit does not notice, the reach or sight gate). Writes the controller's last used skill id
// (forgotten by a kind-93 unit), its used-skill tracking and round record.
bool build_candidates(ai_decision_t& decision, ai_t& controller, std::int32_t mode,
                      std::int32_t skill_class, ai_candidates_t& out);

// Whether a live party member (the party registry's units, in order) that
// is not meddling overlaps `unit`'s area grown by `reach`.
bool party_member_in_reach(const unit::unit_t& unit, std::int32_t reach);
// Whether a live party member that is not meddling is in_reach of `unit`.
bool party_member_in_sight(const unit::unit_t& unit, std::int32_t room, const reach_t& sight);

// The sight reach the choice uses: the unit's sight radius, bounded while
// it is blind.
reach_t choice_sight(const unit::unit_t& unit);

}  // namespace vessik::battle::logic
