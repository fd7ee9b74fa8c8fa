// Web page controls (ControlKind::kWebView): the owner gives the address, the
// window system's view shows the page in an embedded browser engine and
// reports to the owner, as notifications, what the page asks for. Without a
// view nothing is loaded. The address is kept as the control's text, which no
// view draws: an address may carry account parameters that must not show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/dialog.h"

namespace win {

// Notifications (kWmNotify to the control's parent).
// A page could not be shown (NmWebNavigateError).
inline constexpr Uint kWvnNavigateError = static_cast<Uint>(-2901);
// A link wants a window of its own (NmWebNewWindow); the parent sets
// `cancel` when it opened the address elsewhere.
inline constexpr Uint kWvnNewWindow = static_cast<Uint>(-2902);

// Both start with their header, as every kWmNotify parameter does; the
// address is the sender's and lives while the notification is handled.
struct NmWebNavigateError {
    NmHdr hdr;
    bool has_status = false;  // the server answered with a status code
    std::int32_t status = 0;
    const char* url = "";  // UTF-8
};

struct NmWebNewWindow {
    NmHdr hdr;
    const char* url = "";  // UTF-8
    bool cancel = false;
};

// Shows the page at `address` (UTF-8) in web view `control`; with `remote`
// false only local files ("file:" addresses) are loaded, the address and
// every link followed from it. False when `control` is not a web view.
bool NavigateWebView(Hwnd control, std::string_view address, bool remote);

// Whether a web view may load `address`: a "file:" address always, an
// "http:" or "https:" one only with `remote`, nothing else.
bool WebAddressAllowed(std::string_view address, bool remote);

// What the view reports for `control`: a page that failed (with the
// server's status when it answered), and a link that wants a new window
// (true when the parent took it, so that the engine opens nothing).
void ReportWebNavigateError(Hwnd control, std::optional<std::int32_t> status,
                            const std::string& url);
bool ReportWebNewWindow(Hwnd control, const std::string& url);

}  // namespace win
