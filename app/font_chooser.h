// The message font's chooser: the installed scalable faces and their
// upright styles (no italic or oblique style, no size or script choice).
#pragma once

#include <string_view>

#include "platform/text/log_font.h"
#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogFontChooser = 1540;
inline constexpr int kFontChooserFaces = 1136;
inline constexpr int kFontChooserStyles = 1137;

// Whether a style's name (code page 932) says italic or oblique.
bool IsSlantedStyleName(std::string_view name);

// Shows the chooser owned by `owner` on `font`'s face and weight; on OK the
// chosen face and weight are put into `font` and true is returned. Without
// a display nothing is chosen.
bool ChooseMessageFace(win::Hwnd owner, text::LogFontA& font);

}  // namespace app
