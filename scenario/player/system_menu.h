// The in-game system menu: one column of seven items over any scene. It opens
// the save and load menus on top of itself, switches the window mode, opens
// the settings dialog, returns to the title, quits, or closes itself.
#pragma once

#include "scenario/player/toplevel_host.h"

namespace vessik {

// Main-window messages and commands the system menu uses.
inline constexpr win::Uint kMsgScreenModeSwitched = 1109;
inline constexpr int kCommandReturnToTitle = 41002;
inline constexpr int kCommandScreenMode = 41004;
inline constexpr int kCommandSettingsOnKeyUp = 41050;
inline constexpr int kCommandSettingsNow = 41051;

class system_menu_t : public toplevel_menu_ex {
public:
    system_menu_t();

    void on_choice(menu2::CMenu2& widget, bool decided, const menu2::GridT* cell,
                   bool flag) override;
    bool on_message(win::Hwnd window, win::Uint message, win::WParam wparam,
                    win::LParam lparam) override;
};

// The text of the window-mode row for the current mode.
const char* screen_mode_item_text();

// Closes every menu the player opened (those made with the player flag);
// true when it closed any.
bool close_player_menus(bool argument);

// A save or load menu is on the stack.
bool is_save_load_menu_open();

// Opens a save (save true) or load menu with the player flag and the system
// menu's arguments and pushes it.
void open_slot_menu(bool save);

}  // namespace vessik
