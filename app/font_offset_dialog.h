// The dialog that adjusts the vertical position of the message font's face:
// an offset in hundredths of the font size, stored per face under the
// shared key's "v1_font" section, and a preview beside the default face.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogFontOffset = 133;

// A whole number of at most 3 digits with an optional leading minus, the
// empty text and a lone minus included (what the edit lets be typed).
bool IsOffsetText(std::wstring_view text);
// The number of an offset text; nothing for the empty text or a lone minus.
std::optional<int> ParseOffset(std::wstring_view text);

// Runs the dialog owned by `owner` for the message font's face. OK stores
// the offset (deleting it when it equals the face's built-in one) and loads
// the message font again; Cancel changes nothing.
void RunFontOffsetDialog(win::Hwnd owner);

}  // namespace app
