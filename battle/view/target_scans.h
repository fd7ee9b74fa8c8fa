// The view scans: which of the battle's objects the player sees and which
// carry a marker. The room scan runs while the player stands sighted in a
// lit room, the radius scan otherwise; consider_target records one object
// that has just moved. Every object passes through scoped_t::record
// (logic_scope.h). The scans append nothing to any order list.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "battle/view/logic_scope.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::unit {
class object_t;
class unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// Floor reveal modes: decide by the object, reveal nothing, reveal enemies.
inline constexpr std::int32_t kRevealByObject = 0;
inline constexpr std::int32_t kRevealNone = 1;
inline constexpr std::int32_t kRevealEnemies = 2;

// Bit 9 of the floor's attribute flags (the expedition record's copy):
// enemies count as seen.
bool floor_reveals_enemies();
// kRevealEnemies on such a floor, else kRevealNone.
std::int32_t floor_reveal_mode();
// Whether the floor rule reveals the object: in kRevealEnemies an enemy
// without a kind-85 passive; in kRevealByObject the same for an object of
// unit-table kind 1 on a floor that reveals enemies; never in kRevealNone.
bool revealed_by_floor(const unit::object_t& object, std::int32_t mode);

// The room scan of room `room` (-1: every object is hidden and none
// marked): every unit but the player's and every floor object is recorded
// visible; present ones are marked when named in `pending`, standing in the
// room or within `radius` of the player, units also when the floor reveals
// them. `pending` is consumed (null afterwards).
void scan_targets_in(scoped_t& record, system_t& system, const unit::unit_t& player,
                     std::int32_t radius, std::unique_ptr<std::set<std::int32_t>>& pending,
                     std::int32_t room);
// The radius scan: an object is seen within `radius` of the player (a held
// unit where its holder stands) or, for units, when the floor reveals it;
// seen and present ones are marked.
void scan_all_targets(scoped_t& record, system_t& system, const unit::unit_t& player,
                      std::int32_t radius);
// One object by the radius scan's rule with reveal `mode`.
void consider_target(scoped_t& record, const unit::unit_t& player, std::int32_t radius,
                     unit::object_t& object, std::int32_t mode);

}  // namespace vessik::battle::logic
