// The blocking-cell caches and the zone result.
#include "battle/units/blocking_cells.h"

#include <algorithm>

#include "battle/system/system.h"

namespace vessik::battle {
namespace {

// Sorting and searching must share this order, or the binary search can miss cells. A negative
// number sorts after the positive ones: -1 compares as 4294967295.
bool unsigned_less(stratum::grid_no a, stratum::grid_no b) {
    return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
}

void sort_cells(std::vector<stratum::grid_no>& cells) {
    std::sort(cells.begin(), cells.end(), unsigned_less);
}

bool blocking_stop(std::int32_t record_id) {
    return record_id == 1015 || record_id == 1016;
}

// Built on first use and then kept in the system, so code that adds, removes or moves a stop must
// empty stop_cells_cache for the change to be seen. An empty list counts as built and is not
// gathered again.
const std::vector<stratum::grid_no>& stop_cells(system_t& system) {
    if (!system.stop_cells_cache) {
        auto& cells = system.stop_cells_cache.emplace();
        for (const auto& [cell, object] : system.lowers)
            if (object && blocking_stop(object->current_record().id()))
                cells.push_back(stratum::grid_index({object->cell().x, object->cell().y}));
        sort_cells(cells);
    }
    return *system.stop_cells_cache;
}

}  // namespace

// Cached in the same way as the stop cells. A unit adds only the top left cell of its area, so one
// covering 2 by 2 cells still gives a single entry.
const std::vector<stratum::grid_no>& object_unit_cells(system_t& system) {
    if (!system.object_cells_cache) {
        auto& cells = system.object_cells_cache.emplace();
        for (const auto& [id, object] : system.units) {
            const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get());
            if (fighter != nullptr && (fighter->current_record().flags70() & 0x02) != 0)
                cells.push_back(stratum::grid_index({fighter->area().x0, fighter->area().y0}));
        }
        sort_cells(cells);
    }
    return *system.object_cells_cache;
}

// The ends are exclusive: {2, 3, 4, 5} tests (2, 3), (3, 3), (2, 4) and (3, 4). An empty rectangle
// gives false.
bool rect_has_stop(system_t& system, const stratum::rect_t& rect) {
    const std::vector<stratum::grid_no>& cells = stop_cells(system);
    const auto holds = [&](stratum::grid_no n) {
        return std::binary_search(cells.begin(), cells.end(), n, unsigned_less);
    };
    if (rect.x1 - rect.x0 == 1 && rect.y1 - rect.y0 == 1)
        return holds(stratum::grid_index({rect.x0, rect.y0}));
    for (std::int32_t y = rect.y0; y < rect.y1; ++y)
        for (std::int32_t x = rect.x0; x < rect.x1; ++x)
            if (holds(stratum::grid_index({x, y}))) return true;
    return false;
}

bool has_stop_cells(system_t& system) {
    return !stop_cells(system).empty();
}

// Later traps replace earlier ones, except that 0x80000001 never replaces 0x80000002. Traps 1, 2,
// 1 (low digits) therefore end on 2, and a 5 after them would win and stop the scan. If no trap
// applies, source stays null and the record is start unchanged.
zone_result_t zone_result(system_t& system, const result_record_t& start) {
    zone_result_t result{nullptr, start};
    for (const auto& [cell, object] : system.lowers) {
        if (!object || object->current_record().subtype() != 2) continue;
        auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(object);
        if (!trap) continue;
        const auto code = static_cast<std::uint32_t>(trap->no);
        switch (code) {
            case 0x80000001u:
                // The value may also come from start, in which case source stays null. This break
                // leaves only the switch, so the scan goes on.
                if (static_cast<std::uint32_t>(result.record.value) == 0x80000002u) break;
                result.source = trap;
                result.record.result = 4;
                result.record.value = trap->no;
                break;
            case 0x80000002u:
                result.source = trap;
                result.record.result = 4;
                result.record.value = trap->no;
                break;
            case 0x80000003u:
            case 0x80000005u:
            case 0x80000007u:
                result.source = trap;
                result.record.result = 4;
                result.record.value = trap->no;
                return result;
            default:
                break;
        }
    }
    return result;
}

}  // namespace vessik::battle
