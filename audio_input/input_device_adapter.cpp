// The game core's input device over the input object.
#include "audio_input/input_device_adapter.h"

#include "audio_input/di_application.h"
#include "audio_input/sound_by_name.h"
#include "platform/win/hresult.h"

namespace vessik {

// The input object is looked up anew on each call and never stored, so it may come and go between
// calls. Without one the poll is silently skipped.
void di_input_device_t::poll() {
    if (DIApplication* input = DIApplication::Instance()) input->Poll();
}

void di_input_device_t::refresh(bool clear) {
    if (DIApplication* input = DIApplication::Instance()) input->Refresh(clear);
}

// Without an input object the answer is false, the same as no change.
bool di_input_device_t::take_input_changed() {
    DIApplication* input = DIApplication::Instance();
    return input != nullptr && input->take_input_changed();
}

std::int32_t di_input_device_t::set_acquire(std::uint32_t mask, bool acquire) {
    DIApplication* input = DIApplication::Instance();
    // Callers see a missing input object as E_FAIL, in the same way as a failed acquire.
    return input != nullptr ? input->SetAcquire(mask, acquire) : win::kEFail;
}

// `lparam` is handed on by reference, so a change made to it while the message is processed
// reaches the caller. False is returned when there is no input object.
bool di_input_device_t::process_message(win::Hwnd window, std::uint32_t message,
                                        std::uintptr_t wparam, std::intptr_t& lparam) {
    DIApplication* input = DIApplication::Instance();
    return input != nullptr && input->ProcessMessage(window, message, wparam, lparam);
}

std::int32_t di_input_device_t::poll_counter() const {
    const DIApplication* input = DIApplication::Instance();
    return input != nullptr ? static_cast<std::int32_t>(input->poll_count()) : 0;
}

void di_input_device_t::advance_clock(double dt) {
    // input_clock() gives access to the clock itself, so the step is added in place. Time passed
    // while there is no input object is not made up later.
    if (DIApplication* input = DIApplication::Instance()) input->input_clock() += dt;
}

std::uint8_t di_input_device_t::key_state(int virtual_key, bool previous) const {
    const DIApplication* input = DIApplication::Instance();
    // The index is checked before the table is read: only 0 to 255 are virtual keys, and anything
    // else reads as not held.
    if (input == nullptr || virtual_key < 0 || virtual_key > 255) return 0;
    const auto& keys = previous ? input->previous_keys() : input->keys();
    return keys[static_cast<std::size_t>(virtual_key)];
}

std::uint8_t di_input_device_t::pad_button_state(int index, bool previous) const {
    const DIApplication* input = DIApplication::Instance();
    // Valid buttons are 0 to 127; an index outside reads as not pressed, like a missing input
    // object.
    if (input == nullptr || index < 0 || index > 127) return 0;
    const pad_state_t& pad = previous ? input->previous_pad() : input->pad();
    return pad.joy.buttons[static_cast<std::size_t>(index)];
}

unsigned di_input_device_t::mouse_capture_flags() const {
    const DIApplication* input = DIApplication::Instance();
    if (input == nullptr || input->xinput() == nullptr) return 0;
    const win::Dword buttons = input->xinput()->buttons;
    // Packs the two triggers into the low bits: left alone gives 1, right alone 2, both 3. Without
    // an XInput record the result is 0.
    return ((buttons & kLeftTriggerBit) != 0 ? 1u : 0u) |
           ((buttons & kRightTriggerBit) != 0 ? 2u : 0u);
}

std::uint32_t di_input_device_t::mouse_key_flags() const {
    const DIApplication* input = DIApplication::Instance();
    return input != nullptr ? input->GetMouseKeyFlags() : 0;
}

// Copies the state of one moment, so the core can work on it without reaching the input object
// again. On false nothing was written, and the snapshot keeps whatever the caller had in it.
bool di_input_device_t::read_snapshot(core::input_snapshot_t& snapshot) const {
    const DIApplication* input = DIApplication::Instance();
    if (input == nullptr) return false;
    snapshot.keys = input->keys();
    snapshot.previous_keys = input->previous_keys();
    snapshot.repeat_delay = input->repeat_delay();
    snapshot.repeat_interval = input->repeat_interval();
    // May be null while the input object exists. The keys, merged axes, pad limits and wheel are
    // therefore filled either way, and only the stick and trigger fields depend on it.
    const xinput_record_t* pad = input->xinput();
    snapshot.has_xinput = pad != nullptr;
    if (pad != nullptr) {
        snapshot.right_x = pad->gamepad.thumb_rx;
        snapshot.right_y = pad->gamepad.thumb_ry;
        snapshot.previous_right_x = pad->previous_gamepad.thumb_rx;
        snapshot.previous_right_y = pad->previous_gamepad.thumb_ry;
        snapshot.left_trigger = pad->gamepad.left_trigger;
        snapshot.right_trigger = pad->gamepad.right_trigger;
    } else {
        // Zeroed explicitly, because a reused snapshot would otherwise keep the stick and trigger
        // values of a pad that is gone.
        snapshot.right_x = snapshot.right_y = 0;
        snapshot.previous_right_x = snapshot.previous_right_y = 0;
        snapshot.left_trigger = snapshot.right_trigger = 0;
    }
    // The merged axes come from the pad state, not from the XInput record, so they are valid even
    // when has_xinput is false.
    snapshot.merged_x = input->pad().merged_x;
    snapshot.merged_y = input->pad().merged_y;
    snapshot.previous_merged_x = input->previous_pad().merged_x;
    snapshot.previous_merged_y = input->previous_pad().merged_y;
    snapshot.pad_minimum = input->pad_minimum();
    snapshot.pad_maximum = input->pad_maximum();
    snapshot.pad_threshold = input->pad_threshold();
    snapshot.wheel = input->mouse().wheel;
    snapshot.wheel_threshold = input->wheel_threshold();
    snapshot.wheel_restart = input->wheel_restart();
    return true;
}

// Goes straight to the sound layer, so it works without an input object too.
void di_input_device_t::clear_sound_cache() {
    sound::clear_buffer_cache();
}

}  // namespace vessik
