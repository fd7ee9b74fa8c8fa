// The listener walk over the battle's companions (`listeners`): visits the
// live entries in key order, tolerates companions dying during the walk and
// walks started from inside a visitor, and is the only place where expired
// entries leave the map (only the outermost walk erases them).
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>

#include "battle/system/system.h"

namespace vessik::battle {

// Raises the map's walk counter for its lifetime; `outermost` tells whether
// no walk (or registration) was running when it was made.
class walk_guard_t {
public:
    explicit walk_guard_t(listener_map_t& map) : map_(map), outermost_(map.walk_counter == 0) {
        ++map_.walk_counter;
    }
    walk_guard_t(const walk_guard_t&) = delete;
    walk_guard_t& operator=(const walk_guard_t&) = delete;
    ~walk_guard_t() { --map_.walk_counter; }
    bool outermost() const { return outermost_; }

private:
    listener_map_t& map_;
    bool outermost_;
};

// Visiting form: `visit(object_t&)` for every live entry, in key order.
// Stopping form: when the callable answers bool, the walk ends at the first
// true and answers it; false at the end of the map.
//
// The walk steps from key to key (the next entry after the current key)
// rather than holding a map iterator, so a visitor may insert companions or
// have the map rebuilt without leaving the walk on a stale node. The visited
// object stays locked until its visitor returns, so a visitor may drop the
// object's last other owner.
template <class Visitor>
requires std::invocable<Visitor&, unit::object_t&>
auto event_broadcast(listener_map_t& map, Visitor&& visitor) {
    using answer_t = std::invoke_result_t<Visitor&, unit::object_t&>;
    constexpr bool kStopping = std::is_same_v<answer_t, bool>;
    walk_guard_t guard(map);
    auto at = map.entries.begin();
    while (at != map.entries.end()) {
        const listener_key_t key = at->first;
        if (std::shared_ptr<unit::object_t> object = at->second.lock()) {
            if constexpr (kStopping) {
                if (visitor(*object)) return true;
            } else {
                visitor(*object);
            }
            at = map.entries.upper_bound(key);
        } else if (guard.outermost()) {
            at = map.entries.erase(at);
        } else {
            ++at;
        }
    }
    if constexpr (kStopping) return false;
}

}  // namespace vessik::battle
