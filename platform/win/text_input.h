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

}  // namespace win
