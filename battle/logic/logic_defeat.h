// A unit falls: the one routine that settles the defeat (kill record,
// experience, youkon and stock, DP, drops, the fallen unit's death
// passives) and reports each visible consequence through a callback bundle,
// and the wrappers that give the bundle its order flavour (the turn's act
// list, then the act that takes the unit off the field) or its sub-order
// flavour (the skill action being resolved). Also the skill resolver's own
// shorter settling, a unit's vanishing, a leaving companion's record and
// the record of the player's own defeat.
#pragma once

#include <cstdint>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/logic/logic_condition_display.h"
#include "battle/logic/logic_rewards.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class valet_unit_t;
}

namespace vessik::battle::logic {

// Causes of a defeat: below 3 a fight; 6 a removal without a fight.
inline constexpr std::int32_t kRemovalCause = 6;

class defeat_callbacks_i : public reward_callbacks_i {
public:
    virtual void dp_changed(std::int32_t gain) = 0;
    virtual void conditions_changed(const condition_report_t& report) = 0;
    virtual void darkness_lifted() = 0;
};

// Settles the defeat of `defeated` by `killer` (null: none) with `skill`
// (null: none).
void process_defeat(system_t& system, unit::unit_t* killer, unit::unit_t& defeated,
                    const info::skillinf_t* skill, std::int32_t cause,
                    defeat_callbacks_i& callbacks);

// Order flavour: settles the defeat into `list` (lines about the named unit,
// or over the pair with `source`), then appends the act that takes the unit
// off the field.
void defeat_orders(act::act_list_t& list, unit::unit_t* killer, unit::unit_t& defeated,
                   std::int32_t cause, const unit::unit_t* source, std::int32_t reason,
                   bool instant);
// Sub-order flavour: settles the defeat into the action's sub-orders; a
// companion's level presentation moves to `cell` when given.
void defeat_suborders(act::action_t& action, unit::unit_t* killer, unit::unit_t& defeated,
                      const info::skillinf_t* skill, std::int32_t cause,
                      const stratum::point_t* cell);

// The skill resolver's own settling of a defeat inside an action (a loot
// object's is not settled here): the fall, the experience (times btConfig
// real 25) and the DP of btConfig integer 51 while companions are active,
// for a party killer the capture step, youkon and stock, then the carried
// objects shown dropping a moment later.
void defeat_in_action(act::action_t& action, unit::unit_t* killer, unit::unit_t& defeated,
                      std::int32_t cause);

// Takes the enemy's carried objects and drops each non-empty one beside it
// (placement mode 5), shown through the action's sub-orders or through
// orders of `list`; nothing for a unit that is not an enemy.
void drop_carried_suborders(act::action_t& action, unit::unit_t& unit);
void drop_carried_orders(act::act_list_t& list, unit::unit_t& unit);

// A unit leaves the field without a fight: a companion is remembered, the
// act that takes it off the field waits for its actor, and a unit that kept
// the floor dark lifts the darkness at once.
void emit_vanish(act::act_list_t& list, unit::unit_t& unit, std::int32_t reason);

// A companion that lives on DP keeps its place, facing, level triple and
// record in the expedition's record (replacing an earlier one), then leaves
// its actor; any other companion is left alone.
void remember_leaving_valet(unit::valet_unit_t& companion);

// Fills the battle result record with the player's defeat, once per battle
// (while its kind is still -1). `killer_kind` names the killer when there is
// no killer unit.
void record_player_defeat(system_t& system, const unit::unit_t* killer, const unit::unit_t& player,
                          std::int32_t cause, const info::unitinf_t* killer_kind);

}  // namespace vessik::battle::logic
