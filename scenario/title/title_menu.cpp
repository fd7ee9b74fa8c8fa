// The title's item sub-menu.
#include "scenario/title/title_menu.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/shell_sound.h"
#include "graphics/text/font_preset.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/message_window.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_screen.h"
#include "ui/frame_menu.h"
#include "vlib/path_table.h"

namespace {

constexpr std::uint32_t kEnabledColour = 0xFFFFFFFFu;
constexpr std::uint32_t kGreyColour = 0xFF808080u;

// Its menu field is a bare copy of the pointer g_menu owns. CreateMenu sets both together and
// ResetTitleMenu clears both, so neither should be changed alone.
title_menu_state_t g_state;
std::unique_ptr<CMenu> g_menu;

int MenuEvent(CMenu* menu, int event, std::intptr_t value, std::uint32_t) {
    if (event == CMenu::kEventDecide && value >= 0) {
        if (menu->selection < 0 ||
            static_cast<std::size_t>(menu->selection) >= menu->items().size())
            return 0;
        // A greyed row counts as handled but leaves the menu and the state alone, so the player
        // can pick again.
        if ((menu->items()[static_cast<std::size_t>(menu->selection)].flags &
             CMenu::kRowDisabled) != 0) {
            app::shell_sound().play_system_sound("se003");
            return 1;
        }
        // Copied first, because ResetTitleMenu destroys the menu; the result is stored after that
        // call, which would otherwise put it back to -1.
        const std::int32_t pick = menu->selection;
        ResetTitleMenu();
        g_state.result = pick;
        app::shell_sound().play_system_sound("se001");
        // The release that follows is not a click on the title, nor is the
        // key that chose a key of the title's.
        if (TitleScreen* screen = title_screen()) screen->left_held = true;
        title_input_guard() = true;
        return 1;
    }
    if (event == CMenu::kEventCancel) {
        ResetTitleMenu();
        app::shell_sound().play_system_sound("se002");
        if (TitleScreen* screen = title_screen()) screen->right_held = true;
        title_input_guard() = true;
        return 1;
    }
    return 0;
}

bool CreateMenu() {
    auto made = std::make_unique<CMenu>();
    CMenu* menu = made.get();
    // The row height is the font size plus a fifth, cut to a whole number: size 24 gives 28.8,
    // stored as 28.
    const auto row = static_cast<std::int32_t>(CurrentMessageGeometry().font_size() * 1.2);
    if (CMenu::Init(menu, CMenu::kAuto, 0, 0, row, MenuEvent, /*user_data=*/0, 0) == nullptr) {
        // The framework has destroyed it already.
        static_cast<void>(made.release());
        return false;
    }
    menu->SetFrame(CPathTable::Get(path_category::kPicture, "frame.png"));
    FontDescription font = MessageFontDescription();
    font.log_font.height = CurrentMessageGeometry().font_size();
    menu->SetFont(font);
    g_menu = std::move(made);
    g_state.menu = menu;
    return true;
}

}  // namespace

title_menu_state_t& title_menu_state() {
    return g_state;
}

bool IsTitleMenuOpen() {
    return g_state.menu != nullptr && IsMenuListed(g_state.menu);
}

// The local owner destroys the menu at the closing brace, so a nested call finds g_menu empty and
// merely repeats the resets. The item field keeps its value.
void ResetTitleMenu() {
    // Cleared before the menu goes: its destruction calls back into here.
    std::unique_ptr<CMenu> dying = std::move(g_menu);
    g_state.menu = nullptr;
    g_state.entry_count = 0;
    g_state.result = -1;
}

void MeMenu(std::int32_t index, const std::vector<std::string>& labels) {
    g_state.item = index;
    const title_flags_t& flags = title_flags();
    // An index outside the flag items leaves an open menu and a pending pick as they were,
    // although item already holds the new index.
    if (index < 0 || static_cast<std::size_t>(index) >= flags.items.size()) return;
    const auto at = static_cast<std::size_t>(index);
    const std::optional<std::vector<std::string>> pieces = SplitTitleFlagItem(flags.items[at]);
    // With one name there is nothing to choose, so entry 0 counts as picked at once and no menu
    // opens.
    if (pieces && pieces->size() <= 1) {
        g_state.result = 0;
        return;
    }
    if (at >= flags.bytes.size()) return;
    const std::uint8_t seen = flags.bytes[at];
    CloseTitleBalloon();
    ResetTitleMenu();
    if (!pieces) return;
    // Set after ResetTitleMenu, which zeroes the count.
    g_state.entry_count = static_cast<std::uint32_t>(pieces->size());
    if (!CreateMenu()) return;
    for (std::size_t k = 0; k < pieces->size(); ++k) {
        CMenu::Item entry;
        if (k < labels.size()) entry.text = labels[k];
        // Bit k of the byte belongs to name k: a value of 5 (binary 101) enables entries 0 and 2
        // and greys entry 1.
        const bool enabled = (seen & (1u << k)) != 0;
        entry.flags = enabled ? 0 : CMenu::kRowDisabled;
        entry.colour = enabled ? kEnabledColour : kGreyColour;
        g_state.menu->AddItem(entry);
    }
    CMenu::Activate(g_state.menu);
}
