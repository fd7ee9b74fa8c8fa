// Picks over ranges of units and target entries that the skill actions
// share: the units flagged for the party's DP first, the first unit that is
// not a bit-2 party member, the first unit standing on a rectangle, and the
// entry that hits the most cells. Each takes a range and answers an
// iterator into it; none draws or changes a unit.
#pragma once

#include <cstdint>
#include <iterator>
#include <utility>

#include "battle/acts/act_helpers.h"
#include "battle/logic/logic_cells.h"
#include "battle/units/registry_visits.h"
#include "battle/units/unit_object.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

// Bit 2 of a unit's player side flags.
inline constexpr std::uint32_t kSideBit2 = 0x04;

// Moves the flagged units (is_flagged_unit; an empty entry is not flagged)
// before the others by swapping from both ends: the first unflagged entry
// from the front trades places with the last flagged one from the back.
// Neither part keeps its order. Answers the first unflagged entry.
template <typename It>
It partition_flagged_first(It first, It last) {
    const auto flagged = [](const auto& unit) { return unit && is_flagged_unit(*unit); };
    for (;;) {
        while (first != last && flagged(*first)) ++first;
        if (first == last) return first;
        do {
            --last;
            if (first == last) return first;
        } while (!flagged(*last));
        std::iter_swap(first, last);
        ++first;
    }
}

// The first entry whose unit has bit 2 of its player side flags clear;
// empty entries are passed over. `last` when there is none.
template <typename It>
It first_without_side_bit2(It first, It last) {
    for (; first != last; ++first)
        if (*first && ((*first)->flags() & kSideBit2) == 0) return first;
    return last;
}

// The first unit whose area overlaps `rect` (ends exclusive: rectangles
// that only touch do not overlap); empty entries are passed over. `last`
// when there is none.
template <typename It>
It find_unit_overlapping(It first, It last, const stratum::rect_t& rect) {
    for (; first != last; ++first)
        if (*first && act::rect_overlaps(area_rect(**first), rect)) return first;
    return last;
}

// The first entry with the most cells (the earlier one wins a tie); `last`
// for an empty range.
template <typename It>
It max_by_cell_count(It first, It last) {
    It best = first;
    for (; first != last; ++first)
        if (first->cells.size() > best->cells.size()) best = first;
    return best;
}

}  // namespace vessik::battle::logic
