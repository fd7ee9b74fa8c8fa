// The range shapes of the "btRange" table: per range id and unit size
// ("volume") a set of cell offsets from the top-left cell of the user's
// area, plain or given for the north and north-east facings, with the
// caches that derive the other facings, the line variant and the union of
// every facing on first use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::battle::logic {

using cell_list_t = std::vector<stratum::point_t>;

// Stands for a list that was computed and found empty; it lies off every
// floor. A list holding exactly this cell reads as empty.
inline constexpr stratum::point_t kEmptyListCell{-32768, -32768};
bool is_empty_list(const cell_list_t& cells);

// Option bits of a range entry.
inline constexpr std::uint32_t kRangeDropOwnCells = 0x1;  // in a reference object
inline constexpr std::uint32_t kRangeWideRelation = 0x2;
inline constexpr std::uint32_t kRangeConnected = 0x100;
inline constexpr std::uint32_t kRangeFloorAware = 0x200;
inline constexpr std::uint32_t kRangeSameRoom = 0x400;
inline constexpr std::uint32_t kRangeSpread = 0x800;
inline constexpr std::uint32_t kRangeBonusLadder = 0x1000;
inline constexpr std::uint32_t kRangeDash = 0x4000;
inline constexpr std::uint32_t kRangeNearWalls = 0x8000;
inline constexpr std::uint32_t kRangeCompanionLadder = 0x10000;
inline constexpr std::uint32_t kRangeMirrored = 0x20000;

struct rangeinf_t {
    // One shape; entries made from references may share it. Its caches
    // only ever go from empty to filled.
    struct offsets_t {
        offsets_t() = default;
        // A deep copy of every list.
        offsets_t(const offsets_t& other);
        offsets_t& operator=(const offsets_t&) = delete;

        // Null for a plain shape. Otherwise one list per facing: 0 (north)
        // and 1 (north-east) as loaded, 2 to 7 derived on first use.
        std::unique_ptr<std::array<cell_list_t, 8>> directional;
        // Variant 0 and variant 1. A plain shape holds its cells in both (as
        // loaded); a directional shape caches the union of each variant's
        // eight facings here.
        std::array<cell_list_t, 2> plain;
    };

    std::uint32_t id = 0;
    std::uint32_t volume = 0;
    std::uint32_t option = 0;
    std::shared_ptr<offsets_t> offsets;
    // The line variant of `offsets`, made on first need.
    mutable std::shared_ptr<offsets_t> line_offsets;
};

// The list of facing `direction` (0 to 7) of a directional shape of
// `volume`, derived from list 0 (even facings) or 1 (odd facings) and
// stored on first use: odd facings mirrored with `mirrored`, every other
// facing turned clockwise about the user's area.
const cell_list_t& facing_list(rangeinf_t::offsets_t& shape, std::int32_t direction,
                               std::uint32_t volume, bool mirrored);

// A copy of `shape` without the cells the user stands on: with bit 0 of
// `flags` set, every list loses (0, 0) for `size` 1, and each (x, y) with
// both in [0, size) for a larger size; without it a plain copy.
std::shared_ptr<rangeinf_t::offsets_t> copy_without_footprint(const rangeinf_t::offsets_t& shape,
                                                              std::uint32_t flags,
                                                              std::int32_t size);

// The line variant of `shape`: a copy whose facing lists and second plain
// list keep only the cells on the eight lines through the user (x = 0,
// y = 0 or |x| = |y|); a second plain list left empty holds kEmptyListCell.
std::shared_ptr<rangeinf_t::offsets_t> line_variant_of(const rangeinf_t::offsets_t& shape);

// Row-major order: by y, then x.
bool row_major_less(const stratum::point_t& a, const stratum::point_t& b);
// Sorts row-major and drops duplicates.
void sort_unique_row_major(cell_list_t& cells);

}  // namespace vessik::battle::logic
