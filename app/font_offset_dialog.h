// The dialog that adjusts the vertical position of the message font's face:
// an offset in hundredths of the font size, stored per face under the
// shared key's "v1_font" section, and a preview beside the default face.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text/log_font.h"
#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogFontOffset = 133;

// A whole number of at most 3 digits with an optional leading minus, the
// empty text and a lone minus included (what the edit lets be typed).
bool IsOffsetText(std::wstring_view text);
// The number of an offset text; nothing for the empty text or a lone minus.
std::optional<int> ParseOffset(std::wstring_view text);

// The preview: the sample text in `font` moved down by `offset` font sizes,
// centred at a quarter of the width, and in `default_font` with its own
// offset at three quarters, between two red lines at the top and bottom of
// a message line (1.1 times the font size, centred vertically). Fonts that
// cannot be made are left out; the lines are always drawn.
win::IconPicture DrawOffsetPreview(int width, int height, const text::LogFontA& font, float offset,
                                   const text::LogFontA& default_font, float default_offset);
// The font size in pixels the preview draws with.
inline constexpr int kPreviewFontSize = 24;
inline constexpr std::uint32_t kPreviewLineColour = 0xFFFF0000;

// Runs the dialog owned by `owner` for the message font's face. OK stores
// the offset (deleting it when it equals the face's built-in one) and loads
// the message font again; Cancel changes nothing.
void RunFontOffsetDialog(win::Hwnd owner);

}  // namespace app
