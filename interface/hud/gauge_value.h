// A number a panel shows that chases its true value: it drains quickly while
// far away and slows down as it nears the value, snapping within 1.
#pragma once

#include <cstdint>
#include <limits>

namespace vessik::Interface {

struct gauge_value_t {
    static constexpr std::int32_t kNone = static_cast<std::int32_t>(0x80000000u);

    std::int32_t target = kNone;
    double shown = std::numeric_limits<double>::quiet_NaN();  // NaN: nothing shown yet
    bool moving = false;

    // Sets the value to chase; true when the shown number jumped to it (the
    // first value, or `immediate`), so the panel refreshes at once.
    bool set(std::int32_t value, bool immediate);
    // One frame of chasing; true when the whole part of the shown number
    // changed.
    bool step(double dt);
};

}  // namespace vessik::Interface
