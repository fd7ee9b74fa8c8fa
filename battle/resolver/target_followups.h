// What a use leaves on each of its targets once its actions were applied:
// the miss line of an item skill, the units the player's current action
// met, the forced reach of a forcing object, the target's counter
// reaction, a computer target's memory of the unit that used the skill,
// the alert of the computer units, the loss of the guard's spent entry,
// the transformation, reinforcements and split a hit asked for, the
// condition displays, the step a computer target notes, the turn of a
// target that evaded, and the settlement of a target that leaves the
// battle.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/resolver/effect_phases.h"
#include "battle/resolver/resolver_defeat.h"
#include "data/records/skill_record.h"

namespace vessik::battle {
struct use_context_t;
}

namespace vessik::battle::logic {

// Passive kinds of a target's counter reactions: a chance to strike back,
// and a boss's reaction skills once it took damage.
inline constexpr info::passive kStrikeBackPassive = 90;
inline constexpr info::passive kBossReactionPassive = 140;
// The entry a guard (passive 36) spends when it is consulted.
inline constexpr std::int32_t kGuardSpentEntry = 0x24000015;
// Texts: the miss line of an item skill.
inline constexpr std::int32_t kItemMissText = 186;

// What the follow-ups of one use share: the act order, the user with its
// participant, the use, the used skill record and the actions; `defeats`
// collects the units that left the battle and the bosses among them.
struct followup_scope_t {
    act::action_t& act;
    const std::shared_ptr<unit::unit_t>& user;
    participant_t& user_participant;
    const use_context_t& use;
    const info::skillinf_t& skill;
    const action_list_t& actions;
    defeat_context_t& defeats;
};

// The follow-ups of one target, in their order.
void run_target_followups(followup_scope_t& scope, act::subject_t& subject, participant_t& target);

// Whether the target of a use with neither a forcing object nor an item
// copy strikes back: it has passive 90 and the largest value of those
// entries is 1 or more, or above one uniform draw of the dungeon record's
// stream 1 (drawn only below 1). True when a reaction was queued.
bool queue_strike_back(system_t& system, const std::shared_ptr<unit::unit_t>& target,
                       const std::shared_ptr<unit::unit_t>& user);

// One chained result record of a target's record: the unit of a link of
// its chain of pushed units (looked up by id; a gone unit is passed over)
// turns to the facing the link recorded and is settled. The resolution
// calls it link by link after each after-hook.
void process_result_record(system_t& system, const act::pileup_t& link);

// The settle routine of a target after the actions (its turn to `facing`
// when that is a direction); false when the target is down. The turn
// logic's fuller settlement (chained results, records of the fall) is not
// built: this answers from the unit's hit points alone.
bool settle_target(unit::unit_t& target, std::int32_t facing);

}  // namespace vessik::battle::logic
