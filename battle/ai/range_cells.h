// The cells of a range entry: for one facing and variant (0 the full shape,
// 1 the line variant), and the union over all facings. Offsets are relative
// to the top-left cell of the user's area.
#pragma once

#include <cstdint>

#include "battle/ai/range_shape.h"

namespace vessik::battle::logic {

// Appends the entry's cells for the variant and facing (0 to 7) in stored
// order. A null entry or a facing outside 0 to 7 appends nothing; a plain
// shape ignores the facing.
void range_cells(const rangeinf_t* entry, cell_list_t& out, std::int32_t variant,
                 std::int32_t direction);
// range_cells sorted row-major without duplicates.
cell_list_t range_cells_sorted(const rangeinf_t* entry, std::int32_t variant,
                               std::int32_t direction);
// The union over the eight facings, row-major without duplicates; cached in
// the shape. For a plain shape the union of variant 1 is the whole loaded
// shape. Empty for a null entry.
cell_list_t range_cells_all_directions(const rangeinf_t* entry, std::int32_t variant);
// range_cells_sorted of the entry found for `range_id` at volume 1 without a
// bonus.
cell_list_t range_cells_of_id(std::int32_t range_id, std::int32_t variant, std::int32_t direction);

}  // namespace vessik::battle::logic
