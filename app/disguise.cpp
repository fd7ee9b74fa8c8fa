#include "app/disguise.h"

#include "app/dialog_box_mode.h"
#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "core/version_info.h"
#include "platform/ui/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"

namespace app {
namespace {

TDISGUISE* g_active = nullptr;
TDISGUISE* g_under_construction = nullptr;

constexpr std::size_t kMaxTitle = 4096;
constexpr win::Uint kMusicPause = win::kWmUser + 2;
constexpr win::Uint kMusicVolume = win::kWmUser + 3;

std::int32_t HookValue(const std::function<std::int32_t()>& hook, std::int32_t fallback) {
    return hook ? hook() : fallback;
}

void SendMusic(win::Uint message, win::WParam wparam) {
    const disguise_hooks_t& hooks = disguise_hooks();
    const win::Hwnd music = hooks.music_window ? hooks.music_window() : nullptr;
    if (music != nullptr) win::SendMessage(music, message, wparam, 0);
}

// The music window takes the volume again, so that a changed limit applies.
void ApplyMusicVolume() {
    const disguise_hooks_t& hooks = disguise_hooks();
    SendMusic(kMusicVolume, static_cast<win::WParam>(HookValue(hooks.music_volume, 0)));
}

int DisguiseType() {
    const settings_values_t& settings = settings_values();
    return windowed_flag() != 0 ? settings.WindowDisguiseType : settings.FullScreenDisguiseType;
}

template <typename Disguise>
bool Activate(Disguise* disguise) {
    g_active = disguise;
    g_under_construction = nullptr;
    return true;
}

}  // namespace

TDISGUISE::TDISGUISE(const char* title, int /*icon*/) : title_(title) {
    // The window system here has no class icons: the icon is not swapped.
    g_under_construction = this;
    const disguise_hooks_t& hooks = disguise_hooks();
    saved_master_volume_ = HookValue(hooks.get_master_volume, 0);
    saved_music_limit_ = HookValue(hooks.get_music_limit, 10000);
    const win::Hwnd window = main_window();
    if (title != nullptr && window != nullptr && win::IsWindow(window)) {
        saved_title_ = win::GetWindowTextA(window, kMaxTitle);
        title_window_ = window;
        win::SetWindowTextA(window, title);
    }
    if (hooks.set_master_volume) hooks.set_master_volume(-10000);
    if (hooks.set_music_limit) hooks.set_music_limit(0);
    ApplyMusicVolume();
    SendMusic(kMusicPause, 1);
}

TDISGUISE::~TDISGUISE() {
    const disguise_hooks_t& hooks = disguise_hooks();
    if (hooks.set_music_limit) hooks.set_music_limit(saved_music_limit_);
    ApplyMusicVolume();
    if (hooks.set_master_volume) hooks.set_master_volume(saved_master_volume_);
    SendMusic(kMusicPause, 0);
    if (title_window_ != nullptr) win::SetWindowTextA(title_window_, saved_title_.c_str());
    if (g_under_construction == this) g_under_construction = nullptr;
}

bool TDISGUISE::ShouldConfirm() {
    return true;
}

bool TDISGUISE::End() {
    TDISGUISE* active = g_active;
    g_active = nullptr;
    delete active;
    return true;
}

int TDISGUISE::ConfirmRestore(win::Hwnd owner, const char* caption, int icon) {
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
    if (frame_device_i* device = frame_device()) device->Clear(0xFF000000u);
    return true;
}

int TDISGUISE::FilterMessage(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 1;
}

int TDISGUISE::Confirm(const char* text, win::Hwnd /*owner*/, const char* caption, int /*icon*/) {
    // The question dialog is not built here: its message-box form is asked.
    if (text == nullptr) text = "";
    if (caption == nullptr) caption = title_ != nullptr ? title_ : app_description();
    EnableDialogBox(true);
    const disguise_hooks_t& hooks = disguise_hooks();
    const int answer = hooks.question
                           ? hooks.question(text, caption)
                           : ui::MessageBoxA(text, caption, ui::kMbYesNo | ui::kMbDefButton2);
    EnableDialogBox(false);
    return answer;
}

TDISGUISE_BLACK::TDISGUISE_BLACK() : TDISGUISE("", kIconSmall) {}

TDISGUISE_HIDE::TDISGUISE_HIDE() : TDISGUISE(nullptr, kIconSmall) {
    entered_full_screen_ = windowed_flag() == 0;
    const win::Hwnd window = main_window();
    if (window != nullptr) win::ShowWindow(window, win::kSwHide);
    const disguise_hooks_t& hooks = disguise_hooks();
    icon_added_ = hooks.tray_icon && hooks.tray_icon(true, window);
}

TDISGUISE_HIDE::~TDISGUISE_HIDE() {
    const win::Hwnd window = main_window();
    if (restore_ && window != nullptr) {
        win::ShowWindow(window, win::IsIconic(window) ? win::kSwRestore : win::kSwShow);
    }
    const disguise_hooks_t& hooks = disguise_hooks();
    if (icon_added_ && hooks.tray_icon) hooks.tray_icon(false, window);
}

bool TDISGUISE_HIDE::ShouldConfirm() {
    return !(restore_ && entered_full_screen_);
}

int TDISGUISE_HIDE::ShowCommand(int) {
    return win::kSwHide;
}

int TDISGUISE_HIDE::FilterMessage(win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) {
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
    if (static_cast<win::Uint>(lparam) == win::kWmLButtonUp) return restore();
    if (static_cast<win::Uint>(lparam) != win::kWmRButtonUp) {
        --reentry_;
        return 1;
    }
    const disguise_hooks_t& hooks = disguise_hooks();
    const int choice = hooks.tray_menu ? hooks.tray_menu() : 0;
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
        restore_ = false;
        win::PostMessage(window, kMessageQuit, 0, 0);
    }
    if (icon_added_ && hooks.tray_icon) hooks.tray_icon(false, window);
    icon_added_ = false;
    --reentry_;
    return 0;
}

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
        delete hide;
    }
    // The text-editor disguises are not built here: type 2 shows the black screen.
    if (g_active != nullptr) return false;
    return Activate(new TDISGUISE_BLACK());
}

bool DisguiseAvailable() {
    return g_active != nullptr || DisguiseType() != 0;
}

TDISGUISE* active_disguise() {
    return g_active;
}
TDISGUISE* disguise_under_construction() {
    return g_under_construction;
}

disguise_hooks_t& disguise_hooks() {
    static disguise_hooks_t hooks;
    return hooks;
}

void reset_disguise_for_testing() {
    delete g_active;
    g_active = nullptr;
    g_under_construction = nullptr;
    disguise_hooks() = {};
}

void set_active_disguise_for_testing(TDISGUISE* disguise) {
    g_active = disguise;
}

}  // namespace app
