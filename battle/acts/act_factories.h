// The factories of the orders about one unit or about a unit with its
// partner (the unit acting on its behalf or with it). One rule addresses
// them all, so that the presentation tells the two forms apart:
//   - alone: the unit is the subject, no id list, the order does not chain
//     by unit and (unless the order's row says otherwise) waits for the
//     unit's actor;
//   - with a partner: no subject, the ids [unit, partner], neither flag.
// The log lines follow the same rule (make_unit_log_act in logic_log.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_hp_change.h"
#include "battle/acts/act_orders.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// Fills the base of `order` by the unit-pair rule; `single_waits` is the
// wait flag of the form without a partner.
void address_unit_pair(act::toppable_t& order, const unit::unit_t& unit,
                       const unit::unit_t* partner, bool single_waits = true);

template <typename Order>
std::shared_ptr<Order> make_unit_pair_order(const unit::unit_t& unit, const unit::unit_t* partner,
                                            bool single_waits = true) {
    auto order = std::make_shared<Order>();
    address_unit_pair(*order, unit, partner, single_waits);
    return order;
}

// A level-change display of `target`'s level, HP and maximum HP; the caller
// fills what it gained and how it is shown.
std::shared_ptr<act::change_lv_t> make_change_lv(const unit::unit_t& unit,
                                                 const unit::unit_t* partner,
                                                 const unit::unit_t& target);
// A btSingly display from `from` to `to`: scale 1.0 alone, 0.0 with a
// partner. It never waits for actors, in either form.
std::shared_ptr<act::singly_od> make_singly_od(const unit::unit_t& unit,
                                               const unit::unit_t* partner, std::int32_t singly_id,
                                               const Interface::rs_volume_t& from,
                                               const Interface::rs_volume_t& to);
// The btSingly display of the unit alone, from and to the same `volume`,
// at the caller's `scale`; unlike the pair rule's form it waits for the
// unit's actor.
std::shared_ptr<act::singly_od> make_singly_od_single(const unit::unit_t& unit,
                                                      std::int32_t singly_id,
                                                      const Interface::rs_volume_t& volume,
                                                      double scale);
// The footer of floor object `object_id` with its display value.
std::shared_ptr<act::footer_t> make_footer(const unit::unit_t& unit, const unit::unit_t* partner,
                                           gameid::UNIT_ID object_id, act::footer_value_t value);
// The condition marks of the unit's figure (moved in).
std::shared_ptr<act::actor_condition_t> make_actor_condition(
    const unit::unit_t& unit, const unit::unit_t* partner, std::vector<std::int32_t> marks,
    std::vector<act::condition_effect_t> display);
// A sound with the unit's speech (both moved in); the unit is the target.
std::shared_ptr<act::se_speak_t> make_se_speak(const unit::unit_t& unit,
                                               const unit::unit_t* partner, act::text_t sound,
                                               act::speech_list_t speech);
// The unit's HP change; neither form waits for actors.
std::shared_ptr<act::change_hp_t> make_change_hp(const unit::unit_t& unit,
                                                 const unit::unit_t* partner,
                                                 const act::hp_change_t& change);
// One floating number over the unit, shown after `delay` seconds; neither
// form waits for actors.
std::shared_ptr<act::pop_hp_t> make_pop_hp(const unit::unit_t& unit, const unit::unit_t* partner,
                                           const act::hp_change_t& change, double delay);

}  // namespace vessik::battle::logic
