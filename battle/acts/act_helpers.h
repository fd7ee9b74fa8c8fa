// Small routines the act layer and the emitting battle logic share: the
// node makers of the act builder, the defeat log text, math and direction
// helpers, floor cell and unit queries, skill record queries and record
// makers.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_unit.h"
#include "core/basic_string.h"
#include "core/driver.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"
#include "interface/act_records.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::act {

// --- Nodes ---

// A stopper that ends once `node` is gone.
std::shared_ptr<driver::stopper_t> make_stopper(const driver::node_ptr& node);
// A stopper with nothing to watch: it ends at its first drive.
std::shared_ptr<driver::stopper_t> make_empty_stopper();
// An expiry signal: commands watch it weakly; the last holder lets it go.
std::shared_ptr<int> make_token();

// --- Timing and texts ---

// Seconds the user takes to move from `cell` to `home`: the distance of
// their centres in cells / 5.0 * 0.5; 0.0 when it is not positive.
double user_move_time(const action_t& action);

// The log line of a fallen unit of `action`: text 141 for a unit whose
// record has byte 0x46 bit 0x02; text 244 naming the defeating unit when
// `fate2` is 2 (the entry's defeater view in the user's own entry, else
// the action's user); text 106 when `fate2` is 3 or more; else text 107.
basic_string_t<char> defeat_text(const fallen_t& entry, const action_t& action);

// --- Math ---

// c when c equals d; else c + (d - c) * t with t = (x - a) / (b - a), t = 1
// when a equals b.
float linear_remap(float x, float a, float b, float c, float d);
// hi when v > hi, lo when lo > v, else v.
float clamp_float(float v, float lo, float hi);
float vector_length(float x, float y);
// (atan2(y, x), length).
std::pair<float, float> to_polar(float x, float y);
// The direction 0 to 7 (clockwise from north, y pointing south) of a
// vector; -1 for the zero vector and for a NaN component.
std::int32_t dir8_from_vector(float x, float y);
std::int32_t dir8_from_offset(std::int32_t x, std::int32_t y);

// --- Floor cells ---

// A cell record of the battle's floor grid: its kind (1 = wall) and what
// stands there (positive = taken). The battle's own grid of these is not
// built yet; its holder fills one of these views.
struct floor_cell_t {
    std::int32_t kind = 1;
    std::int32_t value = 0;
};
struct floor_cells_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<floor_cell_t> cells;  // x + y * width
    floor_cell_t outside;             // the record of every cell off the floor
    const floor_cell_t& at(stratum::point_t pos) const;
};
bool cell_is_wall(const floor_cells_t& floor, stratum::point_t pos);
// Not a wall and nothing stands there.
bool cell_is_free(const floor_cells_t& floor, stratum::point_t pos);
// Ends exclusive: touching rectangles do not overlap.
bool rect_overlaps(const rect_t& a, const rect_t& b);

// --- Battle units ---

// HP of at least 1.0.
bool unit_alive(const unit::unit_t& unit);
// Held by another unit, or concealed.
bool unit_out_of_sight(const unit::unit_t& unit);
bool unit_not_concealed(const unit::unit_t& unit);

// --- Skill records ---

// Flag bit 39 or bit 6.
bool skill_bit_39_or_6(const info::skillinf_t& skill);
// Bit 36 + 2 * bit 37 of the flag word.
std::int32_t skill_two_bit_code(const info::skillinf_t& skill);
// The range id, with 0x220000F6, 0x220000F7 and 0x220000FD read as
// 0x220000F0.
std::uint32_t skill_range_id(const info::skillinf_t& skill);

// Sets bit 0 and bits 1 and 2 to `b1` and `b2`, keeping the other bits.
std::uint8_t set_three_flags(std::uint8_t byte, bool b1, bool b2);

// --- Records ---

hp_ex make_hp_ex(double hp_before, double hp_after, double reference, double total,
                 std::int32_t tag);
// The first five members only; `tag` stays 0.
hp_ex make_hp_ex(double hp_before, double hp_after, double reference, double total);
// Every group absent.
std::unique_ptr<extra_results_t> make_extra_results();
// The warp record of an action that has a warp destination: `value`, the
// destination's id word, the destination, no executor and 1; empty
// without a destination.
std::shared_ptr<Interface::warp_t> make_action_warp(
    std::int32_t value, const std::shared_ptr<Interface::warp_description_t>& destination);

}  // namespace vessik::battle::act
