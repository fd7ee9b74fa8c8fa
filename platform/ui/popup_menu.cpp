// Pop-up menus: GTK menus while the view runs, else a chooser over message
// boxes.
#include "platform/ui/popup_menu.h"

#include <algorithm>

#include "platform/ui/dialog_messages.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/message_queue.h"

namespace win {
namespace {

// Runs a pop-up menu and hands over the chosen command, as the return value or as a posted
// kWmCommand. TrackPopupMenuEx takes the test hook if one is set, else the toolkit's menu while
// its view runs, else message boxes. For the hook and the boxes, ChooseLevel lets the owner update
// a level, has PopupMenuPages split it into pages, asks them in turn and recurses into a chosen
// sub-menu.
PopupAsk g_test_ask;
constexpr const char* kMoreLabel = "次へ";
constexpr const char* kCancelLabel = "キャンセル";

// The label without its "&" marks ("&&" stays one "&") and its accelerator.
// Both bytes lie below the trail bytes of code page 932, so a byte-wise scan
// never splits a double-byte character.
std::string Label(const std::string& text) {
    // For example, "&Open\tCtrl+O" becomes "Open" and "A && B" becomes "A & B".
    std::string label;
    for (std::size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') label += '&', ++i;
            continue;
        }
        label += text[i];
    }
    return label;
}

bool Choosable(const MenuItem& item) {
    // Sub-menu entries may have id 0 like separators, so the sub-menu pointer tells them apart.
    return item.enabled && (item.id != 0 || item.submenu != nullptr);
}

// Runs one level; the chosen command, or 0.
int ChooseLevel(Menu& level, const std::string& caption, Hwnd owner, std::size_t position,
                const PopupAsk& ask) {
    if (owner != nullptr)
        SendMessage(owner, kWmInitMenuPopup, reinterpret_cast<WParam>(&level),
                    static_cast<LParam>(position));
    // Built after the message above, since the owner may have just enabled or disabled items of
    // this level.
    const std::vector<PopupPage> pages = PopupMenuPages(level);
    for (std::size_t page = 0; page < pages.size();) {
        const int answer = ask(caption, pages[page].buttons);
        if (answer == kPopupMoreButton) {
            ++page;
            continue;
        }
        // Cancel, a closed box and unknown ids end the whole chooser, even from within a sub-menu;
        // there is no way back to the parent level.
        if (answer < 1 || static_cast<std::size_t>(answer) > pages[page].positions.size()) return 0;
        // Button ids count from 1: answer 2 on a page with positions {1, 3} picks item 3 of the
        // level.
        const std::size_t chosen = pages[page].positions[static_cast<std::size_t>(answer - 1)];
        MenuItem& item = level.items[chosen];
        if (!item.submenu) return item.id;
        return ChooseLevel(*item.submenu, Label(item.text), owner, chosen, ask);
    }
    return 0;
}

}  // namespace

std::vector<PopupPage> PopupMenuPages(const Menu& level) {
    std::vector<std::size_t> choosable;
    for (std::size_t i = 0; i < level.items.size(); ++i) {
        if (Choosable(level.items[i])) choosable.push_back(i);
    }
    std::vector<PopupPage> pages;
    // Eight choosable items make pages of six and two, and only the first gets the "more" button.
    // With none there are no pages, so ChooseLevel returns 0 without asking.
    for (std::size_t first = 0; first < choosable.size(); first += kPopupEntriesPerPage) {
        PopupPage page;
        const std::size_t end = std::min(choosable.size(), first + kPopupEntriesPerPage);
        for (std::size_t i = first; i < end; ++i) {
            // Entry ids start at 1 again on each page, so they mean something only together with
            // that page's positions.
            page.buttons.push_back(
                {static_cast<int>(i - first + 1), Label(level.items[choosable[i]].text)});
            page.positions.push_back(choosable[i]);
        }
        if (end < choosable.size()) page.buttons.push_back({kPopupMoreButton, kMoreLabel});
        page.buttons.push_back({kPopupCancelButton, kCancelLabel});
        pages.push_back(std::move(page));
    }
    return pages;
}

int RunPopupChooser(Menu& menu, Hwnd owner, const PopupAsk& ask) {
    return ChooseLevel(menu, "", owner, 0, ask);
}

int TrackPopupMenuEx(Menu& menu, Uint flags, int x, int y, Hwnd owner) {
    // The test hook is checked first, so it is asked even without a display.
    if (!g_test_ask && !MessageBoxesShown()) return 0;
    if (!g_test_ask && ToolkitViewRunning()) {
        // The 1 marks a pop-up menu's loop. The exit message goes out before the command is
        // returned or posted.
        if (owner != nullptr) SendMessage(owner, kWmEnterMenuLoop, 1, 0);
        const int command = TrackToolkitMenu(menu, owner, x, y, (flags & kTpmCenterAlign) != 0);
        if (owner != nullptr) SendMessage(owner, kWmExitMenuLoop, 1, 0);
        if ((flags & kTpmReturnCmd) != 0) return command;
        if (command == 0) return 0;
        PostMessage(owner, kWmCommand, static_cast<WParam>(command), 0);
        return 1;
    }
    const PopupAsk boxes = [](const std::string& caption,
                              const std::vector<MessageBoxButton>& buttons) {
        // The cancel button is the last one and answers Enter and a closed box.
        return ShowMessageBoxButtons(caption.c_str(), "", 0, buttons,
                                     static_cast<int>(buttons.size()) - 1);
    };
    const int command = RunPopupChooser(menu, owner, g_test_ask ? g_test_ask : boxes);
    if ((flags & kTpmReturnCmd) != 0) return command;
    if (command == 0) return 0;
    PostMessage(owner, kWmCommand, static_cast<WParam>(command), 0);
    return 1;
}

void SetPopupAskForTesting(PopupAsk ask) {
    g_test_ask = std::move(ask);
}

}  // namespace win
