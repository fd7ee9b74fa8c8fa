// The GTK view's web view control: a WebKitGTK view that loads what the
// control's record asks and reports to the control's parent what the page
// asks for (web_view.h).
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/win/window.h"

namespace win {

// A web view widget for web view control `control`, showing nothing yet.
GtkWidget* BuildToolkitWebView(Hwnd control);
// Loads `address` (UTF-8) when WebAddressAllowed lets it, with `remote`
// kept for every link followed from it; a refused address shows a blank page.
void LoadToolkitWebView(GtkWidget* view, const std::string& address, bool remote);
// The address the engine shows or loads (UTF-8), empty before the first.
std::string ToolkitWebViewAddress(GtkWidget* view);

}  // namespace win
