// Targets reached without effect through passives (see the header).
#include "battle/ai/reach_exclusions.h"

#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/resolver_conditions.h"
#include "battle/units/skill_usability.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// Gathers the user's two condition lists for one skill, then judges targets against them: the
// result of make_reach_lists can be passed to excluded_by_lists for any number of targets.
// shields_against needs no lists, because it reads the target's own passives.
reach_lists_t make_reach_lists(const target_record_t& user, const info::skillinf_t& skill,
                               std::int32_t mode_116, std::int32_t mode_130) {
    return {skill_condition_ids(user, skill, mode_116, kRequiredConditionPassive),
            skill_condition_ids(user, skill, mode_130, kBarredConditionPassive)};
}

bool excluded_by_lists(const reach_lists_t& lists, const target_record_t& target) {
    return lacks_some_condition(lists.required, target) ||
           has_none_of_conditions(lists.one_of, target);
}

bool shields_against(const unit::unit_t& target, const info::skillinf_t& skill) {
    return target.visit_passives(kSkillShieldPassive, [&](const info::passiveinf_t& record) {
        // The parameter is cast to unsigned so that a negative value keeps its bit pattern as a
        // mask.
        return skill_allowed_by_mask(skill, static_cast<std::uint32_t>(record.param(0)));
    });
}

}  // namespace vessik::battle::logic
