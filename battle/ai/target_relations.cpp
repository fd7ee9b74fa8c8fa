// Sides and relations, the treatment stack of meddling units, and reach.
#include "battle/ai/target_relations.h"

#include <algorithm>
#include <vector>

#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

// Decides whether one unit may target another and whether it lies within reach. can_target hands
// the sides and the object flag to relation_allows, and for a meddling target it first consults
// the newest live record of a process-wide treatment stack. Callers add records through
// enter_normal_treatment or register_deque_snapshot and must keep the returned pointer for as long
// as the treatment should hold, since the stack has only weak references. The reach tests grow the
// user's rectangle and look for an overlap.
constexpr info::passive kDarknessPassive = 131;
constexpr std::uint32_t kCompanionFlag = 0x0002;

std::uint32_t player_side(const unit::unit_t& unit) {
    return unit.flags() & 0xFFu;
}
std::uint32_t enemy_side(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}

// Newest last; records die with their last holder.
std::vector<std::weak_ptr<treatment_record_t>>& treatment_stack() {
    static std::vector<std::weak_ptr<treatment_record_t>> stack;
    return stack;
}

// Trims from the back only: a dead record below a live one stays until that one goes. Afterwards
// the stack is empty or its last record is live, which lets callers lock the back without a null
// check.
void drop_dead_records() {
    auto& stack = treatment_stack();
    while (!stack.empty() && stack.back().expired()) stack.pop_back();
}

bool inside(const rect_t& rect, point_t cell) {
    return cell.x >= rect.x0 && cell.x < rect.x1 && cell.y >= rect.y0 && cell.y < rect.y1;
}

bool overlaps(const rect_t& a, const rect_t& b) {
    // Strict comparisons fit the exclusive ends: a rectangle ending at x = 3 and one starting at x
    // = 3 share no cell.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

rect_t grown(const rect_t& rect, std::int32_t reach) {
    // A negative reach counts as 0 and so cannot shrink the rectangle. A reach of 1 turns the span
    // 4 to 5 into 3 to 6.
    const std::int32_t r = std::max(reach, 0);
    return {rect.x0 - r, rect.y0 - r, rect.x1 + r, rect.y1 + r};
}

const stratum::implement_t* layout_of(const unit::unit_t& unit) {
    return unit.system() != nullptr ? unit.system()->floor_holder().layout() : nullptr;
}

}  // namespace

bool same_side(const unit::unit_t& a, const unit::unit_t& b) {
    // Any bit within the same byte will do: flags 0x01 and 0x02 are on one side. A unit with bits
    // in both bytes can be on the same side as another and opposed to it at once.
    return (player_side(a) != 0 && player_side(b) != 0) ||
           (enemy_side(a) != 0 && enemy_side(b) != 0);
}

bool opposed_sides(const unit::unit_t& a, const unit::unit_t& b) {
    return (player_side(a) != 0 && enemy_side(b) != 0) ||
           (enemy_side(a) != 0 && player_side(b) != 0);
}

bool object_flag(const unit::unit_t& unit) {
    return unit.current_record() && (unit.current_record().flags70() & 0x02) != 0;
}

bool is_meddling(const unit::unit_t& unit) {
    return unit.form_flag() || unit.controller_flag();
}

bool relation_allows(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type,
                     bool flag) {
    // The flag narrows some types and widens others: type 1 refuses a flagged target of the same
    // side, while type 4 accepts a flagged one of any side. Unknown types allow nothing.
    switch (type) {
        case 1:
            return same_side(user, target) && !flag && !target.has_marked_condition();
        case 2:
            return opposed_sides(user, target) || flag;
        case 3:
            return true;
        case 4:
            return same_side(user, target) || flag;
        case 5:
            return opposed_sides(user, target) && !flag;
        case 6:
            return !flag;
        case 7:
            return flag;
        case 8:
            return opposed_sides(user, target) && !target.has_record_flag();
        default:
            return false;
    }
}

bool can_target(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type) {
    if (!is_meddling(target)) return relation_allows(user, target, type, object_flag(target));
    const treatment_record_t& record = current_treatment();
    if (record.treatment == IS_MEDDLING_UNIT::kNever) return false;
    // Treatment as an object forces the flag on, so type 7 accepts the target and type 6 refuses
    // it whatever its own record says.
    const bool flag = record.treatment == IS_MEDDLING_UNIT::kAsObject || object_flag(target);
    if (!relation_allows(user, target, type, flag)) return false;
    if (record.treatment != IS_MEDDLING_UNIT::kSnapshot) return true;
    const rect_t area = area_rect(target);
    for (const stratum::grid_no index : record.cells) {
        // Indices outside the grid are skipped before they are turned into a cell; the sign is
        // tested first because the cast would make a negative index large.
        if (index < 0 || static_cast<std::uint32_t>(index) >= stratum::grid_count) continue;
        if (inside(area, stratum::grid_from_index(index))) return true;
    }
    // A snapshot admits a meddling target only on a recorded cell, so an empty one admits none.
    return false;
}

std::shared_ptr<treatment_record_t> enter_normal_treatment() {
    drop_dead_records();
    auto& stack = treatment_stack();
    if (!stack.empty()) {
        auto newest = stack.back().lock();
        // Nested callers share the record, which then lives until the last of them lets go.
        if (newest->treatment == IS_MEDDLING_UNIT::kNormal) return newest;
    }
    auto record = std::make_shared<treatment_record_t>();
    record->treatment = IS_MEDDLING_UNIT::kNormal;
    stack.push_back(record);
    return record;
}

std::shared_ptr<treatment_record_t> register_deque_snapshot(
    const std::deque<stratum::grid_no>& cells) {
    drop_dead_records();
    auto record = std::make_shared<treatment_record_t>();
    record->treatment = IS_MEDDLING_UNIT::kSnapshot;
    // The cells are copied, so later changes to the caller's deque do not alter the snapshot.
    record->cells = cells;
    treatment_stack().push_back(record);
    return record;
}

const treatment_record_t& current_treatment() {
    static const treatment_record_t kDefault;
    drop_dead_records();
    const auto& stack = treatment_stack();
    // The record stays alive while its holder keeps it, past this call.
    return stack.empty() ? kDefault : *stack.back().lock();
}

void reset_treatments_for_testing() {
    treatment_stack().clear();
}

void collect_meddling_cells(const unit::unit_t& unit, bool all, std::deque<stratum::grid_no>& out) {
    if (!all && !is_meddling(unit)) return;
    const unit::area_t& area = unit.area();
    // Appends to what `out` already holds and does not look for duplicates, so a cell covered by
    // two units is listed twice.
    for (std::int32_t y = area.y0; y < area.y1; ++y)
        for (std::int32_t x = area.x0; x < area.x1; ++x) out.push_back(stratum::grid_index({x, y}));
}

bool object_in_reach(const unit::unit_t& user, const unit::object_t& object, std::int32_t reach) {
    const rect_t zone = grown(area_rect(user), reach);
    if (const auto* other = dynamic_cast<const unit::unit_t*>(&object))
        return overlaps(area_rect(*other), zone);
    if (const auto* lower = dynamic_cast<const unit::lower_t*>(&object))
        return inside(zone, {lower->cell().x, lower->cell().y});
    // Objects of other kinds are never in reach.
    return false;
}

bool unit_in_reach(const unit::unit_t& user, const unit::unit_t& other, std::int32_t reach,
                   bool follow) {
    const unit::unit_t* tested = &other;
    // Holding the shared pointer in a local keeps the holder alive while `tested` points to it.
    // With `follow` set, the holder's area is measured in place of the unit's own.
    const std::shared_ptr<unit::unit_t> holder = follow ? other.hugged_by() : nullptr;
    if (holder) tested = holder.get();
    return overlaps(area_rect(*tested), grown(area_rect(user), reach));
}

bool in_reach(const unit::unit_t& user, const unit::unit_t& other, std::int32_t room,
              const reach_t& reach) {
    // Sharing the room is enough at any distance, judged by the other unit's top-left cell. A miss
    // is not a refusal: the test by reach below still applies.
    if (reach.bounded == 0 && room != -1) {
        const stratum::implement_t* layout = layout_of(user);
        const point_t corner{other.area().x0, other.area().y0};
        if (layout != nullptr && layout->room_of(stratum::grid_index(corner)) == room) return true;
    }
    return overlaps(area_rect(other), grown(area_rect(user), reach.reach));
}

bool darkness_kept(const system_t& system, bool companion) {
    for (const auto& [id, object] : system.units) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(object.get());
        if (unit == nullptr || !unit->has_passive(kDarknessPassive)) continue;
        // Without `companion` any unit with the passive is enough; with it, units lacking the flag
        // are passed over and the search goes on.
        if (!companion || (unit->flags() & kCompanionFlag) != 0) return true;
    }
    return false;
}

}  // namespace vessik::battle::logic
