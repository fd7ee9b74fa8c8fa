// The "_Message" text menu.
#include "scenario/messages/message_menu.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/loop_flags.h"
#include "core/input_device.h"
#include "graphics/text/font_preset.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "script/script_hooks.h"
#include "ui/frame_menu.h"

namespace {

// Owns the text menus. Pointers elsewhere are plain, so they must be checked against a list before
// use.
std::vector<std::unique_ptr<CMenu>> g_menus;

void DestroyMessageMenu(CMenu* menu) {
    const auto found = std::find_if(g_menus.begin(), g_menus.end(),
                                    [menu](const auto& owned) { return owned.get() == menu; });
    // A menu that is not owned here is left alone, which also covers a second call for one already
    // taken out.
    if (found == g_menus.end()) return;
    // Taken out of the list first: its destruction sends one more event.
    std::unique_ptr<CMenu> dying = std::move(*found);
    g_menus.erase(found);
    dying.reset();
}

// Cuts at line breaks and slashes and drops empty pieces: "a/b", an empty line and "c" give three
// items. Going byte by byte is enough, as none of the separators can be the second byte of a code
// page 932 character.
std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '/') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            // A string that was moved from has no defined content, so it must be cleared before
            // the next piece is added to it.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

}  // namespace

// Only decides and changes nothing itself; MessageMenuEvent carries the result out.
message_menu_action_t MessageMenuAction(int event, std::intptr_t value, int last_index,
                                        bool backlog_open) {
    message_menu_action_t action;
    switch (event) {
        case CMenu::kEventDecide:
        case CMenu::kEventCancel:
            action.close = true;
            break;
        case CMenu::kEventDown:
            // With three items `last_index` is 2, so a value of 2 closes the menu and 1 does not.
            // With no items it is -1, and 0 already closes.
            action.close = value >= last_index;
            break;
        case CMenu::kEventWheel:
            // While the backlog is open the wheel neither closes the menu nor toggles the backlog.
            if (backlog_open) break;
            action.open_backlog = value < 0;
            action.close = value > 0;
            break;
        case CMenu::kEventPageUp:
        case CMenu::kEventUp:
            action.open_backlog = !backlog_open && value == 0;
            break;
        case CMenu::kEventDestroyed:
            action.reset_wheel = true;
            break;
        default:
            break;
    }
    return action;
}

bool MessageMenuEvent(CMenu* menu, int event, std::intptr_t value, CMenu* parent) {
    // Read once, before the backlog may be toggled below, so the closing test uses the state from
    // when the event came in.
    const bool backlog_open = GetBacklog().IsBacklogWindowOpen();
    const int last_index = menu != nullptr ? static_cast<int>(menu->items().size()) - 1 : -1;
    const message_menu_action_t action = MessageMenuAction(event, value, last_index, backlog_open);
    if (action.open_backlog) ToggleBacklogByCommand();
    if (action.reset_wheel) {
        ResetWheelAccumulator();
        vessik::core::input_device().refresh(app::loop_flags().pause != 0);
    }
    // A close is refused while the backlog was open or input is held; the menu then stays and the
    // event counts as not handled.
    if (!action.close || backlog_open || scenario_frame_state().input_hold > 0) return false;
    // `menu` may be gone after this line and must not be used again.
    if (IsMenuListed(menu)) DestroyMessageMenu(menu);
    // The parent may have been destroyed while this menu was up, so it is looked up before it gets
    // control back.
    if (IsMenuListed(parent)) CMenu::Activate(parent);
    return true;
}

void ShowFrameTextMessage(const std::string& text, bool flag, std::int32_t x) {
    auto made = std::make_unique<CMenu>();
    CMenu* menu = made.get();
    // Must be read before the new menu is activated, since this is the menu that gets control back
    // on closing.
    CMenu* parent = CMenu::Active();
    // Rows are 1.2 times the font size, rounded down: 28 pixels for 24.
    const auto row = static_cast<std::int32_t>(CurrentMessageGeometry().font_size() * 1.2);
    const auto callback = [parent](CMenu* self, int event, std::intptr_t value, std::uint32_t) {
        return MessageMenuEvent(self, event, value, parent) ? 1 : 0;
    };
    if (CMenu::Init(menu, CMenu::kAuto, 0, 0, row, callback, /*user_data=*/flag ? 1u : 0u, 0) ==
        nullptr) {
        // The framework has destroyed it already.
        static_cast<void>(made.release());
        return;
    }
    FontDescription font = MessageFontDescription();
    // Uses the same size as the row height above, so the text fits its rows.
    font.log_font.height = CurrentMessageGeometry().font_size();
    menu->SetFont(font);
    menu->colour = script_hooks::menu_defaults().color;
    for (std::string& piece : Pieces(text)) {
        CMenu::Item item;
        item.text = std::move(piece);
        menu->AddItem(item);
    }
    menu->x = x;
    // Comes after the font and the items are set, as the menu's rectangle is worked out from its
    // contents.
    menu->CalcRect();
    // Stored before activation, so that an event closing the menu finds it in the list.
    g_menus.push_back(std::move(made));
    vessik::core::input_device().refresh(app::loop_flags().pause != 0);
    CMenu::Activate(menu);
}

// Newest first. Each pass takes one menu off the list, which ends the loop, and no parent is
// activated, unlike when an event closes a menu.
void ResetMessageMenus() {
    while (!g_menus.empty()) DestroyMessageMenu(g_menus.back().get());
}
