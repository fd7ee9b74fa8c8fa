// Web page controls of the dialog model.
#include "platform/ui/web_view.h"

#include "platform/ui/dialog_controls.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"

namespace win {
namespace {

// Keeps a web view's address in its window record, decides which addresses may load, and passes
// page events to the control's parent. NavigateWebView loads nothing itself; it only changes the
// record. The two Report functions fill a notification on the stack and send it through Notify, so
// the parent can write its answer straight into that structure.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Fills the header from `control` and sends the notification to its parent.
LResult Notify(Hwnd control, Uint code, NmHdr* header) {
    header->from = control;
    header->id = static_cast<std::uintptr_t>(GetDlgCtrlID(control));
    header->code = code;
    return SendMessage(GetParent(control), kWmNotify, header->id, reinterpret_cast<LParam>(header));
}

}  // namespace

bool NavigateWebView(Hwnd control, std::string_view address, bool remote) {
    if (RecordOf(control).kind != ControlKind::kWebView) return false;
    const std::wstring text = ToWide(kCodePageUtf8, address);
    // Address and remote flag change in one update, since the flag governs this very address.
    return UpdateWindowRecord(control, [&](WindowRecord& record) {
        record.text = text;
        record.remote_pages = remote;
    });
}

bool WebAddressAllowed(std::string_view address, bool remote) {
    if (StartsWith(address, "file:")) return true;
    // Both prefixes are needed: "https:" has an "s" where "http:" has its colon.
    return remote && (StartsWith(address, "http:") || StartsWith(address, "https:"));
}

void ReportWebNavigateError(Hwnd control, std::optional<std::int32_t> status,
                            const std::string& url) {
    NmWebNavigateError error;
    // A missing status is also sent as 0, so only has_status tells the two apart.
    error.has_status = status.has_value();
    error.status = status.value_or(0);
    error.url = url.c_str();
    Notify(control, kWvnNavigateError, &error.hdr);
}

bool ReportWebNewWindow(Hwnd control, const std::string& url) {
    NmWebNewWindow request;
    request.url = url.c_str();
    Notify(control, kWvnNewWindow, &request.hdr);
    return request.cancel;
}

}  // namespace win
