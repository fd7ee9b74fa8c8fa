// The main window's menu (resource 134), its states when a pop-up opens, the
// accelerator tables 103 and 104, and the command table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/game_services.h"
#include "platform/ui/menu.h"
#include "platform/win/window.h"

namespace app {

// Accelerator table of the disguise windows (F1 only).
inline constexpr int kDisguiseAcceleratorsId = 104;
// Posted after the battle-text setting changed.
inline constexpr win::Uint kMsgSettingsChanged = 0x416;
// The battle-text toggle posted by game code.
inline constexpr int kCommandBattleText = 1337;

// The main menu as loaded from its resource, before PrepareMainMenu.
std::shared_ptr<win::Menu> LoadMainMenu();

// Removes the items 41028 and 41023 and names the two web-link items after
// the company and the product.
void PrepareMainMenu(win::Menu& menu);

// The full-screen pop-up: a menu whose one entry "Menu" opens a prepared copy
// of the main menu, to which a separator and the return item 41042 are
// appended. Built by EnsureFullScreenPopup on first use, kept until
// DestroyFullScreenPopup; full_screen_popup is the copy (null before).
inline constexpr int kCommandShowPopup = 41041;
inline constexpr int kCommandPopupReturn = 41042;
std::shared_ptr<win::Menu> BuildFullScreenPopup();
void EnsureFullScreenPopup();
// Builds the pop-up when needed and posts kCommandShowPopup to `window`,
// unless one is already waiting: the pointer resting on the top edge sends
// many moves before the first request is handled, and each would open the
// pop-up again.
void RequestFullScreenPopup(win::Hwnd window);
void DestroyFullScreenPopup();
win::Menu* full_screen_popup();

// Registers the accelerator tables 103 and 104.
void RegisterMainAccelerators();

// What the menu states depend on besides the game services.
struct menu_context_t {
    bool disguise_active = false;
    bool can_show_disguise = false;
    bool full_screen = false;
    std::int32_t capture_format = 3;
    bool connect_network = false;
    bool user_account_stored = false;
    bool top_process_is_script = false;
    bool menus_idle = true;
};

// Sets the load item (40200 + slot) and save item (40400 + slot) of every
// slot to its text, state and default mark; items the menu lacks (the save
// items of the automatic and interrupt slots) are skipped.
void UpdateSlotItems(win::Menu& menu, const std::vector<slot_menu_item_t>& items);

// Sets texts, check marks and enabled states of `menu` for the opened pop-up
// `popup` (a sub-menu of `menu`; its items are enabled or disabled by position).
void UpdateMenuStates(win::Menu& menu, win::Menu& popup, const menu_context_t& context,
                      const scenario_flags_t& scenario, const menu_stack_t& stack);

// The mode a slot command carries in the high half of its first parameter.
int SlotCommandMode(win::WParam wparam);

// Handles WM_COMMAND; false when the command goes to the default handling.
bool HandleMenuCommand(win::Hwnd window, win::WParam wparam);

}  // namespace app
