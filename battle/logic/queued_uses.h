// The turn logic's side of the skills that uses queued on the battle
// system (battle/logic/skill_queues.h): the follow-ups, which run as soon as the
// driver is free after the use that queued them, and the scheduled skills,
// one per driver step in priority order. Both answer the act list the
// driver plays.
#pragma once

#include <memory>

#include "battle/acts/act_order.h"

namespace vessik::battle {
class system_t;
struct use_context_t;
namespace unit {
class unit_t;
}
namespace logic {

// A use the way the driver's use executor runs it: a free use (skill byte
// 87 bit 1, no item) resolves at once after the fresh-use resets; any
// other use is the user's full turn (quick-step toggle passed on).
act::act_list_t run_use(const std::shared_ptr<unit::unit_t>& user, use_context_t& use);

// Works off `system`'s follow-up queue for `user`: each entry is popped and
// used (count 1, no target); every entry but the last resolves at once as
// a fresh use, the last one runs as the user's full turn. An entry is
// consumed whether its use did anything or not. When an entry was the
// first of its queue the automatic save is marked pending. An empty queue
// answers an empty list.
act::act_list_t run_follow_ups(system_t& system, const std::shared_ptr<unit::unit_t>& user);

// Pops `system`'s scheduled skills in priority order (smallest first) and
// runs the first one that has a skill as the active player's use (the two
// context values 0 and -1 the entry carries). Without an active player
// every entry is dropped. False, with `acts` untouched, when none ran.
bool run_scheduled_skill(system_t& system, act::act_list_t& acts);

}  // namespace logic
}  // namespace vessik::battle
