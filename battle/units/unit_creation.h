// Making the computer-driven units that enter a floor after the party:
// enemies, the units standing on stops, units a script adds and units the
// skills summon. The record may turn into another kind for a mutant; the
// level, flags and seed come from the floor, the difficulty and the cell.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/system/seeding.h"
#include "battle/units/enemy_unit.h"
#include "core/driver.h"
#include "data/records/unit_record.h"

namespace vessik::battle {

class system_t;

// "No level": the current floor's level is meant.
inline constexpr std::int32_t kNoLevel = static_cast<std::int32_t>(0x80000000u);

struct unit_request_t {
    // 1 adds the difficulty's level offset for the floor; others do not.
    std::int32_t level_mode = 1;
    std::int32_t level = kNoLevel;
    bool boss = false;
    bool mutant = false;
    // No screen actor and no set-up commands.
    bool no_actor = false;
    // When it holds an object, the actor is made hidden and stays hidden
    // while the object lives.
    std::shared_ptr<const void> visibility_source;
    // The first value of the hide command's second option pair.
    std::uint8_t hide_option = 0;
};

struct creation_result_t {
    std::shared_ptr<unit::enemy_unit_t> unit;
    // The last node of the unit's set-up commands; null without an actor.
    driver::node_ptr chain;
};

// The seed words of a unit made at (x, y): the battle seed's words rotated
// left by (x ^ y), x, y and (x + y), each taken mod 32.
seed_t unit_seed_words(const seed_t& seed, std::int32_t x, std::int32_t y);

// The difficulty's level offset at a floor level: the first of six
// {threshold, offset} pairs whose threshold is at least the level, a zero
// threshold ending the table; 0 when none.
std::int32_t level_offset(const info::difficultyinf_t& difficulty, std::int32_t level, bool boss);

// Makes the unit, registers it and gives it its actor. Both null when the
// unit could not be made; the serial has advanced even then.
creation_result_t create_unit(system_t& system, const info::unitinf_t& record, unit::cell_t cell,
                              std::int32_t facing, const unit_request_t& request);

// BTL_GetDeadTime: the longest "DEAD" motion among the bosses made on the
// current battle, 0.0 without a battle or before the first boss.
double BTL_GetDeadTime();

}  // namespace vessik::battle
