// Key-assignment stack and the skip tests.
#include "core/skip_input.h"

#include <cstring>
#include <vector>

#include "core/input_device.h"
#include "core/process.h"

namespace vessik::core {
namespace {

constexpr int kLeftCtrl = 0xA2;
constexpr int kRightCtrl = 0xA3;
constexpr int kDefaultSkipPadButton = 2;

skip_key_assignment_stack_t skip_stack;
bool skip_mode = false;

// Bit 0x80 marks a key as down. Code 0 means no key, which lets callers pass an unbound key or the
// 0 from paired_side_key without a test of their own.
bool key_held(int virtual_key) {
    return virtual_key != 0 && (input_device().key_state(virtual_key, false) & 0x80) != 0;
}

}  // namespace

skip_key_assignment_stack_t& skip_key_assignments() {
    return skip_stack;
}

bool pad_button_held(int button, bool previous) {
    // The scenes number pad buttons from 1; the input layer indexes from 0.
    if (button < 1 || button > 128) return false;
    // The capture state is the current one even when previous is true.
    if (input_device().mouse_capture_flags() != 0) return false;
    return (input_device().pad_button_state(button - 1, previous) & 0x80) != 0;
}

// Takes the input layer's index, so button 1 of pad_button_held is index 0 here. Unlike that
// function it does not look at mouse capture.
bool pad_button_pressed(int index) {
    if (index < 0 || index >= 128) return false;
    return (input_device().pad_button_state(index, /*previous=*/false) & 0x80) != 0 &&
           (input_device().pad_button_state(index, /*previous=*/true) & 0x80) == 0;
}

int paired_side_key(int virtual_key) {
    switch (virtual_key) {
        case 0xA0:
            return 0xA1;
        case 0xA1:
            return 0xA0;
        case 0xA2:
            return 0xA3;
        case 0xA3:
            return 0xA2;
        case 0xA4:
            return 0xA5;
        case 0xA5:
            return 0xA4;
        case 0x5B:
            return 0x5C;
        case 0x5C:
            return 0x5B;
        default:
            return 0;
    }
}

// Only right-hand codes go through the pairing, since it swaps both ways: 0xA3 becomes 0xA2, while
// 0xA2 must stay as it is.
int normalise_key_code(int virtual_key) {
    switch (virtual_key) {
        case 0x5C:  // right Windows
        case 0xA1:  // right Shift
        case 0xA3:  // right Ctrl
        case 0xA5:  // right Alt
            return paired_side_key(virtual_key);
        default:
            return virtual_key;
    }
}

// A binding replaces the defaults entirely. With key 0xA2 and pad button 3, either Ctrl key or pad
// index 2 skips; with both fields 0 nothing does, not even Ctrl.
bool is_skip_held() {
    if (skip_stack.empty() || skip_stack.back().table == nullptr) {
        return key_held(kLeftCtrl) || key_held(kRightCtrl) ||
               pad_button_held(kDefaultSkipPadButton);
    }
    const key_assign_t& top = *skip_stack.back().table;
    return key_held(top.virtual_key) || key_held(paired_side_key(top.virtual_key)) ||
           pad_button_held(top.pad_button);
}

// Does not consult the assignment stack, so Ctrl and pad button 2 count here even while a pushed
// binding names other keys.
bool is_skip_requested() {
    if (key_held(kLeftCtrl) || key_held(kRightCtrl) || pad_button_held(kDefaultSkipPadButton)) {
        return true;
    }
    if (!skip_mode) return false;
    const auto& list = ProcessList();
    // The name comparison is exact and case-sensitive, and the null test must come before Name()
    // is called.
    return !list.empty() && list.back() != nullptr &&
           std::strcmp(list.back()->Name(), "Script") == 0;
}

void set_message_skip_mode(bool on) {
    skip_mode = on;
}
bool message_skip_mode() {
    return skip_mode;
}

void reset_skip_input_for_testing() {
    skip_stack.clear();
    skip_mode = false;
}

}  // namespace vessik::core
