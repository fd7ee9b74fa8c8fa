// Following a holder and recording moves (see the header).
#include "battle/actions/hug_follow.h"

#include <limits>
#include <optional>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// The battle keeps a shared pointer, so the unit must itself be owned by one. A unit without a
// battle is skipped. Nothing here looks for an earlier entry, so a unit noted twice is listed
// twice.
void note_changed_unit(unit::unit_t& changed) {
    system_t* system = changed.system();
    if (system == nullptr) return;
    system->added_units.push_back(
        std::dynamic_pointer_cast<unit::unit_t>(changed.shared_from_this()));
}

namespace {

// The held unit that followed its holder, and the area it left.
struct followed_t {
    std::shared_ptr<unit::unit_t> held;
    stratum::rect_t previous;
};

std::optional<followed_t> follow_hug(unit::unit_t& holder) {
    const std::shared_ptr<unit::hug_t>& hold = holder.own_hug();
    std::shared_ptr<unit::unit_t> held = unit::hug_held(hold);
    if (!held) return std::nullopt;
    const unit::area_t& area = holder.area();
    // The anchor is set before the test for an actual move, so it follows the holder even when the
    // held unit already stands on the right cell.
    hold->anchor = {area.x0, area.y0};
    stratum::point_t target{area.x0, area.y0};
    if (area.x1 - area.x0 > 1 || area.y1 - area.y0 > 1) {
        const stratum::float_point_t centre = stratum::grid_rect_center(area_rect(*held));
        float best = std::numeric_limits<float>::max();
        for (std::int32_t y = area.y0; y < area.y1; ++y)
            for (std::int32_t x = area.x0; x < area.x1; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - centre.x;
                const float dy = static_cast<float>(y) + 0.5f - centre.y;
                // The strict comparison keeps the first cell in row order on a tie. For a holder
                // over x 4 to 6, y 4 to 6 and a held centre of (6.5, 4.5), cell (4, 4) scores 4
                // and (5, 4) scores 1, so (5, 4) wins.
                if (dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    target = {x, y};
                }
            }
    }
    const unit::area_t& from = held->area();
    if (from.x0 == target.x && from.y0 == target.y) return std::nullopt;
    // Taken before the move, because the act needs the area that place is about to replace.
    const stratum::rect_t previous = area_rect(*held);
    held->place(
        {target.x, target.y, target.x + (from.x1 - from.x0), target.y + (from.y1 - from.y0)},
        held->direction());
    return followed_t{std::move(held), previous};
}

}  // namespace

void note_moved_unit(act::action_t& act, unit::unit_t& unit, const stratum::rect_t& previous) {
    const stratum::rect_t now = area_rect(unit);
    bool matched = false;
    for (act::subject_t& subject : act.subjects)
        if (subject.id == unit.id()) {
            subject.home = now;
            matched = true;
        }
    if (unit.id() == act.user.id) {
        act.user.home = now;
    } else if (!matched) {
        const auto [entry, added] =
            act.co_movers.try_emplace(static_cast<std::int32_t>(unit.id()), unit);
        // Only the first move in an act sets the starting cell. A unit going from A to B and then
        // to C ends with cell A and home C.
        if (added) entry->second.cell = previous;
        entry->second.home = now;
    }
    note_changed_unit(unit);
}

void follow_hug_in_act(act::action_t& act, unit::unit_t& holder) {
    if (const auto followed = follow_hug(holder))
        note_moved_unit(act, *followed->held, followed->previous);
}

}  // namespace vessik::battle::logic
