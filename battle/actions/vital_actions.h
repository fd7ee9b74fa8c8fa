// The actions that hand skills on to the turn logic (a party follow-up, a
// scheduled skill) and the one that raises the party's permanent maximum
// HP and TP. Main thread only.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// After the use: the skill whose id is p0 joins the battle's follow-up
// queue when the user is a party member; `first` marks an entry that found
// the queue empty. An unknown skill id queues nothing.
class ensuite_t final : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;
};

// After the use: the skill whose id is p0 joins the scheduled skills with
// priority p1, whoever the user is. An unknown skill id queues nothing.
class handover_t final : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;
};

// On a living party member that is not an object: f0's integer part (when
// not 0) goes onto the party's maximum-HP bonus and p0 (unless unset or 0)
// onto its maximum-TP bonus, each kept within -99999 to 99999, with their
// lines (texts 252/253 and 254/255) and the member's HP gauge.
class append_vital_t final : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    // False for a unit outside the party; else a hit, kept per unit.
    bool is_hit(participant_t& target) override;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

}  // namespace vessik::battle::logic
