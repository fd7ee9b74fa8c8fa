// The input record's update and the cursor.
#include "audio_input/input_info.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio_input/di_application.h"
#include "core/elapsed_clock.h"

namespace vessik::input_info {
namespace {

picture_rect_t g_picture_rect;
bool g_wheel_enable = true;
clock_source_t g_clock = nullptr;

double now() {
    return g_clock != nullptr ? g_clock() : elapsed_clock();
}

// Zero is skipped: a stamp of 0xFFFFFFFF wraps to 0 and becomes 1, so 0 is not a value this
// function hands out.
void next_stamp(std::uint32_t& stamp) {
    if (++stamp == 0) stamp = 1;
}

// A pad value as a fraction of the pad range.
float pad_fraction(std::int32_t value, std::int32_t minimum, std::int32_t maximum) {
    // The two signs have separate limits, so an uneven range still reaches -1 and 1 at its ends.
    // With minimum -1000, a value of -500 gives -500 / 1000 = -0.5. A limit of 0 gives 0 instead
    // of a division by zero.
    if (value < 0)
        return minimum != 0 ? static_cast<float>(value) / static_cast<float>(-minimum) : 0.0f;
    return maximum != 0 ? static_cast<float>(value) / static_cast<float>(maximum) : 0.0f;
}

}  // namespace

void set_picture_rect(const picture_rect_t& rect) {
    g_picture_rect = rect;
}
picture_rect_t picture_rect() {
    return g_picture_rect;
}
void set_wheel_enable(bool enable) {
    g_wheel_enable = enable;
}
bool wheel_enable() {
    return g_wheel_enable;
}
void set_clock_source_for_testing(clock_source_t source) {
    g_clock = source;
}

input_inf_t::input_inf_t() : cursor_(*this) {
    // NaN compares unequal to everything, so the first successful cursor update cannot take the
    // "not moved" return and does set inside_ and the stamp.
    cursor_.x_ = std::numeric_limits<float>::quiet_NaN();
    cursor_.y_ = std::numeric_limits<float>::quiet_NaN();
}

void input_inf_t::cursor_t::update() {
    const DIApplication* input = DIApplication::Instance();
    if (input == nullptr) return;
    win::Point point;
    // A failed query leaves the last position, inside_ and the stamp as they were.
    if (!input->host().GetCursorClientPos(input->window(), point)) return;
    // The half places the position at the pixel's centre: pixel 10 becomes 10.5.
    const float x = static_cast<float>(point.x) + 0.5f;
    const float y = static_cast<float>(point.y) + 0.5f;
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    const picture_rect_t rect = g_picture_rect;
    // Left and top belong to the picture, right and bottom do not: in a picture from 0 to 640,
    // column 639 is inside and 640 is outside.
    inside_ = point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
              point.y < rect.bottom;
    next_stamp(owner_.cursor_stamp);
}

// The begin and end stamps advance even without an input object; the fields between them then keep
// their values.
void input_inf_t::update() {
    next_stamp(update_begin_stamp);
    const DIApplication* input = DIApplication::Instance();
    if (input != nullptr) {
        const repeat_timing_t timing{now(), input->repeat_delay(), input->repeat_interval()};
        if (const xinput_record_t* pad = input->xinput()) {
            right_stick.update_from_stick(pad->gamepad.thumb_rx / 32767.0f,
                                          pad->gamepad.thumb_ry / 32767.0f,
                                          pad->previous_gamepad.thumb_rx / 32767.0f,
                                          pad->previous_gamepad.thumb_ry / 32767.0f, timing);
            // The triggers share one axis: left alone pulls towards 1, right alone towards -1, and
            // both fully pressed cancel to 0.
            trigger_axis =
                static_cast<float>(pad->gamepad.left_trigger - pad->gamepad.right_trigger) / 255.0f;
            // A difference of 25 (0.098) still counts as rest, 26 (0.102) as active. At rest the
            // small axis value stays stored, so trigger_active is what tells the two apart.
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

        const std::int32_t minimum = input->pad_minimum();
        const std::int32_t maximum = input->pad_maximum();
        const float x = pad_fraction(input->pad().merged_x, minimum, maximum);
        // The pad's y is negated here and for the previous sample, so that both agree in
        // direction.
        const float z = -pad_fraction(input->pad().merged_y, minimum, maximum);
        const float px = pad_fraction(input->previous_pad().merged_x, minimum, maximum);
        const float pz = -pad_fraction(input->previous_pad().merged_y, minimum, maximum);
        pad_stick.update_from_stick(x, z, px, pz, timing);

        const direction_keys_t current = read_direction_keys(input->keys());
        const direction_keys_t previous = read_direction_keys(input->previous_keys());
        keys.update_from_keys(current, previous, timing);

        // The source that holds `any` gets the first turn; the other one is tried only when the
        // first leaves active at -1, so the two do not fight over the record.
        if (any.active == 1) {
            any.update_from_keys(current, previous, timing);
            if (any.active == -1) any.update_from_stick(x, z, px, pz, timing);
        } else {
            any.update_from_stick(x, z, px, pz, timing);
            if (any.active == -1) any.update_from_keys(current, previous, timing);
        }

        if (g_wheel_enable && input->wheel_threshold() > 0 && input->mouse().wheel != 0) {
            update_wheel(input->mouse().wheel, input->wheel_threshold(), input->wheel_restart());
        }
    }
    next_stamp(update_end_stamp);
}

// Collects movement until it passes the threshold, at most one notch in a direction per call. With
// threshold 100 and restart 50, two movements of 120 from idle give 70, then 190: one notch up,
// and the accumulator restarts at -50. A further notch up then needs more than 150, one down more
// than 50.
void input_inf_t::update_wheel(std::int32_t movement, std::int32_t threshold,
                               std::int32_t restart) {
    wheel_total += movement;
    // kWheelIdle marks "no movement yet". The clamp below stops at kWheelIdle - 1, so a sum cannot
    // be mistaken for the marker.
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
