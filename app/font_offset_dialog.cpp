#include "app/font_offset_dialog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "app/dialog_support.h"
#include "app/message_font.h"
#include "app/startup.h"
#include "core/font_offsets.h"
#include "core/registry_values.h"
#include "platform/ui/message_box.h"
#include "platform/win/code_page.h"

namespace app {
namespace {

constexpr int kOffsetEdit = 1341;
constexpr int kOffsetUpDown = 1342;
constexpr int kBuiltInButton = 1344;
constexpr int kFaceText = 1268;
constexpr int kDefaultFaceText = 1346;
constexpr int kOffsetLimit = 999;
constexpr win::Uint kMbIconQuestion = 0x20;

struct offset_dialog_t {
    std::string face;       // code page 932
    std::wstring accepted;  // the edit's last accepted text
};

offset_dialog_t g_dialog;

int Hundredths(float factor) {
    return static_cast<int>(std::lround(factor * 100.0));
}

void ShowOffset(win::Hwnd dialog, int offset) {
    win::SetDlgItemTextW(dialog, kOffsetEdit, std::to_wstring(offset));
}

void AttachOffsetExplanations(win::Hwnd dialog) {
    if (const win::Hwnd edit = win::GetDlgItem(dialog, kOffsetEdit))
        AttachTooltip(edit,
                      "メッセージウィンドウに表示する文字の縦方向の位置を標準設定に戻します。");
    if (const win::Hwnd updown = win::GetDlgItem(dialog, kOffsetUpDown))
        AttachTooltip(updown,
                      "メッセージウィンドウに表示する文字の縦方向の位置を調整します。\r\n"
                      "次のメッセージから有効になります。");
}

void InitDialog(win::Hwnd dialog) {
    g_dialog.face = load_message_font().log_font.face_name;
    win::SetDlgItemTextA(dialog, kFaceText, g_dialog.face.c_str());
    win::SetDlgItemTextA(dialog, kDefaultFaceText, default_message_font().log_font.face_name);
    win::SendDlgItemMessageA(dialog, kOffsetUpDown, win::kUdmSetRange32, kOffsetLimit,
                             -kOffsetLimit);
    win::SendDlgItemMessageA(dialog, kOffsetEdit, win::kEmLimitText, 3, 0);
    const int offset = Hundredths(font_baseline_adjust(g_dialog.face.c_str(), true));
    g_dialog.accepted = std::to_wstring(offset);
    ShowOffset(dialog, offset);
    win::SendDlgItemMessageA(dialog, kOffsetUpDown, win::kUdmSetPos32, 0, offset);
    AttachOffsetExplanations(dialog);
}

// Keeps the edit to offset texts: a refused change puts the last accepted
// text back, moves the caret back one place and beeps.
void OnEditChanged(win::Hwnd dialog) {
    const win::Hwnd edit = win::GetDlgItem(dialog, kOffsetEdit);
    const std::wstring text = win::GetWindowTextW(edit);
    if (IsOffsetText(text)) {
        g_dialog.accepted = text;
        if (const std::optional<int> offset = ParseOffset(text))
            win::SendDlgItemMessageA(dialog, kOffsetUpDown, win::kUdmSetPos32, 0, *offset);
        return;
    }
    const auto caret = static_cast<int>(win::SendMessage(edit, win::kEmGetSel, 0, 0) & 0xFFFF);
    win::SetWindowTextW(edit, g_dialog.accepted);
    const int back = std::max(caret - 1, 0);
    win::SendMessage(edit, win::kEmSetSel, static_cast<win::WParam>(back), back);
    win::MessageBeep();
}

void OnStep(win::Hwnd dialog, const win::NmUpDown& change) {
    const int current = ParseOffset(g_dialog.accepted).value_or(0);
    ShowOffset(dialog, std::clamp(current + change.delta, -kOffsetLimit, kOffsetLimit));
}

void OnBuiltIn(win::Hwnd dialog) {
    if (win::ShowMessageBox("確認", "標準設定に戻しますか？",
                            kMbYesNo | kMbIconQuestion | kMbDefButton2) != kIdYes)
        return;
    ShowOffset(dialog, Hundredths(font_baseline_adjust(g_dialog.face.c_str(), false)));
}

void OnOk(win::Hwnd dialog) {
    const std::optional<int> typed =
        ParseOffset(win::GetWindowTextW(win::GetDlgItem(dialog, kOffsetEdit)));
    if (!typed) {
        win::MessageBeep();
        return;
    }
    const int offset = std::clamp(*typed, -kOffsetLimit, kOffsetLimit);
    const char* face = g_dialog.face.c_str();
    if (offset == Hundredths(font_baseline_adjust(face, false))) {
        delete_registry_value(kRegistryRootCommon, L"v1_font", face);
    } else {
        const auto bits = std::bit_cast<win::Dword>(static_cast<float>(offset / 100.0));
        write_registry_value(L"v1_font", kRegistryRootCommon, face, win::kRegDword, &bits,
                             sizeof bits);
    }
    load_message_font();
    win::EndDialog(dialog, win::kIdOkButton);
}

win::IntPtr FontOffsetProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                           win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitDialog(dialog);
            return 1;
        case win::kWmNotify: {
            const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
            if (header == nullptr || header->code != win::kUdnDeltaPos ||
                win::GetDlgCtrlID(header->from) != kOffsetUpDown)
                return 0;
            OnStep(dialog, *reinterpret_cast<const win::NmUpDown*>(lparam));
            return 0;
        }
        case win::kWmCommand:
            switch (win::LoWord(wparam)) {
                case kOffsetEdit:
                    if (win::HiWord(wparam) == win::kEnChange) OnEditChanged(dialog);
                    return 1;
                case kBuiltInButton:
                    OnBuiltIn(dialog);
                    return 1;
                case win::kIdOkButton:
                    OnOk(dialog);
                    return 1;
                case win::kIdCancelButton:
                    win::EndDialog(dialog, win::kIdCancelButton);
                    return 1;
                default:
                    return 0;
            }
        case win::kWmClose:
            win::EndDialog(dialog, win::kIdCancelButton);
            return 1;
        default:
            return 0;
    }
}

}  // namespace

bool IsOffsetText(std::wstring_view text) {
    if (!text.empty() && text.front() == L'-') text.remove_prefix(1);
    return text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::optional<int> ParseOffset(std::wstring_view text) {
    if (!IsOffsetText(text)) return std::nullopt;
    const bool negative = !text.empty() && text.front() == L'-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (wchar_t c : text) value = value * 10 + (c - L'0');
    return negative ? -value : value;
}

void RunFontOffsetDialog(win::Hwnd owner) {
    win::DialogBoxParamA(win::GetModuleHandle(), kDialogFontOffset, owner, &FontOffsetProc, 0);
}

}  // namespace app
