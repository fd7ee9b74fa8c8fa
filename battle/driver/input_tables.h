// Small rules of the driver's input: the pad's shortcut slots under a
// modifier, the radar mode cycle, and the names of the eight directions.
#pragma once

#include <cstdint>
#include <string>

namespace vessik::battle {

// The shortcut slot the pad gives under the input layer's modifier state:
// with state 1, buttons 1 to 4 give slots 1 to 4 and button 5 or 6 slot 5;
// with state 2 the same buttons give 6 to 10. 0 for none. Bit b - 1 of
// `pressed` is set when pad button b (counted from 1) went down at this poll.
std::int32_t pad_shortcut_slot(unsigned modifier, unsigned pressed);

// The radar mode after `step` (its sign) from `mode` (0 or unset reads as
// 2): forward 1 -> 2 -> 3 -> 1, backward 1 -> 3 -> 2 -> 1.
std::int32_t next_radar_mode(std::int32_t mode, int step);

// "Unknown" for -1, "North", "NE", "East", "SE", "South", "SW", "West",
// "NW" for 0 to 7; any other value as its number.
std::string direction_name(std::int32_t direction);

}  // namespace vessik::battle
