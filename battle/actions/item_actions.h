// The actions that work on the party's items rather than on units:
// refinement and appends on the user's equipment (kinds 14 and 15) and the
// forgetting of identified items (kind 29) with its evaluator. Burning
// items is cremation_action.h's. Game thread only.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"
#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Raises the refinement of the user's first piece of master kind p1 by p0,
// up to btConfig integer 10 (99 when absent), with text 99 when it rose.
// False when the user wears no piece of that kind.
class refine_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// With p1 non-zero: append p0 to every kind-7 piece the user wears, in
// belongings order, with text 81 (a seal), 100 (the mark) or 101 for each
// piece that took it. Always true.
class append_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// Makes identified items of the party unidentified again: every one when
// fewer than three are forgettable, else p0 of them (negative: half,
// rounded up; p0 below p1: a count drawn between the two), picked by the
// dungeon record's forgetting stream. p2 non-zero shuffles the belongings
// first and asks for no reaction.
class forget_item_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// The evaluator of kind 29: useful (0) on a party unit that is no object
// while the belongings hold a forgettable item, else neutral (2).
std::int32_t forget_item_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                  const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
