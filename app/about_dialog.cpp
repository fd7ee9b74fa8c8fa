// The about dialog.
#include "app/about_dialog.h"

#include "app/dialog_resources.h"
#include "app/shell_queries.h"
#include "core/dpi.h"
#include "platform/win/code_page.h"
#include "platform/win/format.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// These two ids must match the control ids in the kAbout template, which spells them as plain
// numbers.
constexpr int kAboutText = 1200;
constexpr int kAboutIcon = 1201;

// Keeps the icon square and as tall as the space beside the text when the
// monitor is scaled: the dialog's client height less twice the icon's top.
void FitIcon(win::Hwnd dialog) {
    // At a scale of exactly 1 the size given by the template stands.
    if (window_dpi_scale(dialog).y == 1.0f) return;
    const win::Hwnd icon = win::GetDlgItem(dialog, kAboutIcon);
    win::WindowRecord record;
    win::Rect client;
    if (!win::GetWindowRecord(icon, &record) || win::GetClientRect(dialog, &client) == 0) return;
    // With a client height of 200 and the icon's top at 24, the side is 200 - 48 = 152, which
    // leaves 24 pixels above and below.
    const int side = client.bottom - 2 * record.rect.top;
    win::SetWindowPos(icon, nullptr, 0, 0, side, side, win::kSwpNoMove | win::kSwpNoZOrder);
}

}  // namespace

std::wstring AboutText(const about_version_info_t& info, const char* nickname) {
    std::wstring text = info.description;
    text +=
        win::ToWide(win::kCodePageShiftJis, win::Format("\r\nVer.%d.%02d", info.major, info.minor));
    // 0x60 is the code just before "a", so build 1 adds "a" and build 26 "z"; a larger number runs
    // past the letters.
    if (info.build != 0) text += static_cast<wchar_t>(0x60 + info.build);
    text += L"\r\n";
    text += info.copyright;
    if (nickname != nullptr)
        text += win::ToWide(win::kCodePageShiftJis,
                            win::Format("\r\n　'%s' でログインしています。", nickname));
    return text;
}

win::IntPtr AboutDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam, win::LParam) {
    switch (message) {
        case win::kWmInitDialog:
            win::SetWindowTextA(dialog, win::Format("%sについて", app_description()).c_str());
            win::SetDlgItemTextW(dialog, kAboutText,
                                 AboutText(about_version_info(), _GetLoginParam("nickname")));
            FitIcon(dialog);
            return 1;
        case win::kWmCommand:
            // The template has an OK button only; in Win32 dialogs Escape and the caption's close
            // box arrive as the cancel id.
            if (win::LoWord(wparam) == win::kIdOkButton ||
                win::LoWord(wparam) == win::kIdCancelButton) {
                win::EndDialog(dialog, 0);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

win::IntPtr AboutDialog(win::Hwnd owner) {
    // The templates must be registered before the dialog is opened, because it is named by its id
    // alone.
    RegisterShellDialogs();
    return win::DialogBoxParamA(win::GetModuleHandle(), kDialogAbout, owner, &AboutDlgProc, 0);
}

}  // namespace app
