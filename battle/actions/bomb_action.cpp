// Laying bombs (see the header).
#include "battle/actions/bomb_action.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "battle/actions/summon_cells.h"
#include "battle/actions/unit_announcement.h"
#include "battle/acts/act_action.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/ai/ai_traits.h"
#include "battle/damage/condition_adding.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_creation.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

// Turns one use into a number of new bomb units. Free cells are grouped by distance from the user,
// cells under living units are removed, and the cells around object units are marked as blocked.
// Each bomb then draws a cell from the nearest group that still has some, is created there, and
// adds its own surroundings to the blocked cells for the next one. The results go into the
// action's scatter record and are announced together at the end. A separate evaluator tells the AI
// whether laying more is worthwhile.
constexpr std::size_t kBombStream = 27;
constexpr std::int32_t kBombText = 157;
constexpr std::int32_t kBombFacing = 4;
constexpr int kDraws = 8;

// Orders by row, then by column. Sorting and searching the blocked cells must both use this order,
// or the binary search gives wrong answers.
struct point_less_t {
    bool operator()(const point_t& a, const point_t& b) const {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    }
};

// The area's far edges are exclusive: a unit on the single cell (5, 5) has x0 = 5 and x1 = 6, so a
// grow of 1 adds x from 4 to 6 and y likewise, nine cells. Cells are appended without a check for
// duplicates.
void add_area(std::vector<point_t>& cells, const unit::area_t& area, std::int32_t grow) {
    for (std::int32_t y = area.y0 - grow; y < area.y1 + grow; ++y)
        for (std::int32_t x = area.x0 - grow; x < area.x1 + grow; ++x) cells.push_back({x, y});
}

bool is_blocked(const std::vector<point_t>& blocked, point_t cell) {
    return std::binary_search(blocked.begin(), blocked.end(), cell, point_less_t{});
}

void sort_cells(std::vector<point_t>& cells) {
    std::sort(cells.begin(), cells.end(), point_less_t{});
}

}  // namespace

bool take_bomb_t::global_before_compute(target_list_t& /*targets*/) {
    const info::unitinf_t record = info::find_unitinf(effect.param(0));
    if (!record || system == nullptr) return true;
    Xorshift::xorshift_t<32>& stream = action_stream(kBombStream);
    // All draws below use this copy while the shared stream moves one step, so the shared stream's
    // progress doesn't depend on how many bombs or retries there are.
    Xorshift::xorshift_t<32> random = stream;
    stream.next();

    unit::unit_t& by = *user->unit;
    const unit::area_t& own = by.area();
    const std::int32_t nearest = effect.param(4);
    std::map<std::int32_t, std::vector<point_t>> by_distance;
    for (const stratum::grid_no index : pick_spawn_cell(*system, 0, false, false, false, {})) {
        if (index < 0) continue;
        const point_t cell = stratum::grid_from_index(index);
        if (cell == stratum::kNonePoint) continue;
        // Cells closer than p4 are not dropped but join the p4 group: with p4 = 3, distances 1, 2
        // and 3 share key 3, while distance 5 keeps its own.
        by_distance[std::max(point_rect_distance(cell, area_rect(by)), nearest)].push_back(cell);
    }
    for (auto& [distance, cells] : by_distance)
        shuffle_weighted(random, cells.begin(), cells.end());

    std::vector<point_t> blocked;
    for (const auto& [id, object] : system->units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit == nullptr || unit->hp() < 1.0) continue;
        std::vector<point_t> taken;
        add_area(taken, unit->area(), 0);
        for (auto& [distance, cells] : by_distance)
            std::erase_if(cells, [&](const point_t& cell) {
                return std::find(taken.begin(), taken.end(), cell) != taken.end();
            });
        // Object units also block the ring of cells around them; other units block just the cells
        // they stand on.
        add_area(blocked, unit->area(), is_object_target(*unit) ? 1 : 0);
    }
    sort_cells(blocked);

    const std::int32_t low = effect.param(1);
    std::int32_t count = effect.param(2);
    // With p1 = 2 and p2 = 5 the draw is below 4, giving 2 to 5 bombs. When p1 is not below p2, p2
    // is taken without a draw.
    if (low < count)
        count = low + static_cast<std::int32_t>(
                          uniform_below(random, static_cast<std::uint32_t>(count - low) + 1));
    count = std::max(count, 1);

    std::vector<std::shared_ptr<unit::unit_t>> bombs;
    for (std::int32_t n = 0; n < count; ++n) {
        // The map is ordered by distance, so a farther group is used once all nearer ones are
        // empty.
        const auto list = std::find_if(by_distance.begin(), by_distance.end(),
                                       [](const auto& entry) { return !entry.second.empty(); });
        if (list == by_distance.end()) break;
        std::vector<point_t>& cells = list->second;
        std::size_t drawn = 0;
        // Blocked cells are avoided by redrawing, up to eight draws in all; the eighth cell stands
        // even if it is blocked.
        for (int draw = 0; draw < kDraws; ++draw) {
            drawn = uniform_below(random, static_cast<std::uint32_t>(cells.size()));
            if (!is_blocked(blocked, cells[drawn])) break;
        }
        const point_t cell = cells[drawn];
        // The cell is spent whether or not a bomb fits there. A failed placement still counts as
        // one of the rounds, so fewer bombs than the count may appear.
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(drawn));
        const std::optional<point_t> free = free_cell_of_nine(*system, record, cell, kBombFacing);
        if (!free) continue;
        unit_request_t request;
        const auto bomb =
            create_unit(*system, record, {free->x, free->y}, kBombFacing, request).unit;
        if (!bomb) continue;
        // Made with the first bomb that succeeds, so a use that lays none adds no record. The
        // origin is the middle of the user's cells: x0 = 4 and x1 = 6 give 4.5.
        if (!act->scatter_rec) {
            act->scatter_rec = std::make_unique<act::scatter_record_t>();
            act->scatter_rec->origin = {static_cast<float>(own.x0 + own.x1 - 1) / 2.0f,
                                        static_cast<float>(own.y0 + own.y1 - 1) / 2.0f};
        }
        act::scatter_entry_t entry;
        entry.object = bomb->id();
        entry.cell = *free;
        entry.kind = record.id();
        act->scatter_rec->entries.push_back(std::move(entry));
        // Uses the area the bomb really took, since the free cell may differ from the drawn one;
        // the list is sorted again for the next search.
        add_area(blocked, bomb->area(), 1);
        sort_cells(blocked);
        bombs.push_back(bomb);
    }

    data::text_builder_t line = data::text_table().plain(kBombText);
    unit::append_colored_name(line, by);
    line.set_text(data::kSlotText, data::text_table().get(1, record.id()));
    const act::text_t text = line.to_text();
    if (announce_new_units(*act, bombs, true, 0)) push_show_log_copy<4>(*act, text);
    return true;
}

std::int32_t take_bomb_evaluate(unit::unit_t& user, unit::unit_t& /*candidate*/,
                                const info::skillinf_t& effect, std::int32_t /*prior*/) {
    system_t* system = user.system();
    if (system == nullptr) return kVerdictUseful;
    std::int32_t objects = 0;
    for (const auto& [id, object] : system->units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        // Counts only living object units with an enemy side flag. With p3 = 3, three of them
        // still give the useful verdict and a fourth makes it neutral.
        if (unit != nullptr && unit->hp() >= 1.0 && enemy_side_flags(*unit) != 0 &&
            is_object_target(*unit))
            ++objects;
    }
    return objects > effect.param(3) ? kVerdictNeutral : kVerdictUseful;
}

}  // namespace vessik::battle::logic
