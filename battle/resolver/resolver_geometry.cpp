// The skill resolver's geometry services (see the header).
#include "battle/resolver/resolver_geometry.h"

#include <cstdlib>

#include "battle/ai/ai_traits.h"
#include "battle/ai/target_relations.h"
#include "battle/logic/logic_cells.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/units/effective_area.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

using stratum::float_point_t;
using stratum::point_t;

// 0 when the cell lies on a line through `cell` that the facing favours.
std::int32_t alignment_key(point_t c, point_t cell, bool diagonal) {
    // The coordinates are widened to 64 bits before subtracting, so the difference of two extreme
    // 32-bit values cannot overflow.
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(c.x) - cell.x);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(c.y) - cell.y);
    // For c = (3,5) and cell = (1,3) both distances are 2, so the key is 0 for a diagonal facing
    // and 1 for a straight one.
    if (diagonal) return dx == dy ? 0 : 1;
    return dx == 0 || dy == 0 ? 0 : 1;
}

std::int64_t manhattan(point_t c, point_t cell) {
    return std::llabs(static_cast<std::int64_t>(c.x) - cell.x) +
           std::llabs(static_cast<std::int64_t>(c.y) - cell.y);
}

// The root is left out because squared distances sort in the same order.
float euclidean_squared(point_t c, float_point_t point) {
    const float dx = static_cast<float>(c.x) - point.x;
    const float dy = static_cast<float>(c.y) - point.y;
    return dx * dx + dy * dy;
}

}  // namespace

std::deque<stratum::grid_no> meddling_user_cells(const info::skillinf_t& skill,
                                                 const unit::unit_t& user) {
    std::deque<stratum::grid_no> cells;
    if (skill_bit(skill, 0x54, 5)) collect_meddling_cells(user, false, cells);
    return cells;
}

std::int32_t face_toward_user(const target_record_t& t, const unit::unit_t& user) {
    if (t.unit == &user) return stratum::kNoDir;
    const stratum::rect_t a = effective_area(user);
    const stratum::rect_t b = effective_area(*t.unit);
    // Distinct areas can still share a centre; dir_toward then gives no direction and control
    // falls through to the facing rule below.
    if (a != b) {
        const std::int32_t d =
            dir_toward(stratum::grid_rect_center(b), stratum::grid_rect_center(a));
        if (d != stratum::kNoDir) return d;
    }
    const std::int32_t facing = user.direction();
    // Four of the eight directions make a half turn: facing 6 gives 10 % 8 = 2. The range test
    // keeps a value outside 0 to 7 out of the arithmetic.
    return facing >= 0 && facing <= 7 ? (facing + 4) % 8 : stratum::kNoDir;
}

float_point_t aim_point_in_area(const stratum::rect_t& area, point_t cell, float_point_t point,
                                const unit::unit_t& user) {
    // The upper bounds are exclusive, so a difference of 1 on both axes means a single cell.
    if (area.x1 - area.x0 == 1 && area.y1 - area.y0 == 1)
        return stratum::grid_to_float({area.x0, area.y0});
    // An empty area must leave here, because the search below starts from its first cell as if
    // that cell existed.
    if (area.x1 <= area.x0 || area.y1 <= area.y0) return stratum::grid_rect_center(area);
    const bool diagonal = (user.direction() & 1) != 0;
    // The first cell seeds the search. The loop meets it again without effect, since a cell must
    // be strictly better to replace the best.
    point_t best{area.x0, area.y0};
    std::int32_t best_key = alignment_key(best, cell, diagonal);
    std::int64_t best_steps = manhattan(best, cell);
    float best_distance = euclidean_squared(best, point);
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        for (std::int32_t x = area.x0; x < area.x1; ++x) {
            const point_t c{x, y};
            const std::int32_t key = alignment_key(c, cell, diagonal);
            const std::int64_t steps = manhattan(c, cell);
            const float distance = euclidean_squared(c, point);
            // Alignment outranks distance. With cell (2,2) and a straight facing, (2,5) has key 0
            // and 3 steps and beats (1,1), which has key 1 and 2 steps. The Euclidean distance
            // matters only when both key and steps are equal.
            const bool better =
                key < best_key ||
                (key == best_key &&
                 (steps < best_steps || (steps == best_steps && distance < best_distance)));
            if (!better) continue;
            best = c;
            best_key = key;
            best_steps = steps;
            best_distance = distance;
        }
    }
    return stratum::grid_to_float(best);
}

// The unit's side uses area_rect here, whereas face_toward_user works with effective_area.
float centre_distance_squared(const unit::unit_t& unit, const stratum::rect_t& rect) {
    const float_point_t a = stratum::grid_rect_center(rect);
    const float_point_t b = stratum::grid_rect_center(area_rect(unit));
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace vessik::battle::logic
