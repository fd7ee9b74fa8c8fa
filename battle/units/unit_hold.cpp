// Holds between units, their saved form, and the hold queries of a unit.
#include "battle/units/unit_hold.h"

#include <cmath>
#include <numbers>

#include "battle/system/system.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
namespace {

// Ties a holder and a held unit to one shared hold record and works out where the held unit is
// shown. hug_t::make builds the record and links both units; start_hold and unit_t::hold go
// through it, and release_hold undoes both links. held_position and held_rect only read the
// record, so they follow the anchor as soon as it moves. A record read back from its saved form
// carries ids alone until relink_hug finds the held unit in the battle and makes a fresh hold with
// the old geometry.
std::shared_ptr<unit_t> as_unit(const std::weak_ptr<object_t>& object) {
    return std::dynamic_pointer_cast<unit_t>(object.lock());
}

stratum::float_point_t centre(const area_t& a) {
    return stratum::grid_rect_center({a.x0, a.y0, a.x1, a.y1});
}

}  // namespace

// The object must already be owned by a shared pointer; otherwise the weak pointer is empty and
// only the id is kept.
unit_ref_t make_ref(object_t& object) {
    return {object.id(), object.weak_from_this()};
}

std::shared_ptr<hug_t> hug_t::make(unit_t& holder, unit_t& held) {
    held.reset_hug_link();
    holder.reset_hug_link();
    auto hold = std::make_shared<hug_t>();
    hold->holder = make_ref(holder);
    hold->held = make_ref(held);
    hold->anchor = hold->start = {holder.area().x0, holder.area().y0};
    // The shown rectangle counts here, not the area, so a held unit under a position override
    // starts the hold from where it appears.
    const area_t shown = held.effective_rect();
    hold->held_cell = {shown.x0, shown.y0};

    const stratum::float_point_t h = centre(holder.area());
    const stratum::float_point_t g = centre(shown);
    const float dx = g.x - h.x, dy = g.y - h.y;
    hold->direction = 0;
    // Centres within 0.1 of each other give no useful angle, so the direction stays 0.
    if (dx * dx + dy * dy > 0.01f) {
        // The quarter turn makes angle 0 point towards smaller y: holder (3, 3) and held (3, 2),
        // both 1 x 1, give atan2(-1, 0) = -pi/2, which becomes 0.
        const std::int32_t dir =
            stratum::dir_from_angle(std::atan2(dy, dx) + std::numbers::pi_v<float> / 2.0f);
        if (dir >= 0 && dir <= 7) hold->direction = dir;
    }
    // The links are set after the resets at the top, which would otherwise wipe the new hold.
    held.hugged_by_ = hold;
    holder.hug_ = hold;
    return hold;
}

std::pair<std::shared_ptr<hug_t>, std::int32_t> hug_t::start_hold(unit_t& holder, unit_t& held) {
    auto hold = make(holder, held);
    const std::int32_t d = hold->direction;
    // Four of eight steps is a half turn: direction 1 gives 5, and 6 gives 10 % 8 = 2.
    return {hold, d >= 0 && d <= 7 ? (d + 4) % 8 : -1};
}

std::shared_ptr<unit_t> hug_holder(const std::shared_ptr<hug_t>& hold) {
    return hold ? as_unit(hold->holder.object) : nullptr;
}

std::shared_ptr<unit_t> hug_held(const std::shared_ptr<hug_t>& hold) {
    return hold ? as_unit(hold->held.object) : nullptr;
}

cell_t held_position(const hug_t& hold) {
    // The recorded cell is kept exactly, since it need not be one step away, for instance with
    // large units. Once the anchor goes from (4, 5) to (5, 5), a step of (1, 0) gives (6, 5).
    if (hold.anchor == hold.start) return hold.held_cell;
    const stratum::point_t step = stratum::dir_offset(hold.direction);
    return {hold.anchor.x + step.x, hold.anchor.y + step.y};
}

area_t held_rect(const hug_t& hold) {
    const cell_t at = held_position(hold);
    std::int32_t w = 1, h = 1;
    if (const auto held = as_unit(hold.held.object)) {
        w = held->area().x1 - held->area().x0;
        h = held->area().y1 - held->area().y0;
    }
    return {at.x, at.y, at.x + w, at.y + h};
}

// The order must match the indexes hug_from_saved reads. The weak pointers are not saved, only the
// ids.
std::array<std::int32_t, 9> hug_to_saved(const hug_t& hold) {
    return {static_cast<std::int32_t>(hold.held.id),
            static_cast<std::int32_t>(hold.holder.id),
            hold.direction,
            hold.anchor.x,
            hold.anchor.y,
            hold.start.x,
            hold.start.y,
            hold.held_cell.x,
            hold.held_cell.y};
}

std::shared_ptr<hug_t> hug_from_saved(std::span<const std::int32_t> values) {
    // The default anchor and start differ, so a record lacking both does not pass for a holder
    // that has not moved.
    constexpr std::array<std::int32_t, 9> kMissing = {0, 0, -1, -1, -1, -2, -2, -1, -1};
    std::array<std::int32_t, 9> v = kMissing;
    // Stops at the shorter of the two, so values past the ninth are ignored.
    for (std::size_t i = 0; i < v.size() && i < values.size(); ++i) v[i] = values[i];
    auto hold = std::make_shared<hug_t>();
    hold->held.id = static_cast<std::uint32_t>(v[0]);
    hold->holder.id = static_cast<std::uint32_t>(v[1]);
    hold->direction = v[2];
    hold->anchor = {v[3], v[4]};
    hold->start = {v[5], v[6]};
    hold->held_cell = {v[7], v[8]};
    return hold;
}

std::shared_ptr<unit_t> unit_t::hug_target() const {
    return hug_ ? as_unit(hug_->held.object) : nullptr;
}

std::shared_ptr<unit_t> unit_t::hugged_by() const {
    return hug_holder(hugged_by_.lock());
}

// Tests the hold record, not the units: a hold whose held unit has gone still counts, although
// hug_target answers empty.
bool unit_t::in_hug() const {
    return hug_ != nullptr || !hugged_by_.expired();
}

std::int32_t unit_t::hug_state() const {
    if (!hugged_by_.expired()) return 1;
    return hug_ ? -1 : 0;
}

area_t unit_t::effective_rect() const {
    // The newest override wins. An expired one beneath a live one stays in the list until it comes
    // to the end.
    while (!position_overrides_.empty()) {
        if (const auto cell = position_overrides_.back().lock()) {
            const std::int32_t w = area_.x1 - area_.x0, h = area_.y1 - area_.y0;
            return {cell->x, cell->y, cell->x + w, cell->y + h};
        }
        position_overrides_.pop_back();
    }
    return area_;
}

// The unit does not keep the cell alive: the override ends when the cell's owners drop it, and
// until then later changes to the cell show through.
void unit_t::push_position_override(std::weak_ptr<const cell_t> cell) {
    position_overrides_.push_back(std::move(cell));
}

void unit_t::reset_hug_link() {
    hugged_by_.reset();
    hug_.reset();
}

void unit_t::hold(unit_t& holder, unit_t& held) {
    // Taken before make, which clears the holder's link; this copy keeps the old geometry
    // readable.
    const std::shared_ptr<hug_t> previous = holder.hug_;
    if (!previous) {
        hug_t::start_hold(holder, held);
        return;
    }
    const std::shared_ptr<hug_t> hold = hug_t::make(holder, held);
    // Replaces the geometry make has just measured, so a hold that had already moved stays
    // displaced.
    hold->anchor = previous->anchor;
    hold->start = previous->start;
    hold->held_cell = previous->held_cell;
    hold->direction = previous->direction;
}

released_hold_t unit_t::release_hold(unit_t& holder) {
    if (!holder.hug_) return {};
    const std::shared_ptr<unit_t> held = as_unit(holder.hug_->held.object);
    if (!held) {
        holder.hug_.reset();  // the held unit has gone: the hold goes too
        return {};
    }
    // The position must be read before the links are dropped, as that may destroy the record.
    released_hold_t released{held_position(*holder.hug_),
                             std::dynamic_pointer_cast<unit_t>(holder.weak_from_this().lock()),
                             held};
    holder.hug_.reset();
    // Cleared explicitly, because another shared pointer could keep the record alive and the unit
    // would still count as held.
    held->hugged_by_.reset();
    return released;
}

bool unit_t::relink_hug(const std::map<std::uint32_t, std::uint32_t>& new_ids) {
    if (!hug_ || !hugged_by_.expired()) return false;
    // An id that is not in the map stays as it is.
    const auto translate = [&](std::uint32_t& id) {
        if (const auto found = new_ids.find(id); found != new_ids.end()) id = found->second;
    };
    translate(hug_->holder.id);
    translate(hug_->held.id);
    // After translation the record must name this unit as its holder; if not, the hold is dropped
    // below.
    if (hug_->holder.id == id() && system() != nullptr) {
        const auto found = system()->units.find(hug_->held.id);
        if (found != system()->units.end()) {
            if (auto* held = dynamic_cast<unit_t*>(found->second.get())) {
                hold(*this, *held);
                return true;
            }
        }
    }
    reset_hug_link();
    return false;
}

}  // namespace vessik::battle::unit
