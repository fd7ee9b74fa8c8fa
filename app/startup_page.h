// The start-up settings page (template 129), the launcher's second tab: the
// display and device settings, the game pad and the online settings. Every
// change is stored at once; the device takes them at its next creation.
#pragma once

#include "platform/ui/dialog.h"

namespace app {

win::IntPtr StartupPageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                            win::LParam lparam);

}  // namespace app
