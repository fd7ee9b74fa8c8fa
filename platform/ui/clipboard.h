// The clipboard: a Unicode text handed to the window system's clipboard.
#pragma once

#include <string_view>

namespace win {

// Replaces the clipboard's text; false when there is no clipboard (no
// display) or the window system refused it.
bool SetClipboardUnicodeText(std::wstring_view text);

}  // namespace win
