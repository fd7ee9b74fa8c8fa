// The round upkeep of the valets and enemies, before they may act again in
// a round: their visibility is rechecked, their conditions advance and
// show, their HP changes are collected (valets also regenerate), and the
// change is settled with the death follow-ups. An enemy with the nap
// passive may fall asleep or sleep on instead. Also the settling of a
// collected HP change and the natural regeneration the player shares.
#pragma once

#include <cstdint>

#include "battle/acts/act_order.h"
#include "battle/logic/hp_change.h"

namespace vessik::battle::unit {
class unit_t;
class valet_unit_t;
class enemy_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// The nap condition and the passive kinds the upkeep reads.
inline constexpr std::int32_t kNapCondition = 0x24000019;
// The nap lasts until a wake removes it.
inline constexpr std::int32_t kNapDuration = 0x7FFFFFFF;
inline constexpr std::int32_t kNapPassive = 84;
inline constexpr std::int32_t kNoRegenerationPassive = 24;
inline constexpr std::int32_t kRegenerationPassive = 92;
// Bit 0x10 of the floor's attribute flags: a natural loss is at most 1.
inline constexpr std::uint32_t kCappedLossFloor = 0x10;
// The damage cause of a natural loss.
inline constexpr std::int32_t kNaturalLossCause = 4;

// `stage` 1 (ordinary groups) or 2 (extra-action groups); without
// `announce` only the HP changes are collected and settled. `partner` is
// the unit the orders are paired with, or null. Nothing at all with
// `announce` once the battle's result is recorded.
void valet_round_upkeep(unit::valet_unit_t& valet, act::act_list_t& acts,
                        const unit::unit_t* partner, std::int32_t stage, bool announce);
// Always appends the `on_enemy_t` that starts the enemy's upkeep; the rest
// stops once the battle's result is recorded, or while the enemy naps.
void enemy_round_upkeep(unit::enemy_unit_t& enemy, act::act_list_t& acts,
                        const unit::unit_t* partner, std::int32_t stage);

// True while the enemy keeps napping: a napping enemy wakes when the
// player or a companion stands next to it; one awake falls asleep by the
// chance of its kind-84 passives when it stands in a room out of everyone's
// reach, clear of floor objects and room exits, and free of conditions
// that forbid the nap.
bool enemy_nap(unit::enemy_unit_t& enemy, act::act_list_t& acts, const unit::unit_t* partner);
// Removes the nap condition; true when it was there (the change is shown).
bool wake_enemy(unit::enemy_unit_t& enemy, act::act_list_t& acts, const unit::unit_t* partner);

// Apply a non-empty record; a party unit that dies of it lets go of what
// it held and leaves the field, an enemy also runs its defeat with the
// record's first damage cause.
void settle_hp_change(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* partner,
                      hp_change_t& record);
void settle_enemy_hp_change(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* partner,
                            hp_change_t& record);

// Adds the natural regeneration of one upkeep to the unit's drain
// accumulator: trunc(max(0, scale x (base - slope x level)) x `max_hp` x
// (1 + the positive kind-92 factors)), saturated (btConfig 111, 112, 113);
// an accumulator of the opposite sign is reset first.
void accrue_regeneration(unit::unit_t& unit, double max_hp);

// Takes the whole HP out of the unit's drain accumulator into `record`: a
// loss below -1 on a floor that caps natural losses counts as -1; a loss
// names the natural cause when the record has none yet. `with_amounts`
// also lists a loss among the record's amounts. Whether anything was taken.
bool take_natural_change(unit::unit_t& unit, hp_change_t& record, bool with_amounts);

}  // namespace vessik::battle::logic
