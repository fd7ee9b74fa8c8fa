// The battle's floor markers: cells marked on the floor by one of the
// layout's cell overlays while a holder keeps the marker. A live marker of
// the same code and cells is handed out again instead of a new one, so a
// preview asked for every frame draws one set of overlays. The cache keeps
// weak references only; a marker dies with its last holder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::stratum {
class implement_t;
}

namespace vessik::battle::stratum_markers {

// Marker codes: the cells a use covers, and the cells it aims at (the
// player's own cell too).
inline constexpr std::int32_t kAreaCode = -32768;
inline constexpr std::int32_t kTargetCode = -256;
// The code of the cells covered by units a use would hit.
inline constexpr std::int32_t kUnitCode = 1;

struct marker_t {
    const stratum::implement_t* layout = nullptr;
    std::int32_t code = 0;
    std::vector<stratum::point_t> cells;
    // The overlay that draws the cells.
    std::shared_ptr<const void> overlay;
};

// The marker of `cells` with `code` on `layout`: the area code as pulsing
// squares, the target and unit codes as outlines in their colours. Empty
// for no cells.
std::shared_ptr<const marker_t> marker(stratum::implement_t& layout,
                                       const std::vector<stratum::point_t>& cells,
                                       std::int32_t code);
// The marker of the cells covered by units.
std::shared_ptr<const marker_t> unit_marker(stratum::implement_t& layout,
                                            const std::vector<stratum::point_t>& cells);
// The drawing's base marker: the edges of the walkable cells.
std::shared_ptr<const void> base_marker(stratum::implement_t& layout);

// The live markers the cache holds (tests and benchmarks).
std::size_t live_count();

}  // namespace vessik::battle::stratum_markers
