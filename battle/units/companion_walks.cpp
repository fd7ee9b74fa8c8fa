// Companion walks of the battle system.
#include "battle/units/companion_walks.h"

#include "battle/units/listener_walk.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

// Only companions are entered into the map; anything else is passed over.
const unit::unit_t* as_unit(const unit::object_t& object) {
    // The cast yields null for an object of another type, so each caller tests the result before
    // using it.
    return dynamic_cast<const unit::unit_t*>(&object);
}

}  // namespace

void record_active_valets(listener_map_t& listeners) {
    event_broadcast(listeners, [](unit::object_t& object) {
        const unit::unit_t* companion = as_unit(object);
        // The null test has to come first, since the passive is asked through the pointer.
        if (companion == nullptr || !companion->has_passive(kActiveValetPassive)) return;
        const info::unitinf_t& record = companion->base_record();
        // A companion without a base record has no id to enter. change() is called only for an id
        // that is entered, so a walk that finds no valet leaves the set unmarked.
        if (record) data::sections().avalet.change().insert(record.id());
    });
}

std::vector<std::shared_ptr<unit::unit_t>> collect_companions(listener_map_t& listeners,
                                                              bool living) {
    std::vector<std::shared_ptr<unit::unit_t>> companions;
    event_broadcast(listeners, [&](unit::object_t& object) {
        const unit::unit_t* companion = as_unit(object);
        if (companion == nullptr || companion->has_passive(kActiveValetPassive)) return;
        // With `living` false the HP is not looked at, so fallen companions are collected too;
        // with it true, 0.5 counts as fallen and 1.0 as living.
        if (!living || companion->hp() >= 1.0)
            companions.push_back(std::static_pointer_cast<unit::unit_t>(object.shared_from_this()));
    });
    return companions;
}

// Unlike collect_companions, this does not leave out companions with the active-valet passive, so
// it can answer true while that list is empty.
bool has_companion(listener_map_t& listeners, bool living) {
    return event_broadcast(listeners, [&](unit::object_t& object) {
        const unit::unit_t* companion = as_unit(object);
        return companion != nullptr && (!living || companion->hp() >= 1.0);
    });
}

}  // namespace vessik::battle
