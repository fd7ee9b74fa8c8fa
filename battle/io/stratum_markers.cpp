// The battle's floor markers (see the header).
#include "battle/io/stratum_markers.h"

#include "dungeon/grid_boxes.h"
#include "dungeon/grid_lines.h"
#include "dungeon/layout.h"
#include "dungeon/overlay_cache.h"

namespace vessik::battle::stratum_markers {
namespace {

// Outline colours (ARGB) of the target cells and of the units' cells.
constexpr std::uint32_t kTargetColour = 0xFFFF3030;
constexpr std::uint32_t kUnitColour = 0xFFFFC040;

// One list serves all layouts, which is why each marker also records its layout. It is created on
// the first call.
std::vector<std::weak_ptr<marker_t>>& cache() {
    static std::vector<std::weak_ptr<marker_t>> markers;
    return markers;
}

// Codes other than the two named here get the unit colour; kUnitCode has no case of its own.
std::shared_ptr<const void> make_overlay(stratum::implement_t& layout,
                                         std::vector<stratum::point_t> cells, std::int32_t code) {
    switch (code) {
        case kAreaCode:
            return layout.get_raw_grid_box(cells);
        case kTargetCode:
            return layout.get_raw_grid_pts(cells, kTargetColour);
        default:
            return layout.get_raw_grid_pts(cells, kUnitColour);
    }
}

}  // namespace

std::shared_ptr<const marker_t> marker(stratum::implement_t& layout,
                                       const std::vector<stratum::point_t>& cells,
                                       std::int32_t code) {
    // Returning early keeps empty markers out of the cache.
    if (cells.empty()) return nullptr;
    return stratum::find_or_make(
        cache(),
        [&](const marker_t& live) {
            // Cells are compared in order, so the same cells listed differently make a second
            // marker. Callers should pass them sorted. The layout is compared by address.
            return live.layout == &layout && live.code == code && live.cells == cells;
        },
        [&] {
            // The marker keeps its own copy of the cells, but only a plain pointer to the layout.
            return std::make_shared<marker_t>(
                marker_t{&layout, code, cells, make_overlay(layout, cells, code)});
        });
}

std::shared_ptr<const marker_t> unit_marker(stratum::implement_t& layout,
                                            const std::vector<stratum::point_t>& cells) {
    return marker(layout, cells, kUnitCode);
}

// Taken straight from the layout, without passing through this cache.
std::shared_ptr<const void> base_marker(stratum::implement_t& layout) {
    return layout.get_grid_line();
}

std::size_t live_count() {
    auto& markers = cache();
    // Expired entries are removed before counting, so this call also shrinks the cache.
    std::erase_if(markers, [](const std::weak_ptr<marker_t>& entry) { return entry.expired(); });
    return markers.size();
}

}  // namespace vessik::battle::stratum_markers
