// The skip input of the scenes: the key-assignment stack that the battle
// driver pushes, the fast-forward and skip-request tests, and the scenario
// player's message-skip flag.
#pragma once

#include <cstdint>

namespace vessik::core {

// One key assignment: a virtual key and a pad button numbered from 1 (0 or
// above 128 = none).
struct key_assign_t {
    std::uint8_t virtual_key = 0;
    std::uint8_t pad_button = 0;
};

void push_key_assign(key_assign_t entry);
// Removes the top entry; nothing on an empty stack.
void pop_key_assign();
int key_assign_depth();

// Pad button numbered from 1 (1..128) is held at this poll (previous = false)
// or was at the previous one, and the pointer captures nothing. Buttons out
// of range are never held.
bool pad_button_held(int button, bool previous = false);
// The same key of the other side (left/right Shift, Ctrl, Alt, Windows), else 0.
int paired_side_key(int virtual_key);

// The top key assignment's key or its twin, or its pad button; with an empty
// stack the left or right Ctrl key or pad button 2.
bool is_skip_held();
// Ctrl or pad button 2, else the message-skip mode while the top process is
// named "Script".
bool is_skip_requested();

// The scenario player's message-skip mode.
void set_message_skip_mode(bool on);
bool message_skip_mode();

void reset_skip_input_for_testing();

}  // namespace vessik::core
