// A search over the battle's unit registry: asks each registered unit, in
// registry order, for an answer and stops at the first that is not empty.
// The walk follows the registry's visit rule (listener_walk.h).
#pragma once

#include <concepts>
#include <type_traits>

#include "battle/units/listener_walk.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// `step(unit::unit_t&)` answers something that tests false when empty (a
// pointer, an optional); the first non-empty answer, or an empty one when
// no unit gives any. Registered objects that are not units are skipped.
template <typename Step>
requires std::invocable<Step&, unit::unit_t&>
auto first_unit_result(system_t& system, Step&& step) {
    std::invoke_result_t<Step&, unit::unit_t&> result{};
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        auto* unit = dynamic_cast<unit::unit_t*>(&object);
        if (unit == nullptr) return false;
        result = step(*unit);
        return static_cast<bool>(result);
    });
    return result;
}

}  // namespace vessik::battle::logic
