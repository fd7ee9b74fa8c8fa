// The TP display rules of the status orders: the number the TP drawer
// shows and when the unit takes its low-TP pose.
#pragma once

#include <cstdint>

namespace vessik::battle::act {

// `tp_max` above the maximum, 0 below 0, else `tp`.
std::int32_t shown_tp(std::int32_t tp, std::int32_t tp_max);
// The TP (as a percentage truncated to an int) is at or below `ratio`
// (btConfig value 27, a fraction) truncated to a percentage.
bool tp_is_low(std::int32_t tp, float ratio);

}  // namespace vessik::battle::act
