// The input tests of the bindings over the input layer's tables.
#include "data/keys/key_input.h"

#include "core/input_device.h"
#include "core/skip_input.h"

namespace vessik::data {

namespace {

// Only the top bit of a state byte counts: 0x80 and 0x81 are held, 0x01 is not.
bool held(std::uint8_t state) {
    return (state & 0x80) != 0;
}

bool key_held(int key, bool previous) {
    return held(core::input_device().key_state(key, previous));
}

// Down now and up at the poll before.
bool key_went_down(int key) {
    return key_held(key, false) && !key_held(key, true);
}

// The validity test must come first, as it keeps the index code - 1 from going negative: code 1
// reads button 0, code 127 button 126, and 0 or a negative code reads nothing.
bool pad_held(std::int8_t code, bool previous) {
    return pad_code_valid(code) && held(core::input_device().pad_button_state(code - 1, previous));
}

}  // namespace

bool key_down(int key) {
    if (key == 0) return false;
    if (key_held(key, false)) return true;
    const int twin = core::paired_side_key(key);
    return twin != 0 && twin < 256 && key_held(twin, false);
}

// Each side is judged by its own two polls, so pressing one side while its twin stays held still
// counts as a press.
bool key_pressed(int key) {
    if (key == 0) return false;
    if (key_went_down(key)) return true;
    const int twin = core::paired_side_key(key);
    return twin != 0 && key_went_down(twin);
}

bool key_released(int key) {
    // The twin is not consulted, so a release counts even while the other side is held.
    return key >= 0 && key < 256 && key_held(key, true) && !key_held(key, false);
}

bool pad_code_valid(std::int8_t code) {
    return code >= 1;
}

bool pad_down(std::int8_t code) {
    return pad_held(code, false);
}

bool pad_pressed(std::int8_t code) {
    return pad_held(code, false) && !pad_held(code, true);
}

bool pad_released(std::int8_t code) {
    return pad_held(code, true) && !pad_held(code, false);
}

bool code_down(int device, std::uint16_t code) {
    if (device == kKeyboardDevice) return key_down(code);
    // The cast drops the high byte and reads the rest as signed: 0x0105 becomes 5, 0x00FF becomes
    // -1, which names no button.
    if (device == kPadDevice) return pad_down(static_cast<std::int8_t>(code));
    return false;
}

}  // namespace vessik::data
