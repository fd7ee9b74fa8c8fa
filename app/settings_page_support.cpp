/*
 * Carries the work the settings pages share: placement over the tab control, tooltips, check box
 * and visibility helpers, and the registry side of saving and resetting. Settings are addressed by
 * name; storing and asking for a default go through the integer_settings() table, while deleting
 * passes the name straight to the registry. A name the table lacks is skipped or answered with 0,
 * never reported.
 */
#include "app/settings_page_support.h"

#include <cstring>

#include "app/dialog_support.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/startup.h"
#include "core/registry_values.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

// A button of the dialog frame, so it is looked up in the page's parent.
constexpr int kCloseButton = 1;
// Pixels between the tab control's edge and the page.
constexpr int kPageInset = 3;
// The value of the Win32 MB_ICONQUESTION flag.
constexpr win::Uint kMbIconQuestion = 0x20;

// Compares names exactly, case included; null when none matches.
const setting_entry_t* FindSetting(const char* name) {
    for (const setting_entry_t& entry : integer_settings())
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

}  // namespace

void PlaceSettingsPage(win::Hwnd page) {
    // Must come first: GetParent below has to find the dialog, which holds the tab control, and
    // not the tab control itself.
    ReparentThemedControl(page);
    // The page fills the tab control's display area, below the tab labels.
    const win::Hwnd frame = win::GetParent(page);
    const win::Rect tab = win::RecordOf(win::GetDlgItem(frame, kSettingsTabControl)).rect;
    const win::Rect rect = win::RecordOf(page).rect;
    // Aligns the page with the bottom of the tab control, leaving the labels free above. With a
    // tab bottom of 300 and a page height of 190, the top is 300 - 3 - 190 = 107.
    win::SetWindowPos(page, nullptr, tab.left + kPageInset,
                      tab.bottom - kPageInset - (rect.bottom - rect.top), 0, 0,
                      win::kSwpNoSize | win::kSwpNoZOrder);
    if (const win::Hwnd close = win::GetDlgItem(win::GetParent(page), kCloseButton))
        AttachTooltip(close, "ウィンドウを閉じてゲームに戻ります。");
}

void AttachExplanations(win::Hwnd page, std::initializer_list<explanation_t> explanations) {
    for (const explanation_t& e : explanations)
        if (const win::Hwnd control = win::GetDlgItem(page, e.id)) AttachTooltip(control, e.text);
}

bool AskResetPage() {
    return win::ShowMessageBox("確認", "このページの設定を全て初期設定に戻しますか？",
                               kMbYesNo | kMbIconQuestion | kMbDefButton2) == kIdYes;
}

bool IsChecked(win::Hwnd page, int id) {
    // Any nonzero state counts as checked, the indeterminate one included.
    return win::SendDlgItemMessageA(page, id, win::kBmGetCheck, 0, 0) != 0;
}

void SetChecked(win::Hwnd page, int id, bool checked) {
    win::SendDlgItemMessageA(page, id, win::kBmSetCheck, checked ? 1 : 0, 0);
}

void SetEnabled(win::Hwnd page, int id, bool enabled) {
    if (const win::Hwnd control = win::GetDlgItem(page, id)) win::EnableWindow(control, enabled);
}

void SetShown(win::Hwnd page, int id, bool shown) {
    if (const win::Hwnd control = win::GetDlgItem(page, id))
        win::ShowWindow(control, shown ? win::kSwShow : win::kSwHide);
}

void StoreSettings(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const setting_entry_t* entry = FindSetting(name);
        if (entry == nullptr) continue;
        // The field is a member pointer into the settings record. A negative value is stored as
        // its 32-bit pattern, -1 as 0xFFFFFFFF.
        write_registry_dword_if_changed(static_cast<win::Dword>(settings_values().*entry->field),
                                        static_cast<win::Dword>(setting_initial_default(*entry)),
                                        entry->section, name);
    }
}

void DeleteSettings(std::initializer_list<const char*> names) {
    for (const char* name : names) delete_registry_value(win::kHkeyCurrentUser, L"main", name);
}

std::int32_t InitialSetting(const char* name) {
    const setting_entry_t* entry = FindSetting(name);
    return entry != nullptr ? setting_initial_default(*entry) : 0;
}

}  // namespace app
