// logic::action_t: the common base of the objects that carry out one effect
// of a skill or item use on the battle, and the three mixins through which
// an action takes part in the phases of the effect resolution (the hit test,
// the hook before the per-target phase and the hook after it).
//
// The resolution builds its actions on the heap, one per effect entry, runs
// their hooks once for the whole target list, applies each to every target
// it concerns and destroys them before it returns. Everything an action
// points to is borrowed from the resolution and outlives it. Game thread
// only: the serial counter and the fields are unsynchronised.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/resolver/logic_target_record.h"
#include "data/records/skill_record.h"
#include "interface/game_id.h"

namespace vessik::battle {

class system_t;
struct use_context_t;
namespace act {
class action_t;
class subject_t;
}  // namespace act

namespace logic {

// The resolution's record of one unit it touches.
using participant_t = target_record_t;
// The resolution's targets in order; the list owns its participants, so a
// hook that drops or adds targets keeps the others where they are.
using target_list_t = std::vector<std::unique_ptr<participant_t>>;
// The item ids that become identified when the resolution ends.
using identified_items_t = std::set<gameid::ITEM_ID>;

// The serial the next action takes is the counter plus one, or 1 when that
// would be 0; process-wide, starting at 0.
std::int32_t action_serial_counter();
void set_action_serial_counter_for_testing(std::int32_t value);

class action_t {
public:
    // Stores the six borrowed pointers, takes the battle from the user's
    // unit and draws the serial. `skill` is the used skill's own record
    // when its kind is 1, else a null record.
    action_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
             use_context_t* use, info::skillinf_t effect, info::skillinf_t skill);
    action_t(const action_t&) = delete;
    action_t& operator=(const action_t&) = delete;
    // Frees only `unit_results`.
    virtual ~action_t();

    // Applies the action to one target (its act target record and its
    // participant); true when it took effect there. The base takes no
    // effect.
    virtual bool apply(act::subject_t& subject, participant_t& target);
    // `apply` with the resolution's whole target list at hand; the
    // resolution calls only this. The base forwards to `apply`.
    virtual bool apply_with_targets(act::subject_t& subject, participant_t& target,
                                    target_list_t& targets);

    // Values by kind (battle/resolver/value_lookup.h), defined in value_access.cpp.
    // The lookup for the user as first and `target` as second participant,
    // with default 0.
    double value_of(participant_t& target, std::int32_t kind);
    // value_of for any kind but 27; for 27 the upper bound of `sub_kind`:
    // 23 the target's copy of its maximum HP; 24, 25, 26 the party's MP, TP
    // and DP maximum for the player's unit; `fallback` otherwise.
    double value_cap(participant_t& target, std::int32_t kind, std::int32_t sub_kind,
                     double fallback);
    // Writes `value` by kind: 23 the unit's HP against the target's copy of
    // its maximum (refreshed when the unit reports a change); 24 and 26 the
    // party's MP and DP for the player's unit; 25 the party's TP for the
    // player's unit and companions. MP and TP are truncated toward zero.
    // Other kinds write nothing. True only for kind 23.
    bool set_value(participant_t& target, std::int32_t kind, double value);

    system_t* system = nullptr;  // null when the user's unit has no battle
    act::action_t* act = nullptr;
    participant_t* user = nullptr;
    use_context_t* use = nullptr;
    info::skillinf_t effect;  // the effect row that produced the action
    info::skillinf_t skill;   // null unless the used skill is of kind 1
    identified_items_t* identified_items = nullptr;
    std::int32_t serial = 0;  // never 0
    // A decision made for a unit within this resolution.
    std::map<gameid::UNIT_ID, std::int32_t> unit_results;
};

// The hit test: asked only for actions whose effect row asks for one; an
// action without this mixin counts as hitting.
class has_is_hit_t {
public:
    virtual ~has_is_hit_t();
    // True when the action hits `target`.
    virtual bool is_hit(participant_t& target) = 0;

    // Per-unit answers kept by the derived class for the whole resolution.
    std::map<gameid::UNIT_ID, std::int32_t> unit_answers;
};

// The hook run once after every action is built and before the per-target
// phase.
class has_global_before_compute_t {
public:
    virtual ~has_global_before_compute_t();
    // May read and change the target list; true when it had an effect that
    // counts for the use as a whole.
    virtual bool global_before_compute(target_list_t& targets) = 0;
    // Whether running the hook marks the act order's global state.
    virtual bool affects_global_state() const;
};

// The hook run once after the per-target phase.
class has_global_after_compute_t {
public:
    virtual ~has_global_after_compute_t();
    // `reach_state` is 1 when no target reached the per-target action
    // phase, 2 when at least one did. Its result is not used.
    virtual bool global_after_compute(target_list_t& targets, std::int32_t reach_state) = 0;
};

}  // namespace logic
}  // namespace vessik::battle
