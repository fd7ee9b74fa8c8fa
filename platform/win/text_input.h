// Typed text as character messages: the window system's text input (UTF-8)
// becomes the code page 932 bytes that an ANSI window receives as WM_CHAR,
// a double-byte character as its lead byte followed by its trail byte.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/window.h"

namespace win {

// The WM_CHAR bytes of a UTF-8 text; characters code page 932 lacks become "?".
std::string TextInputToChars(std::string_view utf8);

// Posts one kWmChar per byte to `window`.
void PostTextInput(Hwnd window, std::string_view utf8);

// A bit of a key message's second parameter (one the window system leaves
// unused): the key comes from a keyboard whose printable characters also
// arrive as text input, so translating the key gives only the control
// characters (Enter, Escape, Backspace, Tab, Ctrl+letter) and a typed letter
// is not received twice.
inline constexpr Dword kKeyTextFollowsBit = 1u << 25;

}  // namespace win
