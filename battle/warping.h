// Using a skill from another place: the relocation object that stands a
// unit on a destination cell for as long as some user of it holds it, and
// the warp helper of the skill actions that makes and shares it. The
// relocation appends no orders; it only rewrites the unit's area and facing
// and puts the unit back when it ends. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// One end of a relocation: the top-left cell of the unit's area and its
// facing (0 to 7, -1 none); stratum::grid_none in a coordinate is no cell.
struct warp_end_t {
    std::int32_t x = stratum::grid_none;
    std::int32_t y = stratum::grid_none;
    std::int32_t facing = -1;
    bool operator==(const warp_end_t&) const = default;
};

// The two ends of a relocation: where the unit stood and where it goes.
struct warp_ends_t {
    warp_end_t from;
    warp_end_t to;
};

// A relocation. While it lives the unit stands at `to`; `finish` (or the
// destruction of the last shared owner) puts it back at `from`, or beside
// the unit it is linked to by a hold. Never keeps a unit alive.
class warping_t {
public:
    // Places `unit` (when it still exists) at the `to` end.
    warping_t(const warp_ends_t& ends, std::weak_ptr<unit::unit_t> target,
              std::weak_ptr<unit::unit_t> unit);
    warping_t(const warping_t&) = delete;
    warping_t& operator=(const warping_t&) = delete;
    // finish, then the references go.
    virtual ~warping_t();

    // Stands the unit (when it still exists) on the square of its own size
    // whose top-left cell is `at`, facing `at.facing`. No act, no check of
    // the cell.
    void place(const warp_end_t& at);
    // Ends the relocation: a unit held by another stands on its holder's
    // top-left cell facing from `from` toward the holder's centre (the
    // `from` facing when that has no direction); a unit that holds another
    // stands on its hold's anchor cell; any other unit goes back to `from`.
    // The unit reference is dropped, so a second call does nothing.
    void finish();

    const warp_ends_t& ends() const { return ends_; }
    // The warp's target, kept for the owner; the relocation does not use it.
    const std::weak_ptr<unit::unit_t>& target() const { return target_; }
    const std::weak_ptr<unit::unit_t>& unit() const { return unit_; }

private:
    warp_ends_t ends_;
    std::weak_ptr<unit::unit_t> target_;
    std::weak_ptr<unit::unit_t> unit_;
};

// The warp helper a skill use carries. The default one has no destination
// and lets every skill through; one with a destination (made by the valet's
// follow-up, see valet_turn.h) makes the relocation on first request and
// shares it while some user holds it.
class warpable_t {
public:
    warpable_t() = default;
    warpable_t(const warp_ends_t& ends, std::weak_ptr<unit::unit_t> target,
               std::weak_ptr<unit::unit_t> user);

    // The relocation of the user to the destination: the live one when some
    // user still holds it, else a new one (which places the user). Null
    // without the destination byte or when the user is gone.
    std::shared_ptr<warping_t> warping();

    // The origin (the user's top-left cell and facing) and the destination.
    warp_ends_t ends;
    // The unit whose position is the destination, and the user.
    std::weak_ptr<unit::unit_t> target;
    std::weak_ptr<unit::unit_t> user;
    // Held for the skill use; empty as made here.
    std::shared_ptr<void> held;
    // 1: every skill is allowed; 0: the AI's warp test applies.
    std::uint8_t unrestricted = 1;
    // 1 when a warp to the destination is asked for.
    std::uint8_t has_destination = 0;

private:
    std::weak_ptr<warping_t> warping_;
};

}  // namespace vessik::battle::logic
