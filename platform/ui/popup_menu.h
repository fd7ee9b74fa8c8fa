// Pop-up menus shown at the pointer: GTK menus while the GTK view runs
// (inside kWmEnterMenuLoop and kWmExitMenuLoop to the owner); elsewhere a
// chooser over message boxes: one menu level at a time, a page of entries
// per box with a "more" button when the level holds more than fit, and a
// cancel button. Without a display nothing is shown and nothing is chosen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/win/window.h"
#include "platform/win/window_messages.h"

namespace win {

// Flags of TrackPopupMenuEx.
inline constexpr Uint kTpmCenterAlign = 0x0004;
inline constexpr Uint kTpmReturnCmd = 0x0100;
inline constexpr Uint kTpmNoAnimation = 0x4000;

// Entries one box shows at most, besides its "more" and cancel buttons.
inline constexpr std::size_t kPopupEntriesPerPage = 6;
// Button ids of a page that are not entries (entries count from 1).
inline constexpr int kPopupMoreButton = 1000;
inline constexpr int kPopupCancelButton = 0;

// One box of a menu level: the buttons (entries, then "more" when further
// entries follow, then cancel) and, for each entry button, the item's
// position in the level.
struct PopupPage {
    std::vector<MessageBoxButton> buttons;
    std::vector<std::size_t> positions;
};

// The boxes of one menu level. Separators and disabled items are left out;
// a label loses its "&" marks and the accelerator text after a tab.
std::vector<PopupPage> PopupMenuPages(const Menu& level);

// Asks one box: the caption and the buttons; the chosen button's id, or
// kPopupCancelButton when the box was closed.
using PopupAsk =
    std::function<int(const std::string& caption, const std::vector<MessageBoxButton>& buttons)>;

// Runs the chooser over `menu` (whose entries open their sub-menus in turn)
// and returns the chosen command id, 0 when nothing was chosen. Before a
// level is shown its owner gets kWmInitMenuPopup with the level's menu as the
// first parameter and its position in the parent as the second, so that the
// owner can set the level's states first.
int RunPopupChooser(Menu& menu, Hwnd owner, const PopupAsk& ask);

// Shows `menu` at the pointer (x, y in screen pixels; the menu opens there,
// the boxes are centred whatever the alignment flags say). With kTpmReturnCmd
// returns the chosen command id; otherwise posts WM_COMMAND with it to
// `owner` and returns non-zero when something was chosen. 0 without a display.
int TrackPopupMenuEx(Menu& menu, Uint flags, int x, int y, Hwnd owner);

// Tests: TrackPopupMenuEx asks `ask` instead of the window system, display
// or not; empty restores the window system.
void SetPopupAskForTesting(PopupAsk ask);

}  // namespace win
