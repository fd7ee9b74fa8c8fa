// The battle logic's services for the skill resolver's actions.
#include "battle/resolver/action_services.h"

#include <limits>
#include <utility>

#include "battle/actions/reservation_steps.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/presentation_builders.h"
#include "battle/system/system.h"
#include "battle/units/listener_walk.h"
#include "battle/units/npc_unit.h"
#include "battle/units/unit_controllers.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace vessik::battle::logic {

namespace {

// The conditions whose presence anywhere on the floor the actions test.
constexpr std::int32_t kMarkerConditionA = 0x24000012;
constexpr std::int32_t kMarkerConditionB = 0x24000021;

// A unit without a condition table counts as holding nothing.
bool holds_condition(const unit::unit_t& unit, std::int32_t id) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr) return false;
    // The id is compared with the one inside the entry's value, not with the map key, so the table
    // is walked instead of looked up.
    return std::any_of(table->begin(), table->end(),
                       [id](const auto& entry) { return entry.second.id == id; });
}

// Removes the records `concerned` picks: a kind-2 record appends the erasure
// of its release list when that is not empty, a kind-3 record frees its
// position.
template <typename Concerned>
void release_reservations_if(act::action_t& action, Concerned&& concerned) {
    // This is a reference to the stored map, so the erasures below change the saved reservations
    // themselves.
    auto& map = data::dung2_instance().reservations;
    for (auto at = map.begin(); at != map.end();) {
        const data::reserve_t<0>* record = at->second.get();
        // An entry with a null record is passed over and stays in the map whatever the predicate
        // says. The null test comes first because the predicate takes a reference.
        if (record == nullptr || !concerned(*record)) {
            ++at;
            continue;
        }
        // The kind is told by the record's dynamic type. A record that is neither of the two types
        // is erased with no further effect, and a null system skips the side effects but not the
        // erasure.
        if (const auto* release = dynamic_cast<const data::reserve_t<2>*>(record)) {
            if (action.system != nullptr) {
                std::vector<gameid::UNIT_ID> units = release_list(*action.system, release->fourth);
                if (!units.empty()) push_erase_actors(action, std::move(units));
            }
        } else if (const auto* hold = dynamic_cast<const data::reserve_t<3>*>(record)) {
            if (action.system != nullptr) release_position(*action.system, *hold, &action);
        }
        // The release work above reads the record through raw pointers, so it must be finished
        // before the erasure destroys it. The returned iterator replaces the one that has just
        // become invalid.
        at = map.erase(at);
    }
}

}  // namespace

std::shared_ptr<act::action_t> make_action_act(
    system_t* system, const act::user_t& user, std::uint8_t voice_always,
    const std::shared_ptr<Interface::warp_description_t>& destination, std::uint8_t voice_timing,
    const info::skillinf_t& skill, std::int32_t value) {
    auto action = std::make_shared<act::action_t>(system, skill, value, voice_timing, user,
                                                  voice_always != 0);
    // Without a destination the warp record stays as the constructor left it.
    if (destination) {
        const gameid::UNIT_ID player = system != nullptr ? active_player_place(*system).id : 0;
        action->warp = act::make_action_warp(static_cast<std::int32_t>(player), destination);
    }
    return action;
}

// The action takes ownership of the sub-order. Dropping null here keeps empty pointers out of the
// list for whoever walks it.
void push_sub_order(act::action_t& action, std::unique_ptr<act::suborder_t> suborder) {
    if (suborder) action.suborders.push_back(std::move(suborder));
}

void push_sub_order_front(act::action_t& action, std::unique_ptr<act::suborder_t> suborder) {
    // Repeated front insertions come out reversed: pushing A and then B leaves B, A, followed by
    // the earlier sub-orders.
    if (suborder) action.suborders.insert(action.suborders.begin(), std::move(suborder));
}

// The caller's vector is moved from and must not be relied on afterwards. An empty list would
// still append a sub-order, which is why the reservation sweeps test for that first.
void push_erase_actors(act::action_t& action, std::vector<gameid::UNIT_ID>&& units) {
    auto erase = std::make_unique<act::erase_actors_t>();
    erase->units = std::move(units);
    action.suborders.push_back(std::move(erase));
}

void push_erase_actor(act::action_t& action, gameid::UNIT_ID unit, std::shared_ptr<void> link,
                      bool late) {
    auto erase = std::make_unique<act::erase_actors_t>();
    erase->units = {unit};
    // A shared_ptr to void still destroys the object as its original type, so the sub-order can
    // hold any kind of link without knowing what it is.
    erase->object = std::move(link);
    erase->late = late;
    action.suborders.push_back(std::move(erase));
}

// The marks go to the old conditions and the effects to the new ones. The unit is recorded by id,
// so the sub-order holds no pointer to it.
void push_actor_condition_so(act::action_t& action, const unit::unit_t& unit,
                             std::vector<std::int32_t>&& marks,
                             std::vector<act::condition_effect_t>&& effects, bool late) {
    auto icons = std::make_unique<act::actor_condition_so>();
    icons->unit = unit.id();
    icons->old_conditions = std::move(marks);
    icons->new_conditions = std::move(effects);
    icons->late = late;
    action.suborders.push_back(std::move(icons));
}

void push_touch_ladar_so(act::action_t& action, std::vector<stratum::grid_no>&& cells) {
    auto touch = std::make_unique<act::touch_ladar_so>();
    touch->cells = std::move(cells);
    action.suborders.push_back(std::move(touch));
}

// The HP values are copied in as given, not read from the unit, so a later change to the unit does
// not alter a gauge already queued.
void push_show_hp(act::action_t& action, const unit::unit_t& unit, double hp_after, double hp_max,
                  std::int32_t footer_arg, bool immediate) {
    auto hp = std::make_unique<act::show_hp_t>();
    hp->side = static_cast<std::int32_t>(unit.flags());
    hp->unit = unit.id();
    hp->hp_after = hp_after;
    hp->hp_max = hp_max;
    hp->footer_arg = footer_arg;
    hp->immediate = immediate;
    action.suborders.push_back(std::move(hp));
}

void push_shake_so(act::action_t& action, double amplitude, double duration, bool late,
                   double lead) {
    auto shake = std::make_unique<act::shake_so>();
    shake->amplitude = amplitude;
    shake->duration = duration;
    shake->late = late;
    shake->lead = lead;
    action.suborders.push_back(std::move(shake));
}

// Zero is a real amount, so absence needs its own value: NaN for the floating-point fields,
// kUnsetValue for the others. NaN compares unequal even to itself, so a test for an absent HP or
// DP needs isnan, not an equality.
std::unique_ptr<act::show_consumed_t> make_show_consumed(gameid::UNIT_ID unit) {
    auto shown = std::make_unique<act::show_consumed_t>();
    shown->unit = unit;
    shown->hp = std::numeric_limits<double>::quiet_NaN();
    shown->mp = act::kUnsetValue;
    shown->tp = act::kUnsetValue;
    shown->dp = std::numeric_limits<float>::quiet_NaN();
    shown->hp_max = std::numeric_limits<double>::quiet_NaN();
    shown->mp_max = act::kUnsetValue;
    shown->tp_max = act::kUnsetValue;
    shown->dp_max = std::numeric_limits<float>::quiet_NaN();
    return shown;
}

std::shared_ptr<act::del_unit_actor_t> make_del_unit_actor(gameid::UNIT_ID object) {
    auto order = std::make_shared<act::del_unit_actor_t>();
    order->target = object;
    order->time = 0.0;
    return order;
}

std::shared_ptr<act::discard_t> make_discard(const unit::unit_t& unit,
                                             const std::shared_ptr<void>& object) {
    auto order = std::make_shared<act::discard_t>();
    order->unit = unit.id();
    // The pointer is copied, so the order becomes one more owner and the object lives at least as
    // long as the order holds it.
    order->objects.push_back(object);
    return order;
}

void refresh_condition_marks(system_t& system, act::action_t& action) {
    // The shared conditions are reset before the loop, so that no unit's marks are read while the
    // old ones are still in place.
    unit::append_conditions_reset();
    for (const auto& [id, object] : system.units) {
        // The map also holds objects that are not units; the cast gives null for those, and for an
        // empty pointer too.
        auto* unit = dynamic_cast<unit::unit_t*>(object.get());
        if (unit == nullptr) continue;
        // The caches must go before the next statement reads the two mark lists, or the refresh
        // could show marks from before the change.
        unit->invalidate_caches();
        push_actor_condition_so(action, *unit, unit->condition_marks(), unit->effect_marks(),
                                /*late=*/false);
    }
}

// A record belongs to a unit when its first field, taken as unsigned 32 bits to match the set, is
// one of the ids. An empty set releases nothing.
void release_reservations_in(const unit_id_set_t& units, act::action_t& action) {
    release_reservations_if(action, [&](const data::reserve_t<0>& record) {
        return units.contains(static_cast<std::uint32_t>(record.first));
    });
}

void release_all_reservations(act::action_t& action) {
    release_reservations_if(action, [](const data::reserve_t<0>&) { return true; });
}

// This walk differs from the shared sweep in what it erases. A unit with one record each of kinds
// 1, 2 and 3 ends with the kind-1 and kind-3 records still in the map.
void release_unit_reservations(const unit::unit_t& unit, act::action_t& action) {
    auto& map = data::dung2_instance().reservations;
    for (auto at = map.begin(); at != map.end();) {
        const data::reserve_t<0>* record = at->second.get();
        if (record == nullptr || static_cast<std::uint32_t>(record->first) != unit.id()) {
            ++at;
            continue;
        }
        // There is no erasure here: the record goes on to the kind-2 test below, which alone
        // decides whether it leaves the map.
        if (const auto* hold = dynamic_cast<const data::reserve_t<3>*>(record))
            if (action.system != nullptr) release_position(*action.system, *hold, &action);
        const auto* release = dynamic_cast<const data::reserve_t<2>*>(record);
        if (release == nullptr) {
            ++at;
            continue;
        }
        // A kind-2 record ends with the unit, and the objects of its type go
        // with their figures.
        if (action.system != nullptr) {
            // The list is built from the record's fourth field, so it has to be taken before the
            // erasure.
            std::vector<gameid::UNIT_ID> units = release_list(*action.system, release->fourth);
            if (!units.empty()) push_erase_actors(action, std::move(units));
        }
        at = map.erase(at);
    }
}

bool any_unit_has_marker_condition(system_t& system, bool fallback) {
    // The walk goes over the registered listeners, not the unit map, and listeners that are not
    // units answer false. It runs even when the fallback is already true.
    const bool found = event_broadcast(system.listeners, [](unit::object_t& object) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(&object);
        return unit != nullptr && (holds_condition(*unit, kMarkerConditionA) ||
                                   holds_condition(*unit, kMarkerConditionB));
    });
    return found || fallback;
}

bool ai_remembers(unit::unit_t& unit, std::int32_t id, std::int32_t sense) {
    // Returning before the AI is reached means a query with sense 0 does not switch the recording
    // on.
    if (sense == 0) return true;
    if (dynamic_cast<unit::npc_unit_t*>(&unit) == nullptr) return true;
    const std::shared_ptr<ai_t>& ai = unit.controllers().ai;
    // This stays false when the unit has no AI, so a positive sense then fails and a negative one
    // holds.
    bool known = false;
    if (ai) {
        // Asking has a lasting side effect: the AI records from now on. The answer itself comes
        // from what the set already holds, so with an empty set sense 1 gives false and sense -1
        // gives true.
        ai->tracking_used_skills = true;
        known = ai->used_skills.contains(id);
    }
    return sense > 0 ? known : !known;
}

}  // namespace vessik::battle::logic
