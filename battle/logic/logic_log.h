// The turn logic's log constructors: log-line orders for the act list and
// log-line sub-orders pushed onto the skill action being resolved. Every
// line is stamped with the show-log counter when it is made, so that lines
// of one turn keep their order.
#pragma once

#include <memory>
#include <utility>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// A log line about no unit: no subject, no unit ids, neither flag set (it
// neither chains by unit nor waits for actors). The text is shared.
std::unique_ptr<act::log_t> make_log_act(const act::text_t& text);

// A log line about `unit`. With a partner: no subject, the ids [unit,
// partner], neither flag set. Without one (`partner` null): the unit is the
// subject, the id list is empty and the line waits for the unit's actor.
std::shared_ptr<act::log_t> make_unit_log_act(const unit::unit_t& unit, const unit::unit_t* partner,
                                              const act::text_t& text);
// A log line with `unit` as its subject that neither chains by unit nor
// waits for actors. The text is shared.
std::unique_ptr<act::log_t> make_log_act_for(const unit::unit_t& unit, const act::text_t& text);

// Appends to `acts` a log line about the use: its subject is the use's
// user when it has one (`user` not null), else `unit`; the line neither
// chains by unit nor waits for actors, and the text is shared.
void append_use_log(act::act_list_t& acts, const unit::unit_t& unit, const unit::unit_t* user,
                    const act::text_t& text);

// A log line at timing N, stamped with the show-log counter now, taking the
// text (the caller's handle is left empty); no owner, no payload. The caller
// appends it.
template <int N>
std::unique_ptr<act::show_log_t<N>> make_show_log(act::text_t&& text) {
    return std::make_unique<act::show_log_t<N>>(std::move(text), std::weak_ptr<void>());
}

// Appends a log line at timing N to the action's sub-orders, taking the text
// (the caller's handle is left empty); returns the new sub-order, which the
// action owns.
template <int N>
act::show_log_t<N>* push_show_log(act::action_t& action, act::text_t&& text) {
    auto line = make_show_log<N>(std::move(text));
    auto* raw = line.get();
    action.suborders.push_back(std::move(line));
    return raw;
}

// The same, sharing the text (the caller keeps its handle).
template <int N>
act::show_log_t<N>* push_show_log_copy(act::action_t& action, const act::text_t& text) {
    act::text_t shared = text;
    return push_show_log<N>(action, std::move(shared));
}

// A sub-order at timing N that holds `object` alive until it runs (the
// reference is taken). The caller appends it.
template <int N>
std::unique_ptr<act::discard_object_t<N>> make_discard_object(std::shared_ptr<void>&& object) {
    return std::make_unique<act::discard_object_t<N>>(std::move(object));
}

// Appends that sub-order to the action's sub-orders; returns it.
template <int N>
act::discard_object_t<N>* push_discard_object(act::action_t& action,
                                              std::shared_ptr<void>&& object) {
    auto held = make_discard_object<N>(std::move(object));
    auto* raw = held.get();
    action.suborders.push_back(std::move(held));
    return raw;
}

}  // namespace vessik::battle::logic
