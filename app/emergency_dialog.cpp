// The emergency dialog and the support mail.
#include "app/emergency_dialog.h"

#include <vector>

#include "app/dialog_resources.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "core/version_info.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/shell_open.h"
#include "platform/win/code_page.h"
#include "platform/win/format.h"
#include "platform/win/utf16le.h"
#include "platform/win/window_display.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace app {
namespace {

// The support address; the maker's real address is not part of this program.
constexpr const char* kSupportAddress = "support@example.invalid";

// A document's bytes; none when it is missing.
std::vector<std::uint8_t> ReadDocument(const char* name) {
    // A failed load is folded into an empty byte list, so the callers go on with no text instead
    // of having to handle an error.
    return LoadWholeFile(CPathTable::Get(path_category::kDocument, name))
        .value_or(std::vector<std::uint8_t>());
}

void AppendUtf16(std::wstring& out, std::span<const std::uint8_t> bytes) {
    out += win::Utf16LeToWide(bytes);
}

}  // namespace

std::wstring SupportClipboardText(std::span<const std::uint8_t> log,
                                  std::span<const std::uint8_t> support) {
    // The log goes first and the support text is joined on directly, with no separator. The log's
    // bytes are passed on as they are; only the second part has its mark cut.
    std::wstring text;
    AppendUtf16(text, log);
    // A byte-order mark in the second part would end up as a stray character in the middle of the
    // joined text. The size test comes first because an empty or one-byte text has no second byte
    // to read.
    if (support.size() >= 2 && support[0] == 0xFF && support[1] == 0xFE)
        support = support.subspan(2);
    AppendUtf16(text, support);
    return text;
}

// The percent escapes are passed as arguments for %s and are not part of the format string, where
// their percent signs would be read as conversions. In the finished link, %0D%0A stands for a line
// break in the mail body.
std::string SupportMailLink(const char* description) {
    return win::Format("mailto:%s?subject=%s%s&body=%s", kSupportAddress, description,
                       ":サポート依頼",
                       "%0D%0ACtrlキーを押しながら、Vを押してください。%0D%0A"
                       "前回動作時のレポートが貼り付けられます。%0D%0A");
}

// The clipboard is filled before the mail program is opened, because the mail's body tells the
// user to press Ctrl+V to paste the report.
void SendSupportMail() {
    const std::vector<std::uint8_t> log =
        LoadWholeFile(log_file_path()).value_or(std::vector<std::uint8_t>());
    const std::vector<std::uint8_t> support = ReadDocument("support.txt");
    win::SetClipboardUnicodeText(SupportClipboardText(log, support));
    // The link is built as narrow text, so it goes through UTF-16 to reach the shell call as
    // UTF-8.
    const std::wstring link = win::ToWide(win::kCodePageAnsi, SupportMailLink(app_description()));
    win::ShellOpen(win::ToNarrow(win::kCodePageUtf8, link));
}

// Returns 1 for a message handled here and 0 to leave it to the dialog's default handling.
win::IntPtr EmergencyDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam, win::LParam) {
    switch (message) {
        case win::kWmInitDialog: {
            win::SetClassIcon(dialog, kIconProgram);
            win::SetWindowTextA(dialog, app_description());
            std::wstring help;
            AppendUtf16(help, ReadDocument("emergency.txt"));
            win::SetDlgItemTextW(dialog, kEmergencyHelpText, help);
            win::ShowWindow(win::GetDlgItem(dialog, kEmergencyManual), win::kSwHide);
            return 1;
        }
        case win::kWmCommand:
            switch (win::LoWord(wparam)) {
                case kEmergencyStartGame:
                    // The value is cleared only on this path, before the dialog ends; leaving the
                    // dialog does not touch it.
                    write_registry_dword(0, L"main", "SafetyQuit");
                    win::EndDialog(dialog, kEmergencyStartGame);
                    return 1;
                case kEmergencyLeave:
                    win::EndDialog(dialog, kEmergencyLeave);
                    return 1;
                case kEmergencySupportMail:
                    SendSupportMail();
                    return 1;
                default:
                    // The manual button stays hidden: no manual is shipped.
                    return 0;
            }
        default:
            return 0;
    }
}

int EmergencyDialog() {
    // Registration comes before the dialog is created. The dialog runs modally without an owner,
    // and the value given to EndDialog becomes the result.
    RegisterShellDialogs();
    return static_cast<int>(win::DialogBoxParamA(win::GetModuleHandle(), kDialogEmergency, nullptr,
                                                 &EmergencyDlgProc, 0));
}

}  // namespace app
