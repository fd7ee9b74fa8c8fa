// A message box as a dialog of the model, so that the view that shows the
// dialogs shows the boxes too: the style's icon beside the text, above a row
// of buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace win {

// A static text's style bit: "&" shows as itself, not as the mark of a
// mnemonic (a box's text is shown as it is).
inline constexpr Dword kSsNoPrefix = 0x0080;

// The system icon that an icon control of a dialog shows, named by the
// control's text (the icon's number); 0 when the text names none.
inline constexpr int kIconError = 32513;
inline constexpr int kIconQuestion = 32514;
inline constexpr int kIconWarning = 32515;
inline constexpr int kIconInformation = 32516;

// The system icon of a box's style (its kMbIconMask bits), 0 for none.
int MessageBoxIcon(Uint style);

// Runs the box (texts in code page 932) with the icon of `style`, and
// returns the chosen button's id; closing it answers Cancel when it has that
// button, else its default.
int ShowMessageBoxDialog(const std::string& caption, const std::string& text, Uint style,
                         const std::vector<MessageBoxButton>& buttons, int default_index);

}  // namespace win
