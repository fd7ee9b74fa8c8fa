// The input record's update and the cursor.
#include "core/input_info.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/elapsed_clock.h"
#include "core/input_device.h"
#include "core/shell.h"

namespace vessik::input_info {
namespace {

// Each poll's snapshot is turned here into direction states, a trigger axis and wheel notches,
// while the pointer is followed on a separate path. input_inf_t::update reads the input layer and
// does not touch the cursor; cursor_t::update asks the shell and the mouse key flags, so the two
// must be called separately. Key tables pass through read_direction_keys before they reach a
// direction state. The wheel switch below is shared by all records, whereas notches and stamps
// belong to one record.
bool g_wheel_enable = true;

// The wrap from 0xFFFFFFFF goes to 1, so a stamp advanced here never becomes 0.
void next_stamp(std::uint32_t& stamp) {
    if (++stamp == 0) stamp = 1;
}

// A pad value as a fraction of the pad range.
float pad_fraction(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
    // Each sign is scaled by its own bound, so an uneven range still reaches -1 and 1 at its ends.
    // With -1000..500, -500 gives -0.5 and 250 gives 0.5. A zero bound, as in a default snapshot,
    // gives 0 instead of a division by zero.
    if (value < 0)
        return minimum != 0 ? static_cast<float>(value) / static_cast<float>(-minimum) : 0.0f;
    return maximum != 0 ? static_cast<float>(value) / static_cast<float>(maximum) : 0.0f;
}

bool primary_button_held() {
    constexpr std::uint32_t kPrimaryButton = 0x1;  // MK_LBUTTON
    return (core::input_device().mouse_key_flags() & kPrimaryButton) != 0;
}

}  // namespace

void set_wheel_enable(bool enable) {
    g_wheel_enable = enable;
}
bool wheel_enable() {
    return g_wheel_enable;
}

input_inf_t::input_inf_t() : cursor_(*this) {
    // NaN differs from every number, so the first cursor update gets past its equality test and
    // stores a position.
    cursor_.x_ = std::numeric_limits<float>::quiet_NaN();
    cursor_.y_ = std::numeric_limits<float>::quiet_NaN();
    // A button already held began its press before this record: not a press
    // of its own.
    cursor_.button_held_ = primary_button_held();
}

void input_inf_t::cursor_t::update() {
    // The button is read before the test for an unmoved pointer; after it, a click without
    // movement would be missed.
    update_button();
    const core::pointer_position_t pointer = core::shell().system_pointer();
    const float x = static_cast<float>(pointer.x);
    const float y = static_cast<float>(pointer.y);
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    inside_ = pointer.inside ? 1 : 0;
    next_stamp(owner_.cursor_stamp);
}

void input_inf_t::cursor_t::update_button() {
    const bool held = primary_button_held();
    // A press time lasts for one update: the change from released to held sets it, and the next
    // update puts NaN back. just_pressed relies on NaN being unequal to itself.
    press_time_ =
        held && !button_held_ ? elapsed_clock() : std::numeric_limits<double>::quiet_NaN();
    button_held_ = held;
}

bool input_inf_t::cursor_t::drop_capture(const void* holder) {
    // A former holder that lets go late changes nothing, because the capture by then belongs to
    // another object.
    if (!captured_by(holder)) return false;
    capture_.reset();
    return true;
}

bool input_inf_t::cursor_t::captured_by(const void* holder) const {
    // The lock keeps the object alive during the comparison. An expired capture yields null, which
    // is refused first, so a null holder never matches.
    const std::shared_ptr<const void> current = capture_.lock();
    return current != nullptr && current.get() == holder;
}

core::pointer_position_t input_inf_t::cursor_t::position() const {
    const core::game_area_t area = core::shell().game_area();
    // Takes off the half pixel that the stored position carries: 100.5 with the area's left edge
    // at 20 gives 80.
    return {static_cast<double>(x_) - 0.5 - area.left, static_cast<double>(y_) - 0.5 - area.top,
            inside_ != 0};
}

void input_inf_t::update() {
    next_stamp(update_begin_stamp);
    core::input_snapshot_t input;
    if (core::input_device().read_snapshot(input)) {
        const repeat_timing_t timing{elapsed_clock(), input.repeat_delay, input.repeat_interval};
        if (input.has_xinput) {
            // Dividing by 32767 makes full positive travel exactly 1; -32768 comes out slightly
            // below -1.
            right_stick.update_from_stick(input.right_x / 32767.0f, input.right_y / 32767.0f,
                                          input.previous_right_x / 32767.0f,
                                          input.previous_right_y / 32767.0f, timing);
            // The subtraction is done in int, so 0 and 255 give -255 and an axis of -1. Two
            // triggers pressed equally cancel out.
            trigger_axis = static_cast<float>(input.left_trigger - input.right_trigger) / 255.0f;
            // A difference of 25 (0.098) stays inactive and 26 (0.102) is active. The inactive
            // case keeps the small axis value, so trigger_active has to be read with it.
            if (std::fabs(trigger_axis) > 0.1f) {
                trigger_active = 2;
                trigger_axis = std::fmax(-1.0f, std::fmin(1.0f, trigger_axis));
            } else {
                trigger_active = -1;
            }
        } else {
            right_stick.clear();
            trigger_active = -1;
            trigger_axis = 0.0f;
        }

        // The pad's +y is down; the direction states take +z up.
        const float x = pad_fraction(input.merged_x, input.pad_minimum, input.pad_maximum);
        const float z = -pad_fraction(input.merged_y, input.pad_minimum, input.pad_maximum);
        const float px =
            pad_fraction(input.previous_merged_x, input.pad_minimum, input.pad_maximum);
        const float pz =
            -pad_fraction(input.previous_merged_y, input.pad_minimum, input.pad_maximum);
        pad_stick.update_from_stick(x, z, px, pz, timing);

        // Both key tables are read under the assignment in force now, so a new assignment also
        // applies to the previous poll's keys.
        const direction_keys_t current = read_direction_keys(input.keys);
        const direction_keys_t previous = read_direction_keys(input.previous_keys);
        keys.update_from_keys(current, previous, timing);

        // The second source is asked only when the first leaves active at -1, so an active first
        // source is not overridden by the other.
        if (any.active == 1) {
            any.update_from_keys(current, previous, timing);
            if (any.active == -1) any.update_from_stick(x, z, px, pz, timing);
        } else {
            any.update_from_stick(x, z, px, pz, timing);
            if (any.active == -1) any.update_from_keys(current, previous, timing);
        }

        if (g_wheel_enable && input.wheel_threshold > 0 && input.wheel != 0) {
            update_wheel(input.wheel, input.wheel_threshold, input.wheel_restart);
        }
    }
    next_stamp(update_end_stamp);
}

void input_inf_t::update_wheel(std::int32_t movement, std::int32_t threshold,
                               std::int32_t restart) {
    wheel_total += movement;
    // The first movement starts from the restart value on the far side of zero, as after a notch.
    // With threshold 60 and restart 30, a movement of 120 gives -30 + 120 = 90, which counts a
    // notch and returns to -30; 80 more reaches 50 and counts none. The upper clamp stops one
    // short of kWheelIdle, so that a sum is never taken for the idle mark.
    if (wheel_accumulator == kWheelIdle) wheel_accumulator = movement > 0 ? -restart : restart;
    // Saturates rather than wrapping on absurd movements.
    wheel_accumulator = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{wheel_accumulator} + movement, -kWheelIdle, kWheelIdle - 1));
    if (wheel_accumulator < -threshold) {
        --wheel_notches;
        wheel_accumulator = restart;
    }
    if (wheel_accumulator > threshold) {
        ++wheel_notches;
        wheel_accumulator = -restart;
    }
}

}  // namespace vessik::input_info
