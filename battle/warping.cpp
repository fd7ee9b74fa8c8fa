// The relocation of a unit for a skill used from another place, and the
// warp helper that makes it.
#include "battle/warping.h"

#include <utility>

#include "battle/logic_cells.h"
#include "battle/unit_hold.h"
#include "battle/unit_object.h"

namespace vessik::battle::logic {

// Stands a unit on another cell for the life of a shared object and puts it back at the end.
// warpable_t::warping() makes that object but keeps only a weak reference, so the holders of the
// returned pointer decide how long the move lasts. The constructor places the unit and the
// destructor runs finish(), which picks the cell to return to.
warping_t::warping_t(const warp_ends_t& ends, std::weak_ptr<unit::unit_t> target,
                     std::weak_ptr<unit::unit_t> unit)
    : ends_(ends), target_(std::move(target)), unit_(std::move(unit)) {
    place(ends_.to);
}

warping_t::~warping_t() {
    finish();
}

void warping_t::place(const warp_end_t& at) {
    const std::shared_ptr<unit::unit_t> u = unit_.lock();
    if (u == nullptr) return;
    const std::int32_t size = u->size();
    u->place({at.x, at.y, at.x + size, at.y + size}, at.facing);
}

void warping_t::finish() {
    const std::shared_ptr<unit::unit_t> u = unit_.lock();
    if (u != nullptr) {
        // Being held is tested before holding, so a unit in both states goes to its holder.
        if (const std::shared_ptr<unit::unit_t> holder = u->hugged_by()) {
            const unit::area_t& h = holder->area();
            const stratum::float_point_t from =
                stratum::grid_to_float({ends_.from.x, ends_.from.y});
            std::int32_t facing = dir_toward(from, stratum::grid_rect_center(area_rect(*holder)));
            if (facing == -1) facing = ends_.from.facing;
            place({h.x0, h.y0, facing});
            unit_.reset();
            return;
        }
        if (const std::shared_ptr<unit::hug_t>& hold = u->own_hug()) {
            place({hold->anchor.x, hold->anchor.y, ends_.from.facing});
            unit_.reset();
            return;
        }
    }
    place(ends_.from);
    // place() locks `unit_`, so the reference may be dropped only after it; the destructor's later
    // finish() then moves nothing.
    unit_.reset();
}

warpable_t::warpable_t(const warp_ends_t& ends, std::weak_ptr<unit::unit_t> target,
                       std::weak_ptr<unit::unit_t> user)
    : ends(ends),
      target(std::move(target)),
      user(std::move(user)),
      unrestricted(0),
      has_destination(1) {}

std::shared_ptr<warping_t> warpable_t::warping() {
    if (has_destination == 0 || user.expired()) return nullptr;
    if (std::shared_ptr<warping_t> live = warping_.lock()) return live;
    auto made = std::make_shared<warping_t>(ends, target, user);
    warping_ = made;
    return made;
}

}  // namespace vessik::battle::logic
