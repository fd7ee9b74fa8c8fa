// The one fixed key table of the window system's keys: for each SDL scan code
// the keyboard scan code (set 1, with the E0 prefix flag), the virtual-key
// code and the key's system name. Key messages, raw keyboard reports, the
// scan-code mapping and key names all read it. Values are plain integers, so
// that callers need no SDL header.
#pragma once

#include <cstdint>

namespace win {

// The key beside the left Shift of European and Japanese keyboards.
inline constexpr int kVkOem102 = 0xE2;

struct KeyRow {
    std::int32_t sdl_scancode;
    int scan_code;     // keyboard scan code (set 1), without the prefix
    bool extended;     // the scan code has the E0 prefix
    int virtual_key;   // left and right modifiers keep their own codes (0xA0-0xA5)
    const char* name;  // the system's key name (US English)
};

// The row of an SDL scan code, or null for keys outside the table.
const KeyRow* FindKeyBySdlScancode(std::int32_t sdl_scancode);

// The row of a keyboard scan code with or without the E0 prefix, or null.
const KeyRow* FindKeyByScanCode(int scan_code, bool extended);

// The virtual-key code that key messages carry for an SDL scan code: left and
// right modifiers give their shared code (kVkShift, kVkControl, kVkMenu), the
// keypad Enter gives kVkReturn. 0 for keys without one.
int MessageVirtualKey(const KeyRow& row);

}  // namespace win
