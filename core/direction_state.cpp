// Directions from keys and sticks.
#include "core/direction_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vessik {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeadZone = 0.4f;

// The sectors are offset by 23 and 46 degrees (not 22.5 and 45): up-right
// begins at 22 degrees, right (four-way) at 44. The offsets carry a few
// micro-radians more so that a stick at exactly 22 or 44 degrees, whose angle
// comes out a rounding step short, lands on the documented side.
constexpr double kDir8Offset = 0.40142572 + 2e-6;
constexpr double kDir4Offset = 0.80285144 + 2e-6;

bool any_held(const std::array<std::uint8_t, 8>& eight) {
    return std::any_of(eight.begin(), eight.end(), [](std::uint8_t value) { return value != 0; });
}

bool any_arrow(const direction_keys_t& keys) {
    return keys.up != 0 || keys.right != 0 || keys.down != 0 || keys.left != 0;
}

}  // namespace

void direction_state_t::update_from_keys(const direction_keys_t& current,
                                         const direction_keys_t& previous,
                                         const repeat_timing_t& timing) {
    bool was_held;
    if (any_held(current.eight)) {
        // (dir8, dir4) of up, up-right, right, down-right, down, down-left, left, up-left.
        static constexpr std::int32_t kDir4[8] = {0, 2, 2, 4, 4, 6, 6, 0};
        const auto first = std::find_if(current.eight.begin(), current.eight.end(),
                                        [](std::uint8_t value) { return value != 0; });
        dir8 = static_cast<std::int32_t>(first - current.eight.begin());
        dir4 = kDir4[dir8];
        // The eight-way keys set the angle too, as the arrow keys do.
        angle = static_cast<float>(dir8) * kPi / 4.0f;
        was_held = any_held(previous.eight);
    } else if (any_arrow(current)) {
        if (current.up != 0) {
            dir8 = current.left != 0 ? 7 : current.right != 0 ? 1 : 0;
        } else if (current.right != 0) {
            dir8 = current.down != 0 ? 3 : 2;
        } else if (current.down != 0) {
            dir8 = current.left != 0 ? 5 : 4;
        } else {
            dir8 = 6;
        }
        angle = static_cast<float>(dir8) * kPi / 4.0f;
        dir4 = current.up != 0 ? 0 : current.down != 0 ? 4 : current.right != 0 ? 2 : 6;
        was_held = any_arrow(previous);
    } else {
        active = -1;
        repeat = 0;
        magnitude = 0.0f;
        return;
    }
    if (!was_held) {
        repeat = 2;
        next_repeat = timing.now + timing.delay;
    } else if (timing.now > next_repeat) {
        repeat = 1;
        next_repeat = timing.now + timing.interval;
    } else {
        repeat = -1;
    }
    magnitude = 1.0f;
    active = 1;
}

void direction_state_t::update_from_stick(float x, float z, float previous_x, float previous_z,
                                          const repeat_timing_t& timing) {
    const auto rest = [&] {
        active = -1;
        repeat = 0;
        magnitude = 0.0f;
    };
    const float length = std::sqrt(x * x + z * z);
    if (!(length > kDeadZone)) return rest();
    float a = std::atan2(x, z);
    if (a < 0.0f) a += 2.0f * kPi;
    angle = a;
    if (std::isnan(a)) return rest();
    magnitude = length;
    dir8 = static_cast<std::int32_t>(std::trunc((a + kDir8Offset) / (std::numbers::pi / 4))) % 8;
    dir4 =
        2 * (static_cast<std::int32_t>(std::trunc((a + kDir4Offset) / (std::numbers::pi / 2))) % 4);
    const float previous_length = std::sqrt(previous_x * previous_x + previous_z * previous_z);
    if (previous_length > kDeadZone) {
        if (timing.now > next_repeat) {
            repeat = 1;
            next_repeat = timing.now + timing.interval;
        } else {
            repeat = -1;
        }
    } else {
        repeat = 2;
        next_repeat = timing.now + timing.delay;
    }
    active = 2;
}

}  // namespace vessik
