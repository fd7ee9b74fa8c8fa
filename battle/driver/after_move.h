// The floor objects the driver handles after each turn: the cells to look at
// (those a multi-step plan passed over and the one the player stopped on),
// and the objects collected there, handled one per step, highest record
// kind first and, within one kind, farthest from the player first.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::battle {

namespace unit {
class lower_t;
}

// The phases of the after-move machine: collect, handle one object per
// step, the end-of-move upkeep, the save, done.
inline constexpr std::int32_t kAfterMoveCollect = 0;
inline constexpr std::int32_t kAfterMoveHandle = 1;
inline constexpr std::int32_t kAfterMoveUpkeep = 2;
inline constexpr std::int32_t kAfterMoveSave = 3;
inline constexpr std::int32_t kAfterMoveDone = 4;

// A rectangle of cells to look at; `stopped` when the player stopped there
// (rather than passing over it).
struct scan_entry_t {
    stratum::rect_t rect;
    bool stopped = false;
};

// A collected object.
struct lower_entry_t {
    std::shared_ptr<unit::lower_t> object;
    bool stopped = false;
};

// The objects still to handle.
class lowers_t {
public:
    struct entry_t {
        std::weak_ptr<unit::lower_t> object;
        bool stopped = false;
    };
    // Keeps the live objects weakly, highest record kind first; equal kinds
    // keep their order.
    explicit lowers_t(const std::vector<lower_entry_t>& entries);

    std::deque<entry_t> entries;
};

// Whether a's object lies farther from `reference` than b's. A distance
// that is none (an object without a cell) counts as farther than every
// real one, so that the order stays a strict weak order.
bool lower_farther(const lower_entry_t& a, const lower_entry_t& b,
                   stratum::float_point_t reference);
bool lower_kind_greater(const lower_entry_t& a, const lower_entry_t& b);

// The collected objects of the scan entries, farthest from `reference`
// first (ties and objects without a cell keep their order), adjacent
// repeats of one object and flag dropped.
std::vector<lower_entry_t> order_collected(std::vector<lower_entry_t> collected,
                                           stratum::float_point_t reference);

}  // namespace vessik::battle
