// The skill resolver's bookkeeping of fallen units: the defeat kind of a
// unit that fell, its removal from the battle's unit map, and its
// kind-specific defeat step inside the presentation action, taken at most
// once per unit and action.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "battle/acts/act_action.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// Fall values of a defeat record: 0 the unit did not fall; this one it fell
// without a cause; any other value it fell from a cause.
inline constexpr std::uint32_t kNoFall = 0;
inline constexpr std::uint32_t kFallWithoutCause = 0x80000000u;

// Defeat kinds handed to the defeat steps: ordinary; the caller's kind-2
// value was set; a forced or special fall; a fall without a cause.
inline constexpr std::int32_t kOrdinaryDefeat = 0;
inline constexpr std::int32_t kCallerDefeat = 2;
inline constexpr std::int32_t kForcedDefeat = 5;
inline constexpr std::int32_t kCauselessDefeat = 6;

// The skill whose every fall counts as forced.
inline constexpr std::int32_t kForcingSkill = 0x1000002B;

// The resolver's result of damage for one target.
struct defeat_record_t {
    std::uint32_t unit_id = 0;
    std::uint32_t fall = kNoFall;
    std::int32_t kind = kOrdinaryDefeat;  // written when the unit falls
};

// What one removal run shares; the resolver owns it for one resolution
// and reads the lists after its removals.
struct defeat_context_t {
    explicit defeat_context_t(system_t& system) : system(&system) {}

    // In removal order; a unit removed twice is listed twice.
    std::vector<std::shared_ptr<unit::unit_t>> removed;
    std::set<std::uint32_t> boss_ids;
    bool companion_fell = false;
    // Its unit map loses each fallen unit.
    system_t* system;
    // The units whose kind-specific step ran, per presentation action.
    std::map<const act::action_t*, std::set<std::uint32_t>> handled;
    // Where a companion's level presentation moves in an enemy's defeat
    // step; null for its own place.
    const stratum::point_t* level_cell = nullptr;
};

// Removes `fallen` when d's fall value is not 0, choosing its defeat kind
// (stored in d): 6 for a fall without a cause; else 5 when `forced`, when
// the attacker's btUnit record has bit 6 of byte 69, or for the forcing
// skill; else 2 when `kind2` is non-zero; else 0. Whether the unit fell.
bool settle_defeat(defeat_context_t& context, const info::skillinf_t& skill, act::action_t& action,
                   defeat_record_t& d, const std::shared_ptr<unit::unit_t>& fallen,
                   unit::unit_t* attacker, bool forced, std::int32_t kind2);

// The same for the unit of `system`'s map that d names, without the
// kind-2 rule. Nothing for a null record, a unit no longer in the map or a
// fall value of 0.
void settle_defeat_by_id(defeat_context_t& context, const info::skillinf_t& skill,
                         const system_t& system, act::action_t& action, unit::unit_t* attacker,
                         bool forced, defeat_record_t* d);

// Lists the unit (and a boss's id, or a fallen companion), releases its
// holds inside the action and erases it from the unit map; then, the first
// time for this unit and action, its kind-specific step: the player's
// defeat record, a companion's leaving record (lifting the darkness it
// kept), or an enemy's defeat settled inside the action.
void remove_defeated_unit(defeat_context_t& context, act::action_t& action, unit::unit_t* attacker,
                          const std::shared_ptr<unit::unit_t>& fallen, std::int32_t kind);

}  // namespace vessik::battle::logic
