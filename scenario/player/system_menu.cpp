// The in-game system menu.
#include "scenario/player/system_menu.h"

#include <utility>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/shell_sound.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"
#include "scenario/player/system_flags.h"

namespace vessik {
namespace {

constexpr int kFlagLoadAllowed = 0;
constexpr int kFlagSaveAllowed = 1;
constexpr int kFlagTitleAllowed = 2;
constexpr std::int32_t kItemFlags = 0x10000;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFF808080u;

enum item_id_t : int {
    kRefused = 0,
    kSave = 1,
    kLoad = 2,
    kBack = 3,
    kScreenMode = 4,
    kSettings = 5,
    kTitle = 7,
    kQuit = 8,
};

void play(const char* sound) {
    app::shell_sound().play_system_sound(sound);
}

void post_command(int command) {
    win::PostMessage(app::main_window(), win::kWmCommand, static_cast<win::WParam>(command), 0);
}

// Disabled rows are grey and carry id 0.
menu2::CMenu2Item make_item(const char* text, int id, bool enabled) {
    return menu2::CMenu2Item(kItemFlags, text, enabled ? kWhite : kGrey,
                             any::CAny::Int64(enabled ? id : kRefused));
}

bool is_settings_command(int command) {
    return (command >= 41011 && command <= 41015) || command == kCommandSettingsOnKeyUp ||
           command == kCommandSettingsNow;
}

// A mouse move at the pointer with the current buttons and modifiers, so
// that whatever lies under the pointer after the menus learns of it.
void post_cursor_move() {
    const win::Hwnd window = app::main_window();
    win::Point at = win::GetCursorPos();
    win::ScreenToClient(window, &at);
    // (virtual key, mouse-message key bit).
    constexpr std::pair<int, win::WParam> kButtons[] = {{win::kVkLButton, win::kMkLButton},
                                                        {win::kVkRButton, win::kMkRButton},
                                                        {win::kVkShift, win::kMkShift},
                                                        {win::kVkControl, win::kMkControl},
                                                        {win::kVkMButton, win::kMkMButton}};
    win::WParam state = 0;
    for (const auto& [key, bit] : kButtons)
        if (win::GetKeyState(key) < 0) state |= bit;
    win::PostMessage(window, win::kWmMouseMove, state, win::MakeLParam(at.x, at.y));
}

}  // namespace

const char* screen_mode_item_text() {
    return app::windowed_flag() != 0 ? "フルスクリーンにする" : "ウィンドウ表示にする";
}

bool close_player_menus(bool argument) {
    // Closing may close others; take a fresh look at the stack each time.
    bool closed = false;
    for (;;) {
        std::shared_ptr<toplevel_menu_t> found;
        for (const auto& menu : toplevel_menu_stack())
            if (menu->player()) {
                found = menu;
                break;
            }
        if (found == nullptr) return closed;
        found->close(argument);
        closed = true;
    }
}

system_menu_t::system_menu_t() : toplevel_menu_ex(/*player=*/true) {
    menu2::CMenu2& menu = widget();
    if (!menu.wrap_rows) {
        menu.wrap_rows = true;
        menu.dirty_flags |= menu2::CMenu2::kDirtyLayout;
    }
    const bool slot_menu_open = is_save_load_menu_open();
    menu.AddItem(make_item("セーブ", kSave, !slot_menu_open && _GetSystemFlag(kFlagSaveAllowed)));
    menu.AddItem(make_item("ロード", kLoad, !slot_menu_open && _GetSystemFlag(kFlagLoadAllowed)));
    menu.AddItem(make_item(screen_mode_item_text(), kScreenMode, true));
    menu.AddItem(make_item("環境設定", kSettings, true));
    menu.AddItem(make_item("タイトルに戻る", kTitle, _GetSystemFlag(kFlagTitleAllowed)));
    menu.AddItem(make_item("ゲーム終了", kQuit, true));
    menu.AddItem(make_item("もどる", kBack, true));
}

void system_menu_t::on_choice(menu2::CMenu2& widget, bool decided, const menu2::GridT* cell,
                              bool flag) {
    if (!decided) {
        play("se002");
        close_player_menus(false);
        return;
    }
    const std::int32_t row = cell != nullptr ? cell->row : -1;
    if (row < 0 || row >= widget.RowCount()) return;
    const std::optional<std::int64_t> id = item_integer(widget.RowAt(row).value);
    if (!id.has_value()) {
        play("se003");
        return;
    }
    switch (*id) {
        case kSave:
        case kLoad:
            play("se001");
            open_slot_menu(*id == kSave);
            return;
        case kBack:
            play("se002");
            close_player_menus(false);
            return;
        case kScreenMode:
            play("se001");
            post_command(kCommandScreenMode);
            return;
        case kSettings:
            play("se001");
            close_player_menus(false);
            post_command(flag ? kCommandSettingsNow : kCommandSettingsOnKeyUp);
            return;
        case kTitle:
            post_command(kCommandReturnToTitle);
            return;
        case kQuit:
            win::PostMessage(app::main_window(), win::kWmClose, 0, 0);
            return;
        default:
            play("se003");
            return;
    }
}

bool system_menu_t::on_message(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    if (message == win::kWmCommand) {
        const int command = static_cast<int>(wparam & 0xFFFF);
        if (command == kCommandScreenMode) {
            win::PostMessage(app::main_window(), kMsgScreenModeSwitched, 0, 0);
            return true;
        }
        if (is_settings_command(command)) {
            // The settings dialog opens only once the menus are gone.
            close_all_toplevel_menus();
            post_cursor_move();
            win::PostMessage(app::main_window(), win::kWmCommand, wparam, 0);
            return false;
        }
        return true;
    }
    if (message == kMsgScreenModeSwitched) {
        menu2::CMenu2& menu = widget();
        const char* text = screen_mode_item_text();
        for (std::int32_t row = 0; row < menu.RowCount(); ++row) {
            menu2::CMenu2Item& item = menu.RowAt(row);
            if (item_integer(item.value) == kScreenMode && item.text != text) {
                item.text = text;
                item.Touch();
            }
        }
        if (menu.width() != menu2::kAuto) {
            menu.SetSize(menu2::kAuto, menu.height());
            menu.dirty_flags |= menu2::CMenu2::kLayoutChanged;
        }
        return true;
    }
    return true;
}

}  // namespace vessik
