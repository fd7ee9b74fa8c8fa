// The input object as the game core's input device: polls, the input clock,
// key and pad button states, the trigger capture bits and the pointer, and the
// sound layer's named-sound cache, emptied when the game core asks.
#pragma once

#include "core/input_device.h"

namespace vessik {

class di_input_device_t final : public core::input_device_i {
public:
    // Each call reaches the input object of the moment (DIApplication::Instance);
    // without one nothing is held, polls do nothing and the counter reads 0.
    void poll() override;
    void refresh(bool clear) override;
    bool take_input_changed() override;
    std::int32_t set_acquire(std::uint32_t mask, bool acquire) override;
    bool process_message(win::Hwnd window, std::uint32_t message, std::uintptr_t wparam,
                         std::intptr_t& lparam) override;
    std::int32_t poll_counter() const override;
    void advance_clock(double dt) override;
    std::uint8_t key_state(int virtual_key, bool previous) const override;
    std::uint8_t pad_button_state(int index, bool previous) const override;
    unsigned mouse_capture_flags() const override;
    std::uint32_t mouse_key_flags() const override;
    bool read_snapshot(core::input_snapshot_t& snapshot) const override;
    // Empties the sound layer's named-sound cache.
    void clear_sound_cache() override;
};

}  // namespace vessik
