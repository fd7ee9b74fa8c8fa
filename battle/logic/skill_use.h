// One skill use, whatever asked for it (a command, a reaction, a computer
// unit's choice, an item from the battle's item menu): the resolver call
// wrapped with what every use needs around it (the show-log step, the
// treatment record of a player's skill, the view update of the units the
// use moved, the result that tells whether the user's own cell changed);
// the resets before a fresh use; and the player's weapon flick.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/logic/turn_services.h"
#include "battle/resolver/skill_resolver.h"
#include "data/records/skill_record.h"

namespace vessik::battle {

class system_t;
class io_t;
struct use_context_t;
namespace unit {
class unit_t;
}

namespace logic {

// What perform_skill answers: the resolver did something (1) or not (0);
// -1 whenever the user's top-left cell changed, success or not.
inline constexpr std::int32_t kUseDone = 1;
inline constexpr std::int32_t kUseNothing = 0;
inline constexpr std::int32_t kUserMoved = -1;

// `plan`, when given, receives the move a walking skill planned for the
// user (left untouched when it planned none).
std::int32_t perform_skill(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user,
                           use_context_t& use, const bonus_flags_t* bonus, io_t* io,
                           bool facing_changed, std::unique_ptr<plan_t>* plan = nullptr);

// The resets before a fresh use: both floor-state change counters advance,
// the change mark and map are cleared, and the active player's per-action
// id set is emptied.
void begin_fresh_action(system_t& system);
// The same resets for `user` (its own id set; none when `user` is empty),
// then perform_skill without a bonus.
std::int32_t perform_skill_fresh(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user,
                                 use_context_t& use, io_t* io, bool facing_changed,
                                 std::unique_ptr<plan_t>* plan = nullptr);
// A use of a bare skill record, as the battle driver's requests make it:
// the two context values and the count are passed through.
std::int32_t perform_skill_record(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user,
                                  std::int32_t first_value, std::int32_t second_value,
                                  const info::skillinf_t& skill, std::uint8_t count);

// The part of the resolver's hit record the flick reads.
struct flick_hit_t {
    std::shared_ptr<unit::unit_t> unit;
    bool hit = false;
};
// Whether the player's weapon flick follows a hit on `target`; draws from
// the dungeon record's flick stream (kind-102 rates of the hit units).
bool flick_triggers(const unit::unit_t& target, const use_context_t& use,
                    const std::vector<flick_hit_t>& hits);
// Turns the unit about, uses its weapon, and turns it back; whether the
// resolver did something.
bool run_weapon_flick(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& user);

// The view update of the units a command moved: 1 the player moved, 0 done
// (with the player's scan when `scan`), -1 only computer units moved and
// the caller owes the player a view scan.
std::int32_t update_moved_units_view(act::act_list_t& acts, const moved_map_t& moved, bool scan);
// The same onto the presentation action being resolved.
std::int32_t update_moved_units_view_batched(act::action_t& action, const moved_map_t& moved,
                                             bool scan);

}  // namespace logic
}  // namespace vessik::battle
