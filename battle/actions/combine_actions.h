// The actions that act on the course of the battle rather than on hit
// points: an enemy combining with a partner of another kind (the partner
// walks up beside it, or both merge into a new unit), the retreat that
// ends the battle, and the reset of a computer unit's walked cells; with
// the combining's evaluator. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::unit {
class npc_unit_t;
class unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// p0: 0 gathers, otherwise merges; p1: the partner's unit record id; p2:
// the merged unit's record id; p3: handed to the partner's move shown.
class combine_t final : public action_t {
public:
    using action_t::action_t;

    struct partners_t {
        bool exactly_one = false;
        std::vector<std::shared_ptr<unit::npc_unit_t>> units;
    };
    // The first living unit of the map (other than `unit` itself) made of
    // record p1 that can combine (rank flags not 0); it is listed when it
    // is a computer unit.
    static partners_t find_partners(system_t& system, const unit::unit_t& unit,
                                    const info::skillinf_t& effect);
    // Ends the hugs the units make, settling their levels.
    static void end_hugs(const std::vector<std::shared_ptr<unit::unit_t>>& units);
    // Whether the computer unit `unit` would combine now: the merged record
    // must exist; a merge needs exactly one partner and then draws on the
    // combine stream; a gather follows a prior verdict (1 yes) or, before
    // any, counts the turn and draws.
    static bool can_combine(unit::unit_t& unit, const info::skillinf_t& effect, std::int32_t prior);

    bool apply(act::subject_t& subject, participant_t& target) override;

private:
    void gather(participant_t& target, const std::vector<std::shared_ptr<unit::unit_t>>& units,
                const std::vector<std::shared_ptr<unit::npc_unit_t>>& partners);
    bool merge(participant_t& target, const info::unitinf_t& merged,
               const std::vector<std::shared_ptr<unit::unit_t>>& units,
               const std::vector<std::shared_ptr<unit::npc_unit_t>>& partners);
};

// The evaluator of kind 22: useful when the evaluating unit would combine,
// else neutral.
std::int32_t combine_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                              const info::skillinf_t& effect, std::int32_t prior);

// Ends the battle as a retreat: the latest result becomes 1 when none was
// set, and a token shared by the battle and the act order (dropped when the
// act order plays) marks it.
class retreat_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// On a hit living computer unit that is not an object: its walked cells
// become the in-grid neighbours of its top-left cell.
class rev_log_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

}  // namespace vessik::battle::logic
