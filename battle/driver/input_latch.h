// One latched input of the battle driver: an input that fired while the
// presentation still ran, kept with the clock time it fired at, so that it
// acts when the player's phase begins shortly after and is dropped when it is
// stale.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace vessik::battle {

// How long a latched input stays fresh, in seconds.
inline constexpr double kLatchWindow = 0.3;

struct input_latch_t {
    double time = std::numeric_limits<double>::lowest();
    std::int32_t value = 0;  // 0: empty
    bool held = false;

    void set(double now, std::int32_t fired, bool held_flag) {
        time = now;
        value = fired;
        held = held_flag;
    }
    // Clears the value; the time stays.
    void clear() {
        value = 0;
        held = false;
    }
    // The value when it is at most the window old; cleared either way.
    std::optional<std::int32_t> take(double now) {
        const std::int32_t fired = value;
        const bool fresh = fired != 0 && now - time <= kLatchWindow;
        clear();
        if (!fresh) return std::nullopt;
        return fired;
    }
};

}  // namespace vessik::battle
