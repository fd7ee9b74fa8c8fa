// The reservation guard of a boss's decision.
#include "battle/actions/reserved_position.h"

#include <utility>

#include "battle/units/enemy_unit.h"
#include "battle/units/unit_object.h"
#include "data/save/data_store.h"
#include "data/save/floor_reserve.h"
#include "data/save/save_record.h"

namespace vessik::battle::logic {
namespace {

// Moves a boss onto its reserved cell and undoes the move when the guard is released.
// reserved_position_guard() looks for a hold whose `first` is the unit's id, saves the present
// cell in a guard and then calls stand_at(); reset() goes back through the same stand_at().
// `held_` tells whether there is a move to undo, and passing it on with the guard keeps two guards
// from undoing the same one.
constexpr std::int32_t kHoldKind = 3;

// Stands the unit with its top-left cell on (x, y), keeping size and facing.
void stand_at(unit::unit_t& unit, std::int32_t x, std::int32_t y) {
    const unit::area_t& a = unit.area();
    // A unit covering (4,5) to (5,6) that is stood on (10,2) covers (10,2) to (11,3).
    unit.place({x, y, x + (a.x1 - a.x0), y + (a.y1 - a.y0)}, unit.direction());
}

}  // namespace

reserved_position_guard_t::reserved_position_guard_t(const std::shared_ptr<unit::unit_t>& unit,
                                                     std::int32_t x, std::int32_t y)
    : unit_(unit), x_(x), y_(y), held_(true) {}

reserved_position_guard_t::reserved_position_guard_t(reserved_position_guard_t&& other) noexcept
    : unit_(std::move(other.unit_)),
      x_(other.x_),
      y_(other.y_),
      held_(std::exchange(other.held_, false)) {}

reserved_position_guard_t& reserved_position_guard_t::operator=(
    reserved_position_guard_t&& other) noexcept {
    if (this != &other) {
        // A move this guard still holds is undone before its fields are overwritten; otherwise
        // that unit would stay on the reserved cell.
        reset();
        unit_ = std::move(other.unit_);
        x_ = other.x_;
        y_ = other.y_;
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

reserved_position_guard_t::~reserved_position_guard_t() {
    reset();
}

void reserved_position_guard_t::reset() {
    if (!std::exchange(held_, false)) return;
    if (const auto unit = unit_.lock()) stand_at(*unit, x_, y_);
    unit_.reset();
}

reserved_position_guard_t reserved_position_guard(const std::shared_ptr<unit::unit_t>& unit) {
    if (!unit || (unit->flags() & unit::kBossFlag) == 0) return {};
    const auto [first, last] = data::dung2_instance().reservations.equal_range(kHoldKind);
    for (auto at = first; at != last; ++at) {
        const auto* hold = dynamic_cast<const data::reserve_t<3>*>(at->second.get());
        if (hold == nullptr || hold->first != static_cast<std::int32_t>(unit->id())) continue;
        // The guard must read the area before stand_at() changes it, or it would save the reserved
        // cell as the way back.
        reserved_position_guard_t guard(unit, unit->area().x0, unit->area().y0);
        stand_at(*unit, hold->fourth, hold->fifth);
        return guard;
    }
    return {};
}

}  // namespace vessik::battle::logic
