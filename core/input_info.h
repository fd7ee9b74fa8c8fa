// The input record of a game core: the four direction states (any source,
// keys, the pad's merged stick, the XInput right stick), the trigger axis,
// wheel notches and the cursor, refreshed from the input layer's snapshot
// after each poll. Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "core/direction_state.h"
#include "core/input_device.h"

namespace vessik::input_info {

// The "WheelEnable" setting: wheel notches count only while it is on.
void set_wheel_enable(bool enable);
bool wheel_enable();

class input_inf_t {
public:
    // A kept value with one operation that refreshes it.
    class updater_t {
    public:
        updater_t() = default;
        updater_t(const updater_t&) = delete;
        updater_t& operator=(const updater_t&) = delete;
        virtual ~updater_t() = default;
        virtual void update() = 0;
    };

    // The cursor: position in client pixels + 0.5 (NaN until the first
    // update) and whether it lies in the picture rectangle, as the shell
    // reports the system pointer.
    class cursor_t final : public updater_t {
    public:
        explicit cursor_t(input_inf_t& owner) : owner_(owner) {}
        void update() override;
        float x() const { return x_; }
        float y() const { return y_; }
        bool inside() const { return inside_ != 0; }
        // The stored position in pixels from the game area's top-left corner
        // (the shell's game area), as the cursor manager reads it.
        core::pointer_position_t position() const;

        // The primary pointer button at the last update, and the elapsed-clock
        // time of a press that update saw (NaN when it saw none).
        bool button_held() const { return button_held_; }
        double press_time() const { return press_time_; }
        bool just_pressed() const { return press_time_ == press_time_; }

        // The pointer capture: one holder at a time, kept weakly so that a
        // holder that ends lets go by itself. Taking it replaces the holder.
        void take_capture(const std::shared_ptr<const void>& holder) { capture_ = holder; }
        // Drops the capture when `holder` has it; true when it did.
        bool drop_capture(const void* holder);
        bool captured_by(const void* holder) const;
        bool captured() const { return !capture_.expired(); }

    private:
        friend class input_inf_t;
        void update_button();

        float x_;
        float y_;
        std::uint8_t inside_ = 0;
        bool button_held_ = false;
        double press_time_ = std::numeric_limits<double>::quiet_NaN();
        std::weak_ptr<const void> capture_;
        input_inf_t& owner_;
    };

    input_inf_t();
    input_inf_t(const input_inf_t&) = delete;
    input_inf_t& operator=(const input_inf_t&) = delete;

    // Refreshes the directions, trigger axis and wheel from the input layer's
    // snapshot; only the stamps move when there is no input object.
    void update();

    cursor_t& cursor() { return cursor_; }
    const cursor_t& cursor() const { return cursor_; }

    std::uint32_t update_end_stamp = 1;
    direction_state_t any;
    direction_state_t keys;
    direction_state_t pad_stick;
    direction_state_t right_stick;
    std::int32_t trigger_active = -1;  // 2 beyond the dead zone, else -1
    float trigger_axis = 0.0f;         // (left - right trigger) / 255
    std::int64_t wheel_total = 0;
    std::int32_t wheel_accumulator = kWheelIdle;
    std::int32_t wheel_notches = 0;
    std::uint32_t update_begin_stamp = 1;
    std::uint32_t cursor_stamp = 1;

    static constexpr std::int32_t kWheelIdle = 2147483647;

private:
    void update_wheel(std::int32_t movement, std::int32_t threshold, std::int32_t restart);

    cursor_t cursor_;
};

}  // namespace vessik::input_info
