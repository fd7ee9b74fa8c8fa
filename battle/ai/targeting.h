// Whether a unit can hit another with a range: the line-of-fire test over
// a range's floor cells, the hit tests of ranges and basic attacks, and the
// searches for the first unit a user can hit. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "battle/ai/range_shape.h"
#include "battle/ai/target_relations.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

// Whether a cell of `target` is among `cells` (in any order) and, with
// `line`, the straight or diagonal line between a user or target standing
// in a corridor and the other is clear; inside rooms nothing blocks.
bool in_line_of_fire(const unit::unit_t& user, const stratum::rect_t& target, bool line,
                     const cell_list_t& cells);

bool can_hit_with_cells(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type,
                        bool line, const cell_list_t& cells);
// The entry's cells for the variant and the user's facing, placed at the
// user's area with the held unit's cell.
bool can_hit_with_range(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type,
                        bool line, std::int32_t variant, const rangeinf_t* entry);
// The basic attack: relation type in bits 4-5 and the line flag in bit 6 of
// the skill's targeting byte (btSkill byte 84).
bool can_hit_with_basic_attack_towards(const unit::unit_t& user, const unit::unit_t& target,
                                       const info::skillinf_t& skill, std::int32_t direction);
bool can_hit_with_basic_attack(const unit::unit_t& user, const unit::unit_t& target);
bool can_be_hit_with_basic_attack(const unit::unit_t& target, const unit::unit_t& user,
                                  const info::skillinf_t& skill);

// The first unit of the battle's unit map (ascending id) that the user can
// target by `type`, that stands in the line of fire over `cells`, and, with
// a bounded reach, is in reach; empty when none.
std::shared_ptr<unit::unit_t> first_target(const unit::unit_t& user, std::int32_t type, bool line,
                                           const cell_list_t& cells,
                                           const std::optional<reach_t>& reach, bool follow);
std::shared_ptr<unit::unit_t> first_basic_attack_enemy(const unit::unit_t& user);
std::shared_ptr<unit::unit_t> first_basic_attack_target(const unit::unit_t& user,
                                                        const reach_t& reach);
std::shared_ptr<unit::unit_t> first_basic_attack_target_towards(const unit::unit_t& user,
                                                                std::int32_t type,
                                                                std::int32_t direction,
                                                                const reach_t& reach);
// The cursor's pick: the first unit whose area (for hold mode 1 and a held
// unit, its hold's area) holds `cell`, targetable by type 2 in the line of
// fire over `cells`, within a bounded reach.
std::shared_ptr<unit::unit_t> pick_unit_at_cell(const unit::unit_t& user, stratum::point_t cell,
                                                const cell_list_t& cells,
                                                const std::optional<reach_t>& reach,
                                                std::int32_t hold_mode);
std::shared_ptr<unit::unit_t> pick_unit_at_cell_for_range(const unit::unit_t& user,
                                                          stratum::point_t cell,
                                                          const rangeinf_t* entry, bool line,
                                                          const std::optional<reach_t>& reach,
                                                          std::int32_t hold_mode);

}  // namespace vessik::battle::logic
