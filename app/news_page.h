// The news page (template 128): the information page for this product, or
// the local page in the program's "doc" folder when network use is off,
// shown in an embedded web view. Links that want a window of their own open
// in the user's browser; pages that fail are logged.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogNewsPage = 128;
// Sent on by the launcher when the monitor's DPI changed.
inline constexpr win::Uint kMsgNewsPageDpiChanged = 1049;

// The page's address (narrow, code page 932): the information server's base
// URL, or with network use off the path of "doc\index.html"; then "?" and
// the product query; with network use off "&title=" and the escaped
// program description. Empty when it would not fit 2083 characters.
std::string news_page_url();

// What the web view is given for `url`: the URL itself, or for a local page
// a "file://" URL of its host path with the query kept.
std::string news_page_target(const std::string& url);

win::IntPtr NewsPageDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                            win::LParam lparam);

// Makes template 128 known to the dialog model; more calls do nothing.
void RegisterNewsPageDialog();

}  // namespace app
