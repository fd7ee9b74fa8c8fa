// Where one use of a skill takes effect and whom it hits: the area (the
// floor cells the use covers, from the skill's area range, its special ids
// and its shape options) and the target entries, each an impact rectangle
// with the cells it hits and the units standing there. The skill
// resolution applies effects entry by entry; the battle I/O previews an
// area with it and the computer units weigh uses with it. Nothing here
// changes the battle or emits orders. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/ai/range_query.h"
#include "battle/ai/range_shape.h"
#include "battle/system/seeding.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

struct range_generator_t;

// The special range ids of the area and the target.
inline constexpr std::int32_t kRangeAllFloor = 0x220000F0;
inline constexpr std::int32_t kRangeUnitsHit = 0x220000F1;
inline constexpr std::int32_t kRangeNearestImpact = 0x220000F2;
inline constexpr std::int32_t kRangeFloorButUser = 0x220000F5;
inline constexpr std::int32_t kRangeRandomCell = 0x220000F6;
inline constexpr std::int32_t kRangeRandomUnitCell = 0x220000F7;
inline constexpr std::int32_t kRangeRegisteredUnits = 0x220000F8;
inline constexpr std::int32_t kRangeAroundUnits = 0x220000F9;
inline constexpr std::int32_t kRangeUnitsAndPlayer = 0x220000FA;
inline constexpr std::int32_t kRangeRecordedCells = 0x220000FB;
inline constexpr std::int32_t kRangeLivingUnits = 0x220000FC;
inline constexpr std::int32_t kRangeObjectGroup = 0x220000FD;
// An area range id that stands for the user's basic attack.
inline constexpr std::int32_t kRangeBasicAttack = 0x22FFFFFF;

using unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;

struct target_entry_t {
    stratum::rect_t rect;  // the impact rectangle
    cell_list_t cells;     // the cells the entry hits
    unit_list_t units;     // the units it hits, in the order found
};

struct targets_t {
    std::vector<target_entry_t> entries;
    cell_list_t cells;  // the area of the use
    bool projectile = false;
    bool dash = false;
    // The area does not depend on the facing.
    bool fixed_shape = false;
};

// The targets of one use. `query` with id 0 takes the skill's area range.
// `generator` draws the cell of the random target ranges: state 0 means
// none (a stuck all-zero state that always draws index 0); a copy is
// advanced, never the caller's engine. The tie-break of the impact cell
// advances the global 128-bit engine.
targets_t compute_targets(const info::skillinf_t& skill, const range_query_t& query, bool line_flag,
                          unit::unit_t& user, std::int32_t facing, bool keep_miss,
                          bool any_relation, bool filter_cells, std::int32_t target_range,
                          engine64_t generator);
// The preview of a skill's area before it is chosen: the random target
// ranges and the object group show the whole area as one entry.
targets_t compute_targets_for(const info::skillinf_t& skill, unit::unit_t& user,
                              std::int32_t facing);
// The computer units' weighing of a use with a chosen target range and
// generator.
targets_t compute_targets_with(const info::skillinf_t& skill, const range_generator_t& target,
                               unit::unit_t& user, std::int32_t facing, bool keep_miss,
                               bool any_relation);

// The living units, in id order, that the user may target by the skill's
// relation (3 when `widen` or `any_relation` widens a non-zero one) and
// that stand in the line of fire over `cells`. With `any_relation` and the
// skill's relation 2 the user itself is left out.
unit_list_t collect_target_units(const unit::unit_t& user, bool any_relation,
                                 const info::skillinf_t& skill, bool line_flag,
                                 const cell_list_t& cells, bool widen);

}  // namespace vessik::battle::logic
