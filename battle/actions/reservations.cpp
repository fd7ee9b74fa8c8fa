// Creating, cancelling and counting down reservations (see the header).
#include "battle/actions/reservations.h"

#include <cstdint>
#include <utility>

#include "battle/actions/reservation_steps.h"
#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "data/save/data_store.h"
#include "data/save/floor_reserve.h"
#include "data/save/save_record.h"

namespace vessik::battle::logic {
namespace {

// Creates, cancels and counts down the records in the reservations map of data::dung2_instance(),
// the state these functions share. An action enters through global_before_compute();
// before_compute() then picks create() or cancel() by the sign of the turn count.
// count_down_reservations() later lowers the delay kept in `third` and fires the records that have
// run out. The dynamic type of a record selects its release or firing step, and that step runs
// before the record is erased.
constexpr std::int32_t kEffectRowBit = 0x00800000;
constexpr std::int32_t kUnsetParam = INT32_MIN;

data::reserve_ptr_t make_record(std::int32_t kind) {
    switch (kind) {
        case 1:
            return std::make_unique<data::reserve_t<1>>();
        case 2:
            return std::make_unique<data::reserve_t<2>>();
        default:
            return std::make_unique<data::reserve_t<3>>();
    }
}

void create(std::int32_t kind, const reserve_effect_t& effect, unit::unit_t& user,
            act::action_t* presentation) {
    data::reserve_ptr_t record = make_record(kind);
    // `first` ties the record to its user: countdown_step() casts it back to find the unit, and
    // the boss guard compares it in this same signed form.
    record->first = static_cast<std::int32_t>(user.id());
    record->id = effect.reservation_id != 0 ? effect.reservation_id : effect.id & ~kEffectRowBit;
    // Saturates: a huge turn count keeps the longest delay.
    const std::int64_t delay = 2 * std::int64_t{effect.turns} + 1;
    // Turns 3 gives a delay of 7 and turns 0 gives 1; from turns 1073741824 upwards the result is
    // INT32_MAX.
    record->third = delay > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(delay);
    auto* hold = dynamic_cast<data::reserve_t<3>*>(record.get());
    if (auto* release = dynamic_cast<data::reserve_t<2>*>(record.get()))
        release->fourth = effect.type;
    // The cell has to be read before reserve_position() takes the unit off the grid.
    if (hold != nullptr) {
        hold->fourth = user.area().x0;
        hold->fifth = user.area().y0;
    }
    // Moving the unique_ptr leaves the record at its address, so `hold` can still be used below.
    data::dung2_instance().reservations.emplace(kind, std::move(record));
    if (hold != nullptr) reserve_position(user, *hold, presentation);
}

// Removes the kind's records that carry the effect's reservation id (not
// the fallback id a record may have been made under).
void cancel(std::int32_t kind, const reserve_effect_t& effect, system_t* system,
            act::action_t* presentation) {
    auto& map = data::dung2_instance().reservations;
    for (auto at = map.begin(); at != map.end();) {
        data::reserve_t<0>* record = at->second.get();
        if (record == nullptr || record->kind != kind || record->id != effect.reservation_id) {
            ++at;
            continue;
        }
        if (const auto* release = dynamic_cast<const data::reserve_t<2>*>(record)) {
            // release_list() takes units out of the registry, so it runs only when there is also
            // an action to carry the removal of their figures. The record is erased either way.
            if (system != nullptr && presentation != nullptr) {
                auto erase = std::make_unique<act::erase_actors_t>();
                erase->units = release_list(*system, release->fourth);
                if (!erase->units.empty()) presentation->suborders.push_back(std::move(erase));
            }
        } else if (const auto* hold = dynamic_cast<const data::reserve_t<3>*>(record)) {
            if (system != nullptr) release_position(*system, *hold, presentation);
        }
        // erase() answers the next entry, so the loop header does not advance. `release` and
        // `hold` point into the record and must not be used after this.
        at = map.erase(at);
    }
}

// 1 for a unit whose speed state is not 0; 2 for one of normal speed and
// for a unit no longer in the map.
std::int32_t countdown_step(system_t& system, std::int32_t unit_id) {
    const auto found = system.units.find(static_cast<std::uint32_t>(unit_id));
    if (found == system.units.end()) return 2;
    const auto* unit = dynamic_cast<const unit::unit_t*>(found->second.get());
    if (unit == nullptr) return 2;
    return unit->speed_state() != 0 ? 1 : 2;
}

}  // namespace

template <int N>
bool reservation_t<N>::before_compute() {
    if (!user_) return true;
    if (effect_.turns >= 0)
        create(N, effect_, *user_, presentation_);
    else
        cancel(N, effect_, user_->system(), presentation_);
    return true;
}

// The member templates are defined in this source file and the header declares them extern, so
// other sources link against these instantiations.
template class reservation_t<1>;
template class reservation_t<2>;
template class reservation_t<3>;

template <int N>
bool reserve_t<N>::global_before_compute(target_list_t& /*targets*/) {
    if (user == nullptr) return true;
    // INT32_MIN marks an unset p0 and becomes 0, which makes create() fall back to the effect's
    // own id.
    const std::int32_t id = effect.param(0);
    const reserve_effect_t reservation{effect.id(), id == kUnsetParam ? 0 : id, effect.param(1),
                                       effect.param(2)};
    return reservation_t<N>(reservation, user->unit_ref, act).before_compute();
}

template class reserve_t<1>;
template class reserve_t<2>;
template class reserve_t<3>;

void count_down_reservations(act::act_list_t& acts, system_t& system, const unit::unit_t* partner,
                             const std::weak_ptr<unit::unit_t>& last_actor) {
    auto& map = data::dung2_instance().reservations;
    for (auto at = map.begin(); at != map.end();) {
        data::reserve_t<0>* record = at->second.get();
        if (record == nullptr) {
            at = map.erase(at);
            continue;
        }
        // At step 2 a delay of 7 runs 5, 3, 1, -1 and fires on the fourth count; at step 1 it
        // reaches 0 on the seventh.
        const std::int32_t step = countdown_step(system, record->first);
        // Saturates at the bottom: a record near INT32_MIN still fires.
        record->third = record->third < INT32_MIN + step ? INT32_MIN : record->third - step;
        if (record->third > 0) {
            ++at;
            continue;
        }
        // A kind-1 record matches neither cast and is simply removed. The firing steps must leave
        // this entry in the map, since `at` is still needed to erase it.
        if (const auto* release = dynamic_cast<const data::reserve_t<2>*>(record))
            fire_release(*release, acts, system, last_actor);
        else if (const auto* hold = dynamic_cast<const data::reserve_t<3>*>(record))
            fire_position(*hold, acts, system, partner, last_actor);
        at = map.erase(at);
    }
}

}  // namespace vessik::battle::logic
