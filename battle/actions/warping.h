// Using a skill from another place: the relocation object that stands a
// unit on a destination cell for as long as some user of it holds it, and
// the warp helper of the skill actions that makes and shares it. The
// relocation appends no orders; it only rewrites the unit's area and facing
// and puts the unit back when it ends. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

struct skill_list_entry_t;

// One end of a relocation: the top-left cell of the unit's area and its
// facing (0 to 7, -1 none); stratum::grid_none in a coordinate is no cell.
struct warp_end_t {
    std::int32_t x = stratum::grid_none;
    std::int32_t y = stratum::grid_none;
    std::int32_t facing = -1;
    bool operator==(const warp_end_t&) const = default;
};

// The unit's top-left cell and facing.
warp_end_t warp_origin_of(const unit::unit_t& unit);
// The cell of a grid index of the current floor with `facing`; the no-cell
// coordinates for an index that is negative or at or beyond the cell count.
warp_end_t warp_end_at(std::int64_t index, std::int32_t facing);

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

// A warp as a computer unit (the observer) sees it: where the observer
// stands and where the warping unit went, with the relocation of the
// observer to that place made on request and shared while some user holds
// it. The plain helper has no destination and lets every skill through.
class warpable_t {
public:
    // No cell and no facing at either end; always valid, not enabled.
    warpable_t() = default;
    // `ends` as given; not always valid, enabled.
    warpable_t(const warp_ends_t& ends, std::weak_ptr<unit::unit_t> target,
               std::weak_ptr<unit::unit_t> user);
    // The observer's warp toward the warping unit: `ends.from` is the
    // observer's top-left cell and facing; `ends.to` the destination the
    // current floor state's map holds for the warping unit's record id (the no-cell
    // coordinates for an index beyond the floor), or without an entry the
    // warping unit's own top-left cell and facing. Not always valid,
    // enabled.
    warpable_t(const std::shared_ptr<unit::unit_t>& warping_unit,
               const std::shared_ptr<unit::unit_t>& observer);

    // The relocation of the observer to the destination: null when not
    // enabled or when the observer is gone; the live one while some user
    // still holds it; else a new one (which places the observer), entered
    // once into the observer's list of warp locators.
    std::shared_ptr<warping_t> warping();
    // The observer when it is alive and is `unit`; else null.
    std::shared_ptr<unit::unit_t> observer_of(const unit::unit_t& unit) const;
    // Whether `skill` may be used with this warp: always when always valid,
    // else by the record test (bit 5 of byte 84 set, bit 1 of byte 81
    // clear).
    bool admits(const info::skillinf_t& skill) const;
    // When enabled, removes in place every candidate whose skill the skill
    // table lacks or whose record fails the record test, keeping the order
    // of the rest; otherwise leaves the list as it is.
    void filter(std::vector<skill_list_entry_t>& candidates) const;
    // Whether `unit`, the observer, notices a new warp of the live warping
    // unit, by the current floor state (read at the call, so that no
    // pointer to it outlives the floor). New: for a party warping unit, the
    // floor state's party-warp flag is set and its counter differs from the one the observer's
    // controller noted; for another, the floor state's map holds its record
    // id and the value kept with the map differs from the noted one.
    // Noticed: the rectangle distance of the two units (Chebyshev for
    // single cells) is within the observer's perception reach, and the
    // observer holds none of the entries 0x24000003, 0x24000006 and
    // 0x24000007.
    bool notices(const unit::unit_t& unit) const;

    // The observer's (user's) top-left cell and facing, and the
    // destination.
    warp_ends_t ends;
    // The warping unit (whose position is the destination) and the
    // observer (the user the relocation moves).
    std::weak_ptr<unit::unit_t> target;
    std::weak_ptr<unit::unit_t> user;
    // 1: every skill is allowed; 0: the record test applies.
    std::uint8_t unrestricted = 1;
    // 1 when the warp is in use: the relocation is made and the candidates
    // are filtered.
    std::uint8_t has_destination = 0;

private:
    std::weak_ptr<warping_t> warping_;
};

}  // namespace vessik::battle::logic
