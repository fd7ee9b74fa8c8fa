// Whether one unit may act on another by side: the relation types between
// the two units' sides, the treatment of meddling units (units in their
// disguise form or hidden by their AI) through a stack of treatment
// records, and the reach tests. Main thread only; nothing here changes the
// battle.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
namespace unit {
class object_t;
class unit_t;
}  // namespace unit
}  // namespace vessik::battle

namespace vessik::battle::logic {

// How far a unit reaches; a negative reach counts as 0. Without `bounded`
// the room test of in_reach may answer first.
struct reach_t {
    std::int32_t reach = 0;
    std::uint8_t bounded = 0;
};

struct IS_MEDDLING_UNIT {
    // What a meddling target is open to while a record is current.
    enum TREATMENT : std::int32_t {
        kNever = 0,     // never targetable
        kSnapshot = 1,  // only while it stands on one of the record's cells
        kAsObject = 2,  // by the relation test with the flag taken as set
        kNormal = 3,    // by the ordinary relation test
    };
};

struct treatment_record_t {
    IS_MEDDLING_UNIT::TREATMENT treatment = IS_MEDDLING_UNIT::kNever;
    std::deque<stratum::grid_no> cells;
};

// A unit is on the player's side when its low flag byte is set, on the
// enemies' when its second byte is; neutral units are on neither.
bool same_side(const unit::unit_t& a, const unit::unit_t& b);
bool opposed_sides(const unit::unit_t& a, const unit::unit_t& b);
// Bit 1 of btUnit byte 70 of the unit's record.
bool object_flag(const unit::unit_t& unit);
// The unit's form flag (written with its record by a form change) is set,
// or its AI keeps it hidden.
bool is_meddling(const unit::unit_t& unit);

// Relation types 0 to 8 between user and target (any other type: false);
// `flag` is the target's object flag, or set by treatment 2.
bool relation_allows(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type,
                     bool flag);
// relation_allows for an ordinary target; for a meddling one under the
// current treatment record.
bool can_target(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type);

// The newest live record, holding treatment 3, or a new one pushed. Held by
// a unit turn, a skill use or a computer unit's turn while it runs.
std::shared_ptr<treatment_record_t> enter_normal_treatment();
// A new treatment-1 record with a copy of `cells`, pushed.
std::shared_ptr<treatment_record_t> register_deque_snapshot(
    const std::deque<stratum::grid_no>& cells);
// The newest live record, or a default record of treatment 0 without cells.
// The stack never keeps a record alive: it lives while its holders do.
const treatment_record_t& current_treatment();
// Drops every record of the stack (tests).
void reset_treatments_for_testing();

// Appends the grid number of each cell of the unit's area, row by row (-1
// outside the grid), when `all` is set or the unit is meddling.
void collect_meddling_cells(const unit::unit_t& unit, bool all, std::deque<stratum::grid_no>& out);

// Reach tests against the user's area grown by max(reach, 0) on every side.
bool object_in_reach(const unit::unit_t& user, const unit::object_t& object, std::int32_t reach);
// With `follow` a held unit is tested at its holder's area.
bool unit_in_reach(const unit::unit_t& user, const unit::unit_t& other, std::int32_t reach,
                   bool follow);
// An unbounded reach also holds for a unit whose top-left cell lies in
// `room` (not -1).
bool in_reach(const unit::unit_t& user, const unit::unit_t& other, std::int32_t room,
              const reach_t& reach);

// Some unit of the battle has a passive of kind 131 (with `companion`, and
// is a companion).
bool darkness_kept(const system_t& system, bool companion);

}  // namespace vessik::battle::logic
