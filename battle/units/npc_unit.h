// The computer-unit layer under companions and enemies: whether the unit
// takes part in the visibility updates that hide it from the player or show
// it again, the list of units waiting for their first update, and presence
// while the turn logic keeps the unit hidden.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/units/unit_object.h"

namespace vessik::battle::unit {

class npc_unit_t;

// Where the visibility updates put their hide and show acts (the turn
// logic's act list). `viewer` is the unit the update is made for, or none.
class visibility_acts_i {
public:
    virtual ~visibility_acts_i() = default;
    virtual void hide(npc_unit_t& unit, const unit_t* viewer) = 0;
    virtual void show(npc_unit_t& unit, const unit_t* viewer) = 0;
    // The batched twins: gathered and emitted together by the act list.
    virtual void hide_batched(npc_unit_t& unit) = 0;
    virtual void show_batched(npc_unit_t& unit) = 0;
};

// Answers of npc_unit_t::visibility_change.
enum class visibility_change_t : std::int32_t { none = 0, hidden = 1, shown = 2 };

class npc_unit_t : public unit_t {
public:
    explicit npc_unit_t(const unit_args_t& args) : unit_t(args) {}

    // Whether the unit becomes hidden from or shown to the player now;
    // `flag` forces a show when nothing is near.
    virtual visibility_change_t visibility_change(bool flag) = 0;
    // The visibility value a hide fades the unit to (0.0 unseen).
    virtual double npc_value() const { return 0.0; }

    // Tracked and hidden by its AI controller.
    bool controller_flag() const override;

    // The held item an initial enemy's AI controller keeps: the engine is a
    // copy of the unit's seed; the ids of the unit's kind-84 passives (from
    // the first to the second parameter of each, those the unit table
    // holds) give the item, picked by one step of that engine. No id:
    // item 0, the engine not advanced.
    static logic::held_item_t roll_held_item(const unit_t& unit);
    bool is_present() const override { return !controller_flag(); }
    // A copy of the AI controller's visited exits, newest first.
    std::vector<std::int32_t> visited_exits();

    // A tracked unit not yet enlisted enters the pending list once. A unit
    // that no shared pointer owns cannot be referenced and stays out.
    void enlist();
    // Untracked units do nothing (and are not asked). Otherwise enlist, ask
    // visibility_change(flag) and emit the hide or show acts it answers.
    void update_visibility(visibility_acts_i& acts, bool flag, const unit_t* viewer);
    // The same, always asking with flag true and emitting batched acts.
    void update_visibility_batched(visibility_acts_i& acts);

    // Compared by the hide and show emissions with the unit's current
    // value; 1.0 once a companion or enemy is made.
    double visibility_value = 0.0;
    // Only tracked units take part in the visibility updates.
    bool tracked = false;
    // Negative: waiting to be enlisted; positive: enlisted or untracked.
    std::int32_t enlist_state = 0;
    // Forces the next visibility decision to run at once; cleared by it.
    bool recheck = false;
    // How far the unit perceives the party, read from the battle
    // configuration on its first turn and kept; none before.
    std::optional<std::int32_t> perception_reach;

protected:
    // The companion and enemy constructors: tracked when the unit has a
    // kind-91 passive, shown, and waiting to be enlisted when tracked.
    void start_visibility();
};

// The npc units waiting for their first visibility update, in the order
// they were enlisted; the turn logic's view update reads it.
std::vector<std::weak_ptr<npc_unit_t>>& pending_npc_units();

// Whether the unit is computer-controlled (an enemy or a valet).
inline bool is_npc(const unit_t& unit) {
    return dynamic_cast<const npc_unit_t*>(&unit) != nullptr;
}

}  // namespace vessik::battle::unit
