// Cells of a range entry by facing and variant, and the all-facing union.
#include "battle/ai/range_cells.h"

#include "battle/ai/range_table.h"

namespace vessik::battle::logic {
namespace {

// A nonzero variant, negative ones included, selects slot 1, so the result is a valid index into
// the two plain lists.
std::size_t variant_index(std::int32_t variant) {
    return variant != 0 ? 1 : 0;
}

// Works on a const entry yet may fill its mutable line_offsets, and hands back a mutable shape
// because facing_list stores derived facings in it.
rangeinf_t::offsets_t* shape_of(const rangeinf_t& entry, std::int32_t variant) {
    if (!entry.offsets) return nullptr;
    if (variant_index(variant) == 0) return entry.offsets.get();
    if (!entry.line_offsets) entry.line_offsets = line_variant_of(*entry.offsets);
    return entry.line_offsets.get();
}

}  // namespace

void range_cells(const rangeinf_t* entry, cell_list_t& out, std::int32_t variant,
                 std::int32_t direction) {
    if (entry == nullptr || direction < 0 || direction > 7) return;
    rangeinf_t::offsets_t* shape = shape_of(*entry, variant);
    if (shape == nullptr) return;
    // The plain slots of a directional shape cache unions over the facings, so a single facing has
    // to come from facing_list.
    const cell_list_t& cells =
        shape->directional
            ? facing_list(*shape, direction, entry->volume, (entry->option & kRangeMirrored) != 0)
            : shape->plain[variant_index(variant)];
    // Keeps the kEmptyListCell marker from reaching callers as a real offset.
    if (!is_empty_list(cells)) out.insert(out.end(), cells.begin(), cells.end());
}

cell_list_t range_cells_sorted(const rangeinf_t* entry, std::int32_t variant,
                               std::int32_t direction) {
    cell_list_t cells;
    range_cells(entry, cells, variant, direction);
    sort_unique_row_major(cells);
    return cells;
}

cell_list_t range_cells_all_directions(const rangeinf_t* entry, std::int32_t variant) {
    if (entry == nullptr || !entry->offsets) return {};
    cell_list_t& cache = entry->offsets->plain[variant_index(variant)];
    // An empty slot means not computed yet. An empty union is stored as the marker, so later calls
    // skip the eight lookups.
    if (cache.empty()) {
        // Gathered apart: a plain shape's facings read this very list.
        cell_list_t all;
        for (std::int32_t direction = 0; direction < 8; ++direction)
            range_cells(entry, all, variant, direction);
        if (all.empty())
            all.push_back(kEmptyListCell);
        else
            sort_unique_row_major(all);
        cache = std::move(all);
    }
    if (is_empty_list(cache)) return {};
    // A plain shape's cache holds the cells as loaded, in the file's order.
    cell_list_t cells = cache;
    sort_unique_row_major(cells);
    return cells;
}

cell_list_t range_cells_of_id(std::int32_t range_id, std::int32_t variant, std::int32_t direction) {
    // With no bonus passives the bonus ladder is skipped, but the companion ladder can still move
    // to a higher id.
    return range_cells_sorted(range_offsets({range_id, {}, 0}, 1), variant, direction);
}

}  // namespace vessik::battle::logic
