// The choice of a use's target group.
#include "battle/resolver/target_group_choice.h"

#include <algorithm>

#include "battle/acts/act_helpers.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

// Byte 70, bit 1 of a unit's btUnit record: not a real opponent.
constexpr std::uint8_t kNotRealBit = 0x02;

stratum::rect_t area_of(const unit::unit_t& unit) {
    const unit::area_t& a = unit.area();
    return {a.x0, a.y0, a.x1, a.y1};
}

// Measures from centre to centre, so for a rectangle covering several cells the middle decides the
// direction, not its nearest edge.
std::int32_t direction_to(const stratum::rect_t& from, const stratum::rect_t& to) {
    const stratum::float_point_t a = stratum::grid_rect_center(from);
    const stratum::float_point_t b = stratum::grid_rect_center(to);
    return act::dir8_from_vector(b.x - a.x, b.y - a.y);
}

// Null entries are skipped, so a group that is empty or holds only nulls counts as having no real
// unit.
bool holds_real_unit(const target_entry_t& group) {
    return std::any_of(group.units.begin(), group.units.end(), [](const auto& unit) {
        return unit && (unit->current_record().flags70() & kNotRealBit) == 0;
    });
}

// The candidate with the most units, the earlier on ties; -1 for none.
std::int32_t most_units(const std::vector<target_entry_t>& groups,
                        const std::vector<std::int32_t>& candidates) {
    std::int32_t best = -1;
    // The first candidate is taken whatever its size, so a non-empty list gives an index even when
    // its groups hold no units. The strict comparison keeps the earlier on ties: sizes 2, 3, 3
    // give the second candidate.
    for (const std::int32_t i : candidates)
        if (best < 0 || groups[i].units.size() > groups[best].units.size()) best = i;
    return best;
}

// Returns -1 when neither pass finds a group, which sends choose_target_group on to its distance
// rule.
std::int32_t by_aimed_unit(const std::vector<target_entry_t>& groups,
                           const stratum::rect_t& user_area, const unit::unit_t& aimed) {
    const stratum::rect_t aimed_area = area_of(aimed);
    std::vector<std::int32_t> overlapping;
    // The test is overlap of areas, not identity: another unit whose area overlaps the aimed one
    // also qualifies its group.
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (const auto& unit : groups[i].units)
            if (unit && act::rect_overlaps(area_of(*unit), aimed_area)) {
                overlapping.push_back(static_cast<std::int32_t>(i));
                // One overlapping unit is enough; stopping here lists each group's index once.
                break;
            }
    if (!overlapping.empty()) return most_units(groups, overlapping);
    const std::int32_t aimed_direction = direction_to(user_area, aimed_area);
    std::vector<std::int32_t> same_eighth;
    // This pass looks at the group's rectangle instead of its units, so a group without units can
    // be chosen here.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (direction_to(user_area, groups[i].rect) == aimed_direction)
            same_eighth.push_back(static_cast<std::int32_t>(i));
    return most_units(groups, same_eighth);
}

}  // namespace

// The groups themselves stay in place, so their indices, rectangles and cells are unchanged. One
// overlapping unit keeps the whole list, including units that lie off the rectangle.
void drop_units_off_cell(std::vector<target_entry_t>& groups) {
    for (target_entry_t& group : groups) {
        const bool any_on_cell =
            std::any_of(group.units.begin(), group.units.end(), [&](const auto& unit) {
                return unit && act::rect_overlaps(area_of(*unit), group.rect);
            });
        if (!any_on_cell) group.units.clear();
    }
}

std::int32_t choose_target_group(const std::vector<target_entry_t>& groups,
                                 const stratum::rect_t& user_area, const unit::unit_t* aimed,
                                 bool prefers_real_units) {
    if (groups.empty()) return -1;
    // A lone group would win under the later rules too, so this only saves the work.
    if (groups.size() == 1 && groups.front().units.empty()) return 0;
    if (aimed != nullptr && act::unit_alive(*aimed)) {
        const std::int32_t chosen = by_aimed_unit(groups, user_area, *aimed);
        if (chosen >= 0) return chosen;
    }
    std::vector<std::int32_t> candidates;
    for (std::size_t i = 0; i < groups.size(); ++i)
        candidates.push_back(static_cast<std::int32_t>(i));
    if (prefers_real_units) {
        std::vector<std::int32_t> real;
        for (const std::int32_t i : candidates)
            if (holds_real_unit(groups[i])) real.push_back(i);
        // Replaced only by a non-empty list, so the distance loop has at least one candidate and
        // the result is a valid index.
        if (!real.empty()) candidates = std::move(real);
    }
    const stratum::float_point_t centre = stratum::grid_rect_center(user_area);
    std::int32_t best = -1;
    double best_distance = 0.0;
    for (const std::int32_t i : candidates) {
        const stratum::float_point_t c = stratum::grid_rect_center(groups[i].rect);
        const double dx = static_cast<double>(c.x) - centre.x;
        const double dy = static_cast<double>(c.y) - centre.y;
        // The squared distance orders the groups as the true one would, without a root: offsets
        // (3, 4) give 25 and beat (0, 6) with 36.
        const double distance = dx * dx + dy * dy;
        if (best < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace vessik::battle::logic
