// The driver's input rules.
#include "battle/driver/input_tables.h"

namespace vessik::battle {

// The lowest pressed button wins: with modifier 2 and `pressed` 0b0110, buttons 2 and 3 are down
// and the answer is 5 + 2 = 7.
std::int32_t pad_shortcut_slot(unsigned modifier, unsigned pressed) {
    if (modifier != 1 && modifier != 2) return 0;
    const std::int32_t base = modifier == 1 ? 0 : 5;
    const auto down = [pressed](int button) { return (pressed >> (button - 1) & 1u) != 0; };
    for (int button = 1; button <= 4; ++button)
        if (down(button)) return base + button;
    if (down(5) || down(6)) return base + 5;
    return 0;
}

std::int32_t next_radar_mode(std::int32_t mode, int step) {
    if (mode < 1 || mode > 3) mode = 2;
    if (step > 0) return mode % 3 + 1;
    // Stepping back is adding two modulo three, which avoids a zero or negative remainder: 1 gives
    // 2 % 3 + 1 = 3, and 3 gives 4 % 3 + 1 = 2.
    if (step < 0) return (mode + 1) % 3 + 1;
    return mode;
}

std::string direction_name(std::int32_t direction) {
    static const char* const kNames[] = {"North", "NE", "East", "SE", "South", "SW", "West", "NW"};
    if (direction == -1) return "Unknown";
    if (direction >= 0 && direction < 8) return kNames[direction];
    return std::to_string(direction);
}

}  // namespace vessik::battle
