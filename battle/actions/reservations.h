// Reservations: records of the floor-state save record that make something
// happen on the floor some turns later. Kind 1 only marks time, kind 2 ends
// with the release of the objects of one type, kind 3 holds a unit at a
// cell until it ends. The reservation actions create or cancel them in
// their before-compute hook; the round-end upkeep counts them down once per
// round and fires those whose delay ran out.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/resolver/logic_action.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// What a reservation action's effect record supplies.
struct reserve_effect_t {
    std::int32_t id = 0;              // the effect record's own id
    std::int32_t reservation_id = 0;  // 0: none
    std::int32_t turns = 0;           // negative: cancel
    std::int32_t type = 0;            // the type value (kind 2)
};

// The work of a reservation action of kind N (1, 2 or 3) for one effect.
template <int N>
class reservation_t {
public:
    static_assert(N >= 1 && N <= 3);
    // `presentation` is the action's presentation action, or null.
    reservation_t(const reserve_effect_t& effect, std::shared_ptr<unit::unit_t> user,
                  act::action_t* presentation)
        : effect_(effect), user_(std::move(user)), presentation_(presentation) {}

    // A turn count of 0 or more creates a record of kind N with the delay
    // 2 x turns + 1 under the effect's reservation id (its own id with bit 23
    // cleared when it has none); a negative count removes every kind-N
    // record whose reservation id equals the effect's, after the release
    // step of its kind. Always true.
    bool before_compute();

private:
    reserve_effect_t effect_;
    std::shared_ptr<unit::unit_t> user_;
    act::action_t* presentation_;
};

extern template class reservation_t<1>;
extern template class reservation_t<2>;
extern template class reservation_t<3>;

// The reservation actions (kinds 87, 88 and 89): the effect row's p0 is
// the reservation id (unset or 0: none), p1 the turn count, p2 the type of
// a kind-2 reservation. The whole effect happens in the before-compute
// hook, for the user; the application takes no effect.
template <int N>
class reserve_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    // Always true.
    bool global_before_compute(target_list_t& targets) override;
};

extern template class reserve_t<1>;
extern template class reserve_t<2>;
extern template class reserve_t<3>;

// Lowers every record's delay by 1 when its unit is fast or slow, else by 2
// (also when the unit is gone), in map order (kind 1, then 2, then 3,
// insertion order within a kind), and fires and removes each record whose
// delay is no longer above 0. `partner` goes to the kind-3 firing; the
// firing steps lock `last_actor` for the subject of their orders.
void count_down_reservations(act::act_list_t& acts, system_t& system, const unit::unit_t* partner,
                             const std::weak_ptr<unit::unit_t>& last_actor);

}  // namespace vessik::battle::logic
