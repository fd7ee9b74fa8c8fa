// Texts of the dialogs and menus as the GTK view shows them.
#pragma once

#include <string>
#include <string_view>

namespace win {

// A label (code page 932, "&" before a mnemonic, "&&" for "&") as GTK's
// mnemonic text in UTF-8 ("_" before a mnemonic, "__" for "_"); the
// accelerator text after a tab is left out.
std::string ToolkitMnemonic(std::string_view label);

// The accelerator text after a label's tab ("F3", "Ctrl+F12", "Alt+Enter")
// in GTK's accelerator syntax ("F3", "<Control>F12", "<Alt>Return"), for the
// toolkit to show beside the item; empty when the label has none.
std::string ToolkitAccelerator(std::string_view label);

}  // namespace win
