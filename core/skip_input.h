// The skip input of the scenes: the key-assignment stack that the battle
// driver pushes, the fast-forward and skip-request tests, and the scenario
// player's message-skip flag.
#pragma once

#include <cstdint>

#include "core/key_assignment.h"

namespace vessik::core {

// One key assignment: a virtual key and a pad button numbered from 1 (0 or
// above 128 = none).
struct key_assign_t {
    std::uint8_t virtual_key = 0;
    std::uint8_t pad_button = 0;
};

// The skip keys in force: the battle pushes its binding with
// push_key_assignment while it runs and erases it by id when it ends; the last
// entry's binding is the skip input.
using skip_key_assignment_stack_t = basic_key_assignment_stack_t<key_assign_t>;
skip_key_assignment_stack_t& skip_key_assignments();

// Pad button numbered from 1 (1..128) is held at this poll (previous = false)
// or was at the previous one, and the pointer captures nothing. Buttons out
// of range are never held.
bool pad_button_held(int button, bool previous = false);
// Pad button index 0..127 of the input layer went down at the last poll: held
// now and not at the previous poll. Other indices are never pressed.
bool pad_button_pressed(int index);
// The same key of the other side (left/right Shift, Ctrl, Alt, Windows), else 0.
int paired_side_key(int virtual_key);
// The left-hand key for a right-hand Windows, Shift, Ctrl or Alt key; any
// other key (the side-less Shift, Ctrl and Alt too) as it is.
int normalise_key_code(int virtual_key);

// The last skip binding's key or its twin, or its pad button; with an empty
// stack (or an entry without a binding) the left or right Ctrl key or pad
// button 2.
bool is_skip_held();
// Ctrl or pad button 2, else the message-skip mode while the top process is
// named "Script".
bool is_skip_requested();

// The scenario player's message-skip mode.
void set_message_skip_mode(bool on);
bool message_skip_mode();

void reset_skip_input_for_testing();

}  // namespace vessik::core
