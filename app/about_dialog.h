// The about dialog: the program's description, version and copyright, and
// the online nickname when the player is logged in.
#pragma once

#include <string>

#include "core/version_info.h"
#include "platform/ui/dialog.h"

namespace app {

// The about text: description, "Ver.a.bb" with the build's letter ("c" for
// 3, none for 0), copyright, and the login line when `nickname` is given.
std::wstring AboutText(const about_version_info_t& info, const char* nickname);

win::IntPtr AboutDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                         win::LParam lparam);

// Shows the about dialog owned by `owner`; 0 when it was closed.
win::IntPtr AboutDialog(win::Hwnd owner);

}  // namespace app
