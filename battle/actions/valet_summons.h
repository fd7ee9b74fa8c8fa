// Companions called into the running battle by effects, and the companions
// they send away first: summon_t (kind 12) calls the companion its use
// names in place of those in battle; s_summon_t (kind 75) calls a named or drawn
// companion, or recalls one it called earlier; r_summon_t (kind 71) calls
// several resting companions at random. Each works once per use, in its
// before-hook.
#pragma once

#include <memory>
#include <vector>

#include "battle/resolver/logic_action.h"
#include "battle/system/system.h"

namespace vessik::battle::logic {

// The companions on the floor in march order, without those that have a
// passive of kind 131; with `living` only those with HP of at least 1.0.
// The player's unit is never among them: a summon does not send it away.
std::vector<std::shared_ptr<unit::unit_t>> roster_members(system_t& system, bool living);

// Erases condition 0x2400002B (the mark of a returned companion) from a
// unit that has a passive of kind 134.
void drop_linked_passives(unit::unit_t& unit);

// Sends the units away for a summon: each gets its act target record in
// `order` (a new one when it has none; one that says "reached without
// effect" keeps the unit), leaves its hug, loses its own conditions, takes
// departure code 3 and leaves the unit map; unless `silent`, text 233 names
// it. Every entry of `units` is cleared.
void dismiss_for_summon(system_t& system, std::vector<std::shared_ptr<unit::unit_t>>& units,
                        act::action_t& order, bool silent);

class summon_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    // Empties the targets; the companion named by the use's value (the
    // summon menu's choice) comes beside the user in place of every member
    // in battle, each of which leaves with text 233, and becomes the only
    // target. Refused with text 236 on the quiet floor.
    bool global_before_compute(target_list_t& targets) override;
};

class s_summon_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    // Empties the targets; recalls the called companions still standing,
    // or calls the effect's companion (integer 1; -1 draws from the
    // effect's parameter table on a copy of s24) in place of the members,
    // with the level of the user (integer 3: of the active player) and the
    // condition of integer 2. The new companion becomes the only target.
    bool global_before_compute(target_list_t& targets) override;
};

class r_summon_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    // Calls up to integer 1 of the resting companions (those the party
    // has with a clear flag byte that are not on the floor) in an order
    // shuffled on a copy of s24, last first, each with the condition of
    // integer 2 for integer 3 turns. True when one came. Each companion
    // that came joins the targets. Marks on the expedition's record that
    // companions were summoned, which the enemies' floor summon answers.
    bool global_before_compute(target_list_t& targets) override;
};

}  // namespace vessik::battle::logic
