// The floor's countdowns at the player's turn end: the stopped world and
// the loss run out with their orders and log lines, and the periodic traps
// of the player's passives refill the floor. The state lives in the
// battle's floor state; the next spawn turn in the expedition record.
#pragma once

#include <cstdint>

#include "battle/acts/act_order.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Passive kind 14: periodic traps (parameters: interval, count, limit).
inline constexpr std::int32_t kPeriodicTrapPassive = 14;

// Lower the stopped-world (loss) counter of the unit's battle by 1; when it
// runs out, the world goes on (the loss record goes), and a
// `restore_the_world_t` (`show_loss_t`) with the line of text 241 (197)
// follows, about `subject` when one is given. Nothing without a counter.
void count_down_stopped_world(unit::unit_t& unit, act::act_list_t& acts,
                              const unit::unit_t* subject);
void count_down_loss(unit::unit_t& unit, act::act_list_t& acts, const unit::unit_t* subject);

// What the unit's kind-14 passives add beside `traps` traps on the floor:
// each adds its count, at most up to its limit of traps (counting what the
// passives before it added); the smallest interval among them (1 without
// any).
struct periodic_traps_t {
    std::int64_t sum = 0;
    std::int32_t interval = 1;
};
periodic_traps_t periodic_traps(const unit::unit_t& unit, std::int64_t traps);

// The periodic traps of the unit's kind-14 passives. Without one any
// schedule is dropped. Once the player's turn-end count reaches the
// scheduled turn, each passive adds its count of traps up to its limit of
// traps (kind 4) on the floor; the added traps are placed bound to a fresh
// token held by a `discard_t` (about `partner` when given), provided a turn
// was scheduled; then the next spawn is scheduled after the smallest
// interval (at least 1). The first turn with such a passive only schedules.
void spawn_periodic_traps(unit::unit_t& unit, act::act_list_t& acts, const unit::unit_t* partner);

}  // namespace vessik::battle::logic
