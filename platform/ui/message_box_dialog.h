// A message box as a dialog of the model, so that the view that shows the
// dialogs shows the boxes too: the text above a row of buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace win {

// Runs the box (texts in code page 932) and returns the chosen button's id;
// closing it answers Cancel when it has that button, else its default.
int ShowMessageBoxDialog(const std::string& caption, const std::string& text,
                         const std::vector<MessageBoxButton>& buttons, int default_index);

}  // namespace win
