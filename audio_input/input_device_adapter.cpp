// The game core's input device over the input object.
#include "audio_input/input_device_adapter.h"

#include "audio_input/di_application.h"
#include "audio_input/input_info.h"
#include "audio_input/key_assignment.h"

namespace vessik {

di_input_device_t::di_input_device_t(std::function<void()> clear_sound_cache)
    : clear_sound_cache_(std::move(clear_sound_cache)) {}

void di_input_device_t::poll() {
    if (DIApplication* input = DIApplication::Instance()) input->Poll();
}

void di_input_device_t::refresh() {
    if (DIApplication* input = DIApplication::Instance()) input->Refresh(false);
}

std::int32_t di_input_device_t::poll_counter() const {
    const DIApplication* input = DIApplication::Instance();
    return input != nullptr ? static_cast<std::int32_t>(input->poll_count()) : 0;
}

void di_input_device_t::advance_clock(double dt) {
    if (DIApplication* input = DIApplication::Instance()) input->input_clock() += dt;
}

std::uint8_t di_input_device_t::key_state(int virtual_key, bool previous) const {
    const DIApplication* input = DIApplication::Instance();
    if (input == nullptr || virtual_key < 0 || virtual_key > 255) return 0;
    const auto& keys = previous ? input->previous_keys() : input->keys();
    return keys[static_cast<std::size_t>(virtual_key)];
}

std::uint8_t di_input_device_t::pad_button_state(int index, bool previous) const {
    const DIApplication* input = DIApplication::Instance();
    if (input == nullptr || index < 0 || index > 127) return 0;
    const pad_state_t& pad = previous ? input->previous_pad() : input->pad();
    return pad.joy.buttons[static_cast<std::size_t>(index)];
}

unsigned di_input_device_t::mouse_capture_flags() const {
    return vessik::mouse_capture_flags();
}

core::pointer_position_t di_input_device_t::pointer() const {
    core::pointer_position_t position;
    position.inside = true;
    const DIApplication* input = DIApplication::Instance();
    win::Point point;
    if (input == nullptr || !input->host().GetCursorClientPos(input->window(), point)) {
        return position;
    }
    const input_info::picture_rect_t rect = input_info::picture_rect();
    position.x = point.x - rect.left;
    position.y = point.y - rect.top;
    position.inside = point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
                      point.y < rect.bottom;
    return position;
}

void di_input_device_t::clear_sound_cache() {
    if (clear_sound_cache_) clear_sound_cache_();
}

}  // namespace vessik
