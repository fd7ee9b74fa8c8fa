/*
 * Turns one HP change into the signed number to show, working in 64 bits so that negating or
 * subtracting saturated 32-bit values cannot overflow before the final clamp.
 */
#include "battle/acts/act_hp_change.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vessik::battle::act {

namespace {

using limits = std::numeric_limits<std::int32_t>;

std::int64_t truncate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return limits::max();
    if (value <= -2147483649.0) return limits::min();
    return static_cast<std::int64_t>(value);
}

std::int32_t saturate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, limits::min(), limits::max()));
}

}  // namespace

std::int32_t hp_change_t::display_value() const {
    const std::int64_t before = truncate(hp_before);
    const std::int64_t after = truncate(hp_after);
    const std::int64_t max = truncate(hp_max);
    const std::int64_t change = truncate(amount);
    const bool loss = amount < 0.0;
    const bool gain = amount > 0.0;
    // With 10 HP before, 0 after and an amount of -25 this gives min(-10, -25) = -25; a total loss
    // of 5 from 30 gives -30.
    if ((total && loss) || (loss && after <= 0)) return saturate(std::min(-before, change));
    if ((total && gain) || (gain && after >= max)) return saturate(std::max(change, max - before));
    return saturate(after - before);
}

}  // namespace vessik::battle::act
