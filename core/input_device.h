// What the scene core needs of the input and sound layer. The layer registers
// its implementation with set_input_device; until then nothing is held and
// polls only count.
#pragma once

#include <array>
#include <cstdint>

#include "core/seam.h"
#include "platform/win/window.h"

namespace vessik::core {

// What a core's input record reads of the input layer's last poll.
struct input_snapshot_t {
    std::array<std::uint8_t, 256> keys{};  // by virtual key; 0x80 = held
    std::array<std::uint8_t, 256> previous_keys{};
    double repeat_delay = 0.5;  // seconds to the first repeat
    double repeat_interval = 0.04;
    // The XInput pad, when one is chosen: its right stick (-32768..32767) now
    // and at the previous poll, and its triggers (0..255) now.
    bool has_xinput = false;
    std::int16_t right_x = 0;
    std::int16_t right_y = 0;
    std::int16_t previous_right_x = 0;
    std::int16_t previous_right_y = 0;
    std::uint8_t left_trigger = 0;
    std::uint8_t right_trigger = 0;
    // The pad's stick merged with its D-pad (+y down), now and at the previous
    // poll, and the range they lie in.
    std::int32_t merged_x = 0;
    std::int32_t merged_y = 0;
    std::int32_t previous_merged_x = 0;
    std::int32_t previous_merged_y = 0;
    std::int32_t pad_minimum = 0;
    std::int32_t pad_maximum = 0;
    // The pad's dead zone: the stick travel that counts as a direction.
    std::int32_t pad_threshold = 500;
    // Wheel movement of the last poll (120 a click), the movement that counts
    // a notch and the restart value after one; both 0 without a wheel.
    std::int32_t wheel = 0;
    std::int32_t wheel_threshold = 0;
    std::int32_t wheel_restart = 0;
};

struct pointer_position_t {
    double x = 0.0;
    double y = 0.0;
    bool inside = false;  // inside the game area
};

// The device mask of every input device, for set_acquire.
inline constexpr std::uint32_t kAllInputDevices = 0xFFFFFFFFu;

class input_device_i {
public:
    virtual ~input_device_i() = default;

    // Polls keyboard, mouse and pads; increases the poll counter.
    virtual void poll() = 0;
    // Re-reads the mouse buttons and the virtual keys, or clears the input
    // state when `clear` is set (paused, or a dialog over the game).
    virtual void refresh(bool clear = false) = 0;
    // Tests and clears the flag that keyboard, mouse or pad input changed.
    virtual bool take_input_changed() = 0;
    // Acquires or releases the devices of `mask` (all bits: every device);
    // the result code (a failure code without an input object).
    virtual std::int32_t set_acquire(std::uint32_t mask, bool acquire) = 0;
    // The main window procedure's messages, offered before the window
    // handles them; true when the input layer took the message.
    virtual bool process_message(win::Hwnd window, std::uint32_t message, std::uintptr_t wparam,
                                 std::intptr_t& lparam) = 0;
    virtual std::int32_t poll_counter() const = 0;
    // Adds dt seconds to the input clock.
    virtual void advance_clock(double dt) = 0;

    // State of virtual key 0..255 at this or the previous poll (high bit =
    // held); 0 for other keys.
    virtual std::uint8_t key_state(int virtual_key, bool previous) const = 0;
    // State of pad button index 0..127 at this or the previous poll (high bit
    // = held); 0 for other indices and without a pad.
    virtual std::uint8_t pad_button_state(int index, bool previous) const = 0;
    // The two capture flag bits of the pointer state; 0 = none.
    virtual unsigned mouse_capture_flags() const = 0;
    // The mouse buttons and Shift and Ctrl held now, as the key-state word of
    // mouse messages (MK_ bits); 0 without an input object.
    virtual std::uint32_t mouse_key_flags() const = 0;
    // Fills snapshot from the last poll; false, leaving it as it was, when
    // there is no input object.
    virtual bool read_snapshot(input_snapshot_t& snapshot) const = 0;

    // Empties the cache of sound buffers when it holds any.
    virtual void clear_sound_cache() = 0;
};

// Registers the layer's implementation (null restores the idle one). The
// object must outlive its registration.
void set_input_device(input_device_i* device);
input_device_i& input_device();
const seam_base_t& input_device_seam();

}  // namespace vessik::core
