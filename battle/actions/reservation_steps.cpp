// The reservations' steps over the placement operations (see the header).
#include "battle/actions/reservation_steps.h"

#include "battle/system/system.h"
#include "battle/units/unit_placement.h"

namespace vessik::battle::logic {
namespace {

// The partner as the battle holds it, so that it can be moved.
unit::unit_t* mutable_unit(system_t& system, const unit::unit_t* unit) {
    // The id lookup yields a unit that may be changed without casting away const. A null partner,
    // an id no longer in the map and an object that is not a unit all give null.
    if (unit == nullptr) return nullptr;
    const auto found = system.units.find(unit->id());
    if (found == system.units.end()) return nullptr;
    return dynamic_cast<unit::unit_t*>(found->second.get());
}

}  // namespace

// The record plays no part in this step; only the user and the presentation are passed on.
void reserve_position(unit::unit_t& user, const data::reserve_t<3>& /*record*/,
                      act::action_t* presentation) {
    take_unit_off_floor(presentation, user);
}

void release_position(system_t& system, const data::reserve_t<3>& record, act::action_t* action) {
    restore_reserved_unit(system, record, action);
}

std::vector<gameid::UNIT_ID> release_list(system_t& system, std::int32_t type) {
    return take_registered_units(system, type);
}

void fire_release(const data::reserve_t<2>& record, act::act_list_t& acts, system_t& system,
                  const std::weak_ptr<unit::unit_t>& last_actor) {
    // Locking keeps the last actor alive for the whole call; if it is already gone, a null pointer
    // is handed on.
    const std::shared_ptr<unit::unit_t> subject = last_actor.lock();
    remove_units_by_kind(record.fourth, acts, system, subject.get());
}

void fire_position(const data::reserve_t<3>& record, act::act_list_t& acts, system_t& system,
                   const unit::unit_t* partner, const std::weak_ptr<unit::unit_t>& last_actor) {
    // As in fire_release, an expired actor becomes null. The partner may be null as well when the
    // battle no longer holds it.
    const std::shared_ptr<unit::unit_t> subject = last_actor.lock();
    return_unit_to_floor(acts, system, record, mutable_unit(system, partner), subject.get());
}

}  // namespace vessik::battle::logic
