// The unit-pair order factories (see the header).
#include "battle/acts/act_factories.h"

#include <utility>

namespace vessik::battle::logic {

// Writes the same base fields in both forms, so an order addressed earlier keeps nothing of its
// old address. For unit 7 with partner 9 the order ends with unit 0, ids {7, 9} and no wait; for
// unit 7 alone it ends with unit 7, no ids and the wait flag as given. make_unit_pair_order runs
// this on a new order before a factory fills in its own fields.
void address_unit_pair(act::toppable_t& order, const unit::unit_t& unit,
                       const unit::unit_t* partner, bool single_waits) {
    order.chain_by_unit = false;
    order.lane = 0;
    if (partner != nullptr) {
        order.unit = 0;
        order.units = {unit.id(), partner->id()};
        // With a partner the caller's single_waits is ignored: this form does not wait, whatever
        // was asked.
        order.wait_for_actors = false;
    } else {
        order.unit = unit.id();
        order.units.clear();
        order.wait_for_actors = single_waits;
    }
}

std::shared_ptr<act::change_lv_t> make_change_lv(const unit::unit_t& unit,
                                                 const unit::unit_t* partner,
                                                 const unit::unit_t& target) {
    // The figures are read from the target at this moment, so a level or HP change made later does
    // not reach the order. The target may be another unit than the one the pair rule addresses.
    auto order = make_unit_pair_order<act::change_lv_t>(unit, partner);
    order->target = target.id();
    order->level = target.level();
    order->hp_after = target.hp();
    order->hp_max = target.max_hp();
    order->focus_rect = act::rect_of(target);
    return order;
}

std::shared_ptr<act::singly_od> make_singly_od(const unit::unit_t& unit,
                                               const unit::unit_t* partner, std::int32_t singly_id,
                                               const Interface::rs_volume_t& from,
                                               const Interface::rs_volume_t& to) {
    auto order = make_unit_pair_order<act::singly_od>(unit, partner, /*single_waits=*/false);
    order->singly_id = singly_id;
    order->from = from;
    order->to = to;
    order->scale = partner != nullptr ? 0.0 : 1.0;
    return order;
}

std::shared_ptr<act::singly_od> make_singly_od_single(const unit::unit_t& unit,
                                                      std::int32_t singly_id,
                                                      const Interface::rs_volume_t& volume,
                                                      double scale) {
    // The null partner selects the alone form, and leaving single_waits at its default of true is
    // what makes this order wait, where make_singly_od passes false.
    auto order = make_unit_pair_order<act::singly_od>(unit, nullptr);
    order->singly_id = singly_id;
    order->from = volume;
    order->to = volume;
    order->scale = scale;
    return order;
}

std::shared_ptr<act::footer_t> make_footer(const unit::unit_t& unit, const unit::unit_t* partner,
                                           gameid::UNIT_ID object_id, act::footer_value_t value) {
    auto order = make_unit_pair_order<act::footer_t>(unit, partner);
    // The target is the floor object, while the unit stays in the base as subject or first id.
    order->target = object_id;
    order->footer = std::move(value);
    return order;
}

std::shared_ptr<act::actor_condition_t> make_actor_condition(
    const unit::unit_t& unit, const unit::unit_t* partner, std::vector<std::int32_t> marks,
    std::vector<act::condition_effect_t> display) {
    auto order = make_unit_pair_order<act::actor_condition_t>(unit, partner);
    // With a partner the base names no subject (unit is 0), so the target is what still singles
    // out the unit from the pair.
    order->target = unit.id();
    order->old_conditions = std::move(marks);
    order->new_conditions = std::move(display);
    return order;
}

std::shared_ptr<act::se_speak_t> make_se_speak(const unit::unit_t& unit,
                                               const unit::unit_t* partner, act::text_t sound,
                                               act::speech_list_t speech) {
    auto order = make_unit_pair_order<act::se_speak_t>(unit, partner);
    order->target = unit.id();
    order->sound = std::move(sound);
    order->speech = std::move(speech);
    return order;
}

std::shared_ptr<act::change_hp_t> make_change_hp(const unit::unit_t& unit,
                                                 const unit::unit_t* partner,
                                                 const act::hp_change_t& change) {
    // The explicit false replaces the template's default of true, which would make the alone form
    // wait for the unit's actor.
    auto order = make_unit_pair_order<act::change_hp_t>(unit, partner, /*single_waits=*/false);
    order->target = unit.id();
    order->hp = change;
    return order;
}

std::shared_ptr<act::pop_hp_t> make_pop_hp(const unit::unit_t& unit, const unit::unit_t* partner,
                                           const act::hp_change_t& change, double delay) {
    auto order = make_unit_pair_order<act::pop_hp_t>(unit, partner, /*single_waits=*/false);
    order->target = unit.id();
    order->hp = change;
    order->delay = delay;
    return order;
}

}  // namespace vessik::battle::logic
