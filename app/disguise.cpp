/*
 * Switches the game's main window into a disguise and back, with ToggleDisguise() as the entry
 * point. When none is active, it picks a kind from the settings and builds it. The TDISGUISE
 * constructor saves and replaces sound levels, title and class icon, and the destructor restores
 * them, so a disguise lasts exactly as long as its object. A new object is first held in
 * g_under_construction, and Activate() then moves it to g_active. Ending goes through
 * ConfirmRestore() and End(), which deletes the active object. The tray kind also gets its icon's
 * clicks through FilterMessage() and turns them into the same toggle command or a quit.
 */
#include "app/disguise.h"

#include <utility>

#include "app/dialog_box_mode.h"
#include "app/dialog_resources.h"
#include "app/frame_hooks.h"
#include "app/notepad_disguise.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "core/environment_report.h"
#include "core/version_info.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/notify_icon.h"
#include "platform/ui/popup_menu.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"

namespace app {
namespace {

TDISGUISE* g_active = nullptr;
// Set by the base constructor, so code that runs while a derived constructor is still working can
// find the object before g_active points to it.
TDISGUISE* g_under_construction = nullptr;

constexpr std::size_t kMaxTitle = 4096;
constexpr win::Uint kMusicPause = win::kWmUser + 2;
constexpr win::Uint kMusicVolume = win::kWmUser + 3;

void SendMusic(win::Uint message, win::WParam wparam) {
    // SendMessage returns only after the music window has handled the message, so volume and pause
    // changes take effect in the order they are sent.
    const win::Hwnd music = shell_sound().music_window();
    if (music != nullptr) win::SendMessage(music, message, wparam, 0);
}

// The music window takes the volume again, so that a changed limit applies.
void ApplyMusicVolume() {
    SendMusic(kMusicVolume, static_cast<win::WParam>(shell_sound().music_volume()));
}

bool AddTrayIcon(win::Hwnd window) {
    win::NotifyIcon icon;
    icon.window = window;
    icon.id = kTrayIconId;
    // Mouse events on the icon come back to the window as this message, which
    // TDISGUISE_HIDE::FilterMessage() picks out.
    icon.callback_message = kMessageTrayIcon;
    icon.tip = app_description();
    return win::AddNotifyIcon(icon);
}

// The icon's menu (the first pop-up of menu 136) at the pointer; the chosen
// command or 0.
int TrackTrayMenu(win::Hwnd owner) {
    // The local pointer keeps the menu alive while its submenu is being tracked.
    const std::shared_ptr<win::Menu> menu = LoadTrayMenu();
    const win::Point at = win::GetCursorPos();
    // With kTpmReturnCmd the choice is the return value instead of a WM_COMMAND to the owner, so
    // the caller can act on it itself.
    return win::TrackPopupMenuEx(*menu->items.front().submenu, win::kTpmReturnCmd, at.x, at.y,
                                 owner);
}

// Windowed and full-screen play have separate settings. ToggleDisguise() reads 0 as none, 2 as the
// editor, 3 as the tray icon and other values as the black screen.
int DisguiseType() {
    const settings_values_t& settings = settings_values();
    return windowed_flag() != 0 ? settings.WindowDisguiseType : settings.FullScreenDisguiseType;
}

// What the yes/no question shows; the dialog's user data while it is open.
struct question_t {
    const char* text = "";
    const char* caption = "";
    int icon = 0;
    int previous_icon = 0;
};

// The question's text control and answers.
constexpr int kQuestionText = 1298;

win::IntPtr ConfirmDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                           win::LParam lparam) {
    // Null until WM_INITDIALOG has stored the pointer. Windows sends some messages earlier, such
    // as WM_SETFONT, which is why WM_DESTROY checks it.
    auto* question =
        reinterpret_cast<question_t*>(win::GetWindowLongPtrA(dialog, win::kGwlpUserData));
    switch (message) {
        case win::kWmInitDialog:
            question = reinterpret_cast<question_t*>(lparam);
            win::SetWindowLongPtrA(dialog, win::kGwlpUserData, lparam);
            win::SetWindowTextA(dialog, question->caption);
            // A class icon is not tied to this one dialog, so the old one is kept and put back in
            // WM_DESTROY.
            question->previous_icon = win::SetClassIcon(dialog, question->icon);
            win::SetDlgItemTextA(dialog, kQuestionText, question->text);
            // The focus starts on No, so a stray key press does not confirm. Returning 0 stops the
            // dialog manager from setting its own default focus.
            win::SetFocus(win::GetDlgItem(dialog, ui::kIdNo));
            return 0;
        case win::kWmCommand:
            // Only Yes and No close the dialog. Escape arrives as the cancel command and leaves it
            // open.
            if (win::LoWord(wparam) == ui::kIdYes || win::LoWord(wparam) == ui::kIdNo) {
                win::EndDialog(dialog, win::LoWord(wparam));
                return 1;
            }
            return 0;
        case win::kWmDestroy:
            if (question != nullptr) win::SetClassIcon(dialog, question->previous_icon);
            return 0;
        default:
            return 0;
    }
}

bool Activate(TDISGUISE* disguise) {
    g_active = disguise;
    g_under_construction = nullptr;
    return true;
}

}  // namespace

// title_ keeps the pointer without copying the text, so the string must outlive the disguise. A
// null title leaves the window's title alone.
TDISGUISE::TDISGUISE(const char* title, int icon) : title_(title) {
    g_under_construction = this;
    shell_sound_i& sound = shell_sound();
    // Both levels must be read before they are overwritten below, since the destructor writes
    // these values back.
    saved_master_volume_ = sound.master_volume();
    saved_music_limit_ = sound.music_limit();
    const win::Hwnd window = main_window();
    if (title != nullptr && window != nullptr && win::IsWindow(window)) {
        saved_title_ = win::GetWindowTextA(window, kMaxTitle);
        // Remembered only when the title was really replaced; a null handle tells the destructor
        // that there is nothing to restore.
        title_window_ = window;
        win::SetWindowTextA(window, title);
    }
    if (window != nullptr && win::IsWindow(window)) {
        icon_window_ = window;
        saved_icon_ = win::SetClassIcon(window, icon != 0 ? icon : kIconSmall);
    }
    sound.set_master_volume(-10000);
    // The limit goes first because ApplyMusicVolume() reads the volume that results from it. The
    // destructor keeps the same order.
    sound.set_music_limit(0);
    ApplyMusicVolume();
    SendMusic(kMusicPause, 1);
}

// A derived destructor runs before this one, so TDISGUISE_HIDE has already shown the window again
// when title and icon are restored.
TDISGUISE::~TDISGUISE() {
    shell_sound_i& sound = shell_sound();
    sound.set_music_limit(saved_music_limit_);
    ApplyMusicVolume();
    sound.set_master_volume(saved_master_volume_);
    SendMusic(kMusicPause, 0);
    if (icon_window_ != nullptr) win::SetClassIcon(icon_window_, saved_icon_);
    if (title_window_ != nullptr) win::SetWindowTextA(title_window_, saved_title_.c_str());
    // Matters for a disguise deleted before Activate(), such as one whose tray icon could not be
    // added. The comparison leaves another object's entry alone.
    if (g_under_construction == this) g_under_construction = nullptr;
}

bool TDISGUISE::ShouldConfirm() {
    return true;
}

bool TDISGUISE::End() {
    TDISGUISE* active = g_active;
    // Cleared before the delete, so messages sent by the destructor's window calls find no active
    // disguise. The object is gone on return, and the caller must not use it again.
    g_active = nullptr;
    delete active;
    return true;
}

int TDISGUISE::ConfirmRestore(win::Hwnd owner, const char* caption, int icon) {
    // A disguise opts out of both questions by overriding ShouldConfirm(); the 0 then means go
    // ahead.
    if (!ShouldConfirm()) return 0;
    return Confirm("戻しますか？", owner, caption, icon) == ui::kIdNo ? 1 : 0;
}

int TDISGUISE::ConfirmQuit(win::Hwnd owner, const char* caption, int icon) {
    if (!ShouldConfirm()) return 0;
    return Confirm("終了しますか？", owner, caption, icon) == ui::kIdNo ? 1 : 0;
}

int TDISGUISE::ShowCommand(int command) {
    return command;
}

void TDISGUISE::OnLayoutChanged() {}

bool TDISGUISE::DrawFrame() {
    // Without a frame device nothing is drawn, but the frame still counts as presented.
    if (frame_device_i* device = frame_device()) device->Clear(0xFF000000u);
    return true;
}

int TDISGUISE::FilterMessage(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 1;
}

int TDISGUISE::Confirm(const char* text, win::Hwnd owner, const char* caption, int icon) {
    // May live on the stack because DialogBoxParamA returns only after the dialog has closed.
    question_t question;
    question.text = text != nullptr ? text : "";
    question.caption = caption != nullptr  ? caption
                       : title_ != nullptr ? title_
                                           : app_description();
    question.icon = icon != 0 ? icon : kIconSmall;
    if (owner == nullptr) owner = main_window();
    const system_information_t* report = environment_report();
    // Without an environment report the classic template is used.
    const bool vista = report != nullptr && (report->windows_version & kWindowsVistaOrLater) != 0;
    RegisterShellDialogs();
    EnableDialogBox(true);
    auto answer = static_cast<int>(win::DialogBoxParamA(
        win::GetModuleHandle(), vista ? kDialogQuestion : kDialogQuestionClassic, owner,
        &ConfirmDlgProc, reinterpret_cast<win::LParam>(&question)));
    // -1 means the dialog could not be created. The message box then asks the same question, again
    // with No as the default button.
    if (answer == -1)
        answer = ui::MessageBoxA(question.text, question.caption, ui::kMbYesNo | ui::kMbDefButton2);
    EnableDialogBox(false);
    return answer;
}

TDISGUISE_BLACK::TDISGUISE_BLACK() : TDISGUISE("", kIconSmall) {}

// The null title keeps the window's own title, so Confirm() falls back to the application
// description as its caption.
TDISGUISE_HIDE::TDISGUISE_HIDE() : TDISGUISE(nullptr, kIconSmall) {
    entered_full_screen_ = windowed_flag() == 0;
    const win::Hwnd window = main_window();
    if (window != nullptr) win::ShowWindow(window, win::kSwHide);
    // Can fail, so the creator must check icon_added() before activating; otherwise a hidden
    // window would have no icon to bring it back.
    icon_added_ = AddTrayIcon(window);
}

TDISGUISE_HIDE::~TDISGUISE_HIDE() {
    const win::Hwnd window = main_window();
    if (restore_ && window != nullptr) {
        // A minimised window needs kSwRestore, as kSwShow would leave it minimised.
        win::ShowWindow(window, win::IsIconic(window) ? win::kSwRestore : win::kSwShow);
    }
    if (icon_added_) win::DeleteNotifyIcon(window, kTrayIconId);
}

bool TDISGUISE_HIDE::ShouldConfirm() {
    // A disguise begun in full screen ends without a question, while one begun in a window asks.
    return !(restore_ && entered_full_screen_);
}

int TDISGUISE_HIDE::ShowCommand(int) {
    return win::kSwHide;
}

int TDISGUISE_HIDE::FilterMessage(win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) {
    // The menu and the question run their own message loops, which can call this method again.
    // Such nested calls see a count of 2 and pass the message on. Every return path has to undo
    // the increment, or later clicks would be ignored.
    if (++reentry_ != 1 || message != kMessageTrayIcon) {
        --reentry_;
        return 1;
    }
    const win::Hwnd window = main_window();
    const auto restore = [this, window] {
        // The toggle may delete this disguise: nothing is touched after it.
        --reentry_;
        win::SendMessage(window, win::kWmCommand, kCommandToggleDisguise, 0);
        return 0;
    };
    // The icon's callback carries the mouse message in lparam: releasing the left button restores,
    // releasing the right one opens the menu.
    if (static_cast<win::Uint>(lparam) == win::kWmLButtonUp) return restore();
    if (static_cast<win::Uint>(lparam) != win::kWmRButtonUp) {
        --reentry_;
        return 1;
    }
    const int choice = TrackTrayMenu(window);
    if (choice == kCommandTrayRestore) return restore();
    if (choice != kCommandTrayQuit) {
        --reentry_;
        return 1;
    }
    if (win::IsWindowVisible(window)) {
        win::PostMessage(window, win::kWmClose, 0, 0);
    } else if (ConfirmQuit(nullptr, nullptr, 0) == 1) {
        --reentry_;
        return 0;
    } else {
        // Keeps the destructor from showing the window again on the way out. The message is
        // posted, not sent, so this object still exists for the lines below.
        restore_ = false;
        win::PostMessage(window, kMessageQuit, 0, 0);
    }
    if (icon_added_) win::DeleteNotifyIcon(window, kTrayIconId);
    // Cleared so that the destructor does not remove the icon a second time.
    icon_added_ = false;
    --reentry_;
    return 0;
}

// Returns true when a disguise was started or ended, and false when the user answered No or none
// is configured.
bool ToggleDisguise() {
    if (g_active != nullptr) {
        if (g_active->ConfirmRestore(nullptr, nullptr, 0) == 1) return false;
        return g_active->End();
    }
    const int type = DisguiseType();
    if (type == 0) return false;
    if (type == 3) {
        auto* hide = new TDISGUISE_HIDE();
        if (hide->icon_added()) return Activate(hide);
        // Deleting the failed attempt restores the window, and control falls through to the black
        // screen. A failed editor ends there too.
        delete hide;
    }
    if (type == 2 && windowed_flag() != 0) {
        auto* editor = new TDISGUISE_NOTEPAD_WINDOW();
        if (editor->editor() != nullptr) return Activate(editor);
        delete editor;
    } else if (type == 2 && RunFullScreenNotepad()) {
        return true;
    }
    // A disguise may have become active during the attempts above; Activate() would overwrite its
    // pointer and it would not be deleted.
    if (g_active != nullptr) return false;
    return Activate(new TDISGUISE_BLACK());
}

bool DisguiseAvailable() {
    // An active disguise counts even if the setting has since become 0, so it can still be ended.
    return g_active != nullptr || DisguiseType() != 0;
}

TDISGUISE* active_disguise() {
    return g_active;
}
TDISGUISE* disguise_under_construction() {
    return g_under_construction;
}

void reset_disguise_for_testing() {
    // The destructor also restores sound, title and icon.
    delete g_active;
    g_active = nullptr;
    g_under_construction = nullptr;
}

void set_active_disguise_for_testing(TDISGUISE* disguise) {
    g_active = disguise;
}

void set_active_disguise(TDISGUISE* disguise) {
    // Only the pointer changes; a previously active disguise is not deleted.
    g_active = disguise;
}

void end_disguise_construction() {
    g_under_construction = nullptr;
}

}  // namespace app
