// Virtual-key codes of the window system's key codes (SDL key symbols, passed
// as plain integers so that callers need no SDL header).
#pragma once

#include <cstdint>

namespace win {

// The virtual-key code of an SDL key symbol; 0 for keys without one. Left and
// right modifier keys give their shared code (kVkShift, kVkControl, kVkMenu).
int VirtualKeyFromSdlKey(std::int32_t sdl_keycode);

// Whether the key counts as an extended key (bit 24 of a key message).
bool IsExtendedSdlKey(std::int32_t sdl_keycode);

}  // namespace win
