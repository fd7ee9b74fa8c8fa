// Key look-ups over the fixed key table.
#include "platform/input/keyboard_layout.h"

#include "platform/win/sdl_keys.h"

namespace input {

int VirtualKeyFromScanCode(int scan_code, bool extended) {
    const win::KeyRow* row = win::FindKeyByScanCode(scan_code, extended);
    return row != nullptr ? row->virtual_key : 0;
}

std::string GetKeyNameText(win::LParam key_data) {
    // The unsigned 32-bit copy keeps the shifts free of sign bits. For example 0x011C0001 gives
    // scan code 0x1C with the E0 prefix set.
    const auto bits = static_cast<win::Dword>(key_data);
    const win::KeyRow* row =
        win::FindKeyByScanCode(static_cast<int>((bits >> 16) & 0xFF), ((bits >> 24) & 1) != 0);
    return row != nullptr ? std::string(row->name) : std::string();
}

}  // namespace input
