// Scan codes, virtual-key codes and key names of the keyboard, from the one
// fixed key table of the window system's keys (US layout plus the two extra
// keys of Japanese keyboards). The layout never changes while the program runs.
#pragma once

#include <string>

#include "platform/win/window.h"

namespace input {

// The virtual key of a scan code (set 1) with or without the E0 prefix: left
// and right Shift, Control and Alt give their own codes (0xA0-0xA5), the
// keypad Enter gives the Enter key's code. 0 for unknown scan codes.
int VirtualKeyFromScanCode(int scan_code, bool extended);

// The system's name of the key that a key message's second parameter names
// (scan code in bits 16-23, E0 prefix in bit 24); empty for unknown keys.
std::string GetKeyNameText(win::LParam key_data);

}  // namespace input
