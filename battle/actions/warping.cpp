// The relocation of a unit for a skill used from another place, and the
// warp helper that makes it.
#include "battle/actions/warping.h"

#include <algorithm>
#include <utility>

#include "battle/ai/ai_candidates.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/npc_turn.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace vessik::battle::logic {

// The move happens during construction, so making the object is what stands the unit at `to`. A
// unit that is already gone makes it a no-op.
warping_t::warping_t(const warp_ends_t& ends, std::weak_ptr<unit::unit_t> target,
                     std::weak_ptr<unit::unit_t> unit)
    : ends_(ends), target_(std::move(target)), unit_(std::move(unit)) {
    place(ends_.to);
}

// After an explicit finish the unit reference is empty, so this second call changes nothing.
warping_t::~warping_t() {
    finish();
}

void warping_t::place(const warp_end_t& at) {
    const std::shared_ptr<unit::unit_t> u = unit_.lock();
    if (u == nullptr) return;
    const std::int32_t size = u->size();
    // The far edges are exclusive: a unit of size 2 placed at (4, 7) gets {4, 7, 6, 9}, which
    // covers columns 4 and 5 and rows 7 and 8.
    u->place({at.x, at.y, at.x + size, at.y + size}, at.facing);
}

void warping_t::finish() {
    // Being held is tested before holding, so a held unit follows its holder. Each branch drops
    // unit_ after its place call, because place locks unit_ itself and would otherwise move
    // nothing.
    const std::shared_ptr<unit::unit_t> u = unit_.lock();
    if (u != nullptr) {
        if (const std::shared_ptr<unit::unit_t> holder = u->hugged_by()) {
            const unit::area_t& h = holder->area();
            // The direction is measured from the stored `from` cell, not from the destination
            // where the unit stands now.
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
    // A unit that is gone gets here too, and place then returns without effect.
    place(ends_.from);
    unit_.reset();
}

namespace {

// A party unit's side flag.
constexpr std::uint32_t kPartyFlag = 0x01;
// Entries under which an observer notices no warp.
constexpr std::int32_t kUnnoticingEntries[] = {0x24000003, 0x24000006, 0x24000007};

// The null test comes first, so the bits are read from an existing record only.
bool warp_admits_record(const info::skillinf_t& record) {
    return record && skill_bit(record, 0x54, 5) && !skill_bit(record, 0x51, 1);
}

void drop_unwarpable(std::vector<skill_list_entry_t>& candidates) {
    std::erase_if(candidates, [](const skill_list_entry_t& entry) {
        return !warp_admits_record(record_of(entry));
    });
}

}  // namespace

warp_end_t warp_origin_of(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0, unit.direction()};
}

warp_end_t warp_end_at(std::int64_t index, std::int32_t facing) {
    const std::uint32_t width = stratum::grid_width;
    // The zero width test guards the division below. With a width of 20, index 45 gives x = 45 %
    // 20 = 5 and y = 45 / 20 = 2.
    if (index < 0 || index >= static_cast<std::int64_t>(stratum::grid_count) || width == 0)
        return {stratum::grid_none, stratum::grid_none, facing};
    return {static_cast<std::int32_t>(index % width), static_cast<std::int32_t>(index / width),
            facing};
}

warpable_t::warpable_t(const warp_ends_t& ends, std::weak_ptr<unit::unit_t> target,
                       std::weak_ptr<unit::unit_t> user)
    : ends(ends),
      target(std::move(target)),
      user(std::move(user)),
      unrestricted(0),
      has_destination(1) {}

// Both pointers must be non-null, since they are dereferenced while the members are initialized.
// `ends.to` starts as the warping unit's present position and is replaced when the floor state has
// an entry.
warpable_t::warpable_t(const std::shared_ptr<unit::unit_t>& warping_unit,
                       const std::shared_ptr<unit::unit_t>& observer)
    : ends{warp_origin_of(*observer), warp_origin_of(*warping_unit)},
      target(warping_unit),
      user(observer),
      unrestricted(0),
      has_destination(1) {
    const data::dung2_value_t& floor = data::dung2_instance();
    const auto entry = floor.states.find(warping_unit->current_record().id());
    // The cast to unsigned turns a negative stored value into a large index, -1 into 4294967295,
    // so warp_end_at judges it by the upper bound.
    if (entry != floor.states.end())
        ends.to = warp_end_at(static_cast<std::uint32_t>(entry->second.value), entry->second.third);
}

std::shared_ptr<warping_t> warpable_t::warping() {
    if (has_destination == 0) return nullptr;
    const std::shared_ptr<unit::unit_t> observer = user.lock();
    if (observer == nullptr) return nullptr;
    // The cache is weak, so this helper does not prolong the relocation: once the last outside
    // owner lets go, the observer is put back and the next request moves it again.
    if (std::shared_ptr<warping_t> live = warping_.lock()) return live;
    auto made = std::make_shared<warping_t>(ends, target, user);
    warping_ = made;
    // Expired locators are trimmed from the end only; one that sits before a live locator stays,
    // so readers of the list must expect expired entries.
    std::vector<std::weak_ptr<warping_t>>& locators = unit_ai_get(*observer).warp_locators;
    while (!locators.empty() && locators.back().expired()) locators.pop_back();
    locators.push_back(made);
    return made;
}

// Identity is by address, not by record id. The returned owner keeps the observer alive for the
// caller.
std::shared_ptr<unit::unit_t> warpable_t::observer_of(const unit::unit_t& unit) const {
    std::shared_ptr<unit::unit_t> observer = user.lock();
    return observer.get() == &unit ? observer : nullptr;
}

bool warpable_t::admits(const info::skillinf_t& skill) const {
    return unrestricted != 0 || warp_admits_record(skill);
}

// This depends on has_destination, while admits depends on unrestricted; code that changes one
// flag by hand must consider the other.
void warpable_t::filter(std::vector<skill_list_entry_t>& candidates) const {
    if (has_destination != 0) drop_unwarpable(candidates);
}

bool warpable_t::notices(const unit::unit_t& unit) const {
    const std::shared_ptr<unit::unit_t> observer = observer_of(unit);
    const std::shared_ptr<unit::unit_t> warping_unit = target.lock();
    if (observer == nullptr || warping_unit == nullptr) return false;
    const data::dung2_value_t& floor = data::dung2_instance();
    // The noted marks are compared but not updated here, so repeated calls give the same answer
    // until the controller's marks or the floor state change.
    const ai_t& noted = unit_ai_get(*observer);
    if ((warping_unit->flags() & kPartyFlag) != 0) {
        if (!floor.flag || floor.change_counter1 == noted.first_floor_mark) return false;
    } else if (floor.states.count(warping_unit->current_record().id()) == 0 ||
               floor.change_counter2 == noted.second_floor_mark) {
        return false;
    }
    // A distance equal to the reach still counts as noticed: with a reach of 5, 5 passes and 6
    // does not.
    if (rect_distance(area_rect(*observer), area_rect(*warping_unit)) >
        perception_reach(*observer).reach)
        return false;
    return std::none_of(std::begin(kUnnoticingEntries), std::end(kUnnoticingEntries),
                        [&](std::int32_t id) { return observer->has_passive_id(id); });
}

}  // namespace vessik::battle::logic
