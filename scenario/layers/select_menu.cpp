// Choice menus: creation, layout and the answers to their events.
#include "scenario/layers/select_menu.h"

#include <algorithm>
#include <vector>

#include "app/loop_flags.h"
#include "app/main_window.h"
#include "app/shell_sound.h"
#include "core/input_device.h"
#include "data/save/data_store.h"
#include "graphics/device/d3d_application.h"
#include "graphics/text/font_layout.h"
#include "graphics/text/font_preset.h"
#include "scenario/layers/choice_functions.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/button_bar.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_window.h"
#include "scenario/messages/page_wait_mark.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_host.h"
#include "script/lua_script.h"
#include "script/script_value_list.h"
#include "script/script_variables.h"

namespace {

// One of these three bits is enough to refuse: the tests ask for a non-zero result, not for the
// full value.
constexpr std::uint32_t kUnavailable = 0x19;  // entry state bits that refuse a decision
// The rows' font draw flags: an unavailable entry's text is drawn grey; the
// low three bits are the framework's own and start clear for every row.
constexpr std::uint32_t kRowFontGrey = kFontDrawGrey;
constexpr std::uint32_t kRowFontFrameworkBits = 0x7;
constexpr std::uint32_t kNoKeyboardMove = CMenu::kNoInput | CMenu::kClosing;
constexpr std::uint32_t kGameDataMenuFlag = CMenu::kBlurred;
constexpr std::uint8_t kKeyDown = 0x80;
// "選択" and "キャンセル": the backlog's name and text of a choice.
constexpr const char* kChoiceName = "選択";
constexpr const char* kCancelText = "キャンセル";

// Shared by the menus and read by the event handlers; only the alignments are kept per menu, under
// its address.
choice_state_t g_choice;
// Owns the menus, newest last. CMenu::List holds plain pointers, so a menu's life ends through
// this vector.
std::vector<std::unique_ptr<CSelectMenu>> g_menus;

std::int32_t RowHeight() {
    // A fifth more than the font size, truncated: size 24 gives 28.
    return static_cast<std::int32_t>(CurrentMessageGeometry().font_size() * 1.2);
}

// Guards the indexing of the items. Negative values are refused before the comparison, so -1 for
// no selection is allowed as input.
bool ValidIndex(const CMenu& menu, std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(menu.items().size());
}

void CallHoverCallback(CMenu& menu, std::intptr_t index) {
    if (g_choice.hover_callback.empty()) return;
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return;
    // The script gets the index that came with the event, then the value of the selected entry, or
    // 0 when the selection points at no entry.
    const std::int32_t code =
        ValidIndex(menu, menu.selection)
            ? static_cast<std::int32_t>(
                  menu.items()[static_cast<std::size_t>(menu.selection)].value)
            : 0;
    ScriptValueList args;
    args.AddNumber(static_cast<double>(index));
    args.AddNumber(code);
    host->CallGlobalFunction(g_choice.hover_callback.c_str(), nullptr, 0, &args);
}

// The key that answered the menu is read again, so that it does not also
// act on the scenario below.
void RereadInput() {
    vessik::core::input_device().refresh(app::loop_flags().pause != 0);
}

int Decide(CMenu& menu, std::intptr_t index) {
    // The index only refuses negative values; the entry that counts is the menu's selection.
    // HandleShortcuts therefore moves the cursor before it calls here.
    if (index < 0 || !ValidIndex(menu, menu.selection)) return 0;
    // A reference into the menu's own list, which dies with the menu, so its uses stand before
    // DestroySelectMenu.
    const CMenu::Item& item = menu.items()[static_cast<std::size_t>(menu.selection)];
    const auto code = static_cast<std::int32_t>(item.value);
    AddChoiceToHistory(GetFrameScriptName(0), g_choice.choice_id, code);
    // Result is the row counted from 0 and Code the entry's value: the third row with value 7
    // gives 2 and 7.
    SetScriptVar("Result", menu.selection);
    SetScriptVar("Code", code);
    // Records what the script variables now hold, so it has to follow the two assignments.
    RecordChoice({GetScriptVar("Result"), GetScriptVar("Code")});
    if (!item.text.empty())
        GetBacklog().RecordMessage(item.text.c_str(), kChoiceName, nullptr, nullptr);
    app::shell_sound().play_system_sound("se001");
    // `menu` is gone after this call and must not be touched again.
    DestroySelectMenu(&menu);
    return 1;
}

int Cancel(CMenu& menu) {
    // The menu stays open and the script variables keep their values when cancelling isn't
    // allowed.
    if (!g_choice.cancel_allowed) return 0;
    // A cancelled menu answers -1 in both variables, which can't be mistaken for a row, since rows
    // count from 0.
    SetScriptVar("Result", -1);
    SetScriptVar("Code", -1);
    RecordChoice({-1, -1});
    GetBacklog().RecordMessage(kCancelText, kChoiceName, nullptr, nullptr);
    app::shell_sound().play_system_sound("se002");
    DestroySelectMenu(&menu);
    ResetWheelAccumulator();
    RereadInput();
    return 1;
}

// Each row's text is grey exactly while its entry is unavailable.
void StyleRow(CMenu& menu, const CMenu::RowDraw& row) {
    // The flags belong to the menu and not to the row, so they are cleared first; otherwise the
    // grey of one row would carry over to the next.
    menu.item_font_flags &= ~(kRowFontGrey | kRowFontFrameworkBits);
    if (row.item != nullptr && (row.item->flags & kUnavailable) != 0)
        menu.item_font_flags |= kRowFontGrey;
}

// A shortcut key newly pressed picks its entry: the lowest key code wins.
int HandleShortcuts(CSelectMenu& menu) {
    if (!menu.shortcuts) return 0;
    const bool foreground = app::main_window_state().active;
    const vessik::core::input_device_i& input = vessik::core::input_device();
    int chosen = -1;
    for (auto& [key, shortcut] : *menu.shortcuts) {
        const std::uint8_t state = input.key_state(key, false);
        // Only the change from up to down counts, so a held key picks once. The window must be
        // active, and an unavailable entry leaves `chosen` unset, which lets a later key still
        // win.
        if (foreground && chosen < 0 && (state & kKeyDown) != 0 &&
            (shortcut.last_state & kKeyDown) == 0) {
            // A negative index stands for the row under the cursor.
            const std::int32_t index = shortcut.index < 0 ? menu.selection : shortcut.index;
            if (ValidIndex(menu, index) &&
                (menu.items()[static_cast<std::size_t>(index)].flags & kUnavailable) == 0)
                chosen = index;
        }
        // Stored for each key, even after a choice or while the window is inactive, so a key
        // already held when the window comes back isn't taken for a new press.
        shortcut.last_state = state;
    }
    if (chosen < 0) return 0;
    // MoveCursor takes a distance: from row 1 to row 3 it is +2.
    if ((menu.flags & kNoKeyboardMove) == 0) menu.MoveCursor(chosen - menu.selection);
    return Decide(menu, chosen);
}

void Destroyed(const CMenu* menu) {
    g_choice.active = false;
    message_window(current_message_window()).pending_lines = -1;
    // The map is keyed by address, and a later menu may get the same one, so the old alignment
    // must not remain.
    g_choice.alignments.erase(menu);
    // Would otherwise point at a menu that no longer exists.
    if (g_choice.prepared == menu) g_choice.prepared = nullptr;
    ResetWheelAccumulator();
    RereadInput();
}

}  // namespace

choice_state_t& choice_state() {
    return g_choice;
}

CSelectMenu* CreateSelectMenu() {
    // A callback set for an earlier menu must not answer for this one; one for the new menu has to
    // be set after creation.
    g_choice.hover_callback.clear();
    auto made = std::make_unique<CSelectMenu>();
    CSelectMenu* menu = made.get();
    if (CMenu::Init(menu, /*y=*/0, 0, 0, RowHeight(), SelectMenuEvent, /*user_data=*/0, 0) ==
        nullptr) {
        // The menu framework has destroyed it already.
        static_cast<void>(made.release());
        // The waiting alignment and cursor were meant for this menu, so after a failure they are
        // dropped and the next menu doesn't inherit them.
        g_choice.pending_alignment = {};
        g_choice.default_cursor = -1;
        return nullptr;
    }
    if (vessik::data::game_data_flag()) menu->flags |= kGameDataMenuFlag;
    // The alignment moves from the waiting slot to this menu, where SelectMenuLayout looks it up,
    // and the slot is emptied for the next one.
    g_choice.alignments[menu] = g_choice.pending_alignment;
    g_choice.pending_alignment = {};
    FontDescription font = MessageWindowFontDescription(current_message_window());
    // The same size from which RowHeight works, so that text and rows agree.
    font.log_font.height = CurrentMessageGeometry().font_size();
    menu->SetFont(font);
    // A negative default leaves the selection as Init set it.
    if (g_choice.default_cursor >= 0) menu->selection = g_choice.default_cursor;
    if (ISprite* sprite = page_wait_sprite()) sprite->play_flags &= ~ISprite::kVisible;
    page_wait_flags() &= ~2;
    // Ownership passes to the list only after a successful Init. Moving the pointer doesn't move
    // the menu, so the returned address stays valid until the menu is destroyed.
    g_menus.push_back(std::move(made));
    return menu;
}

// Compares addresses without following the pointer, so it can be asked about a menu that may
// already be gone.
bool IsMenuListed(const CMenu* menu) {
    if (menu == nullptr) return false;
    const std::vector<CMenu*>& list = CMenu::List();
    return std::find(list.begin(), list.end(), menu) != list.end();
}

void DestroySelectMenu(CMenu* menu) {
    if (!IsMenuListed(menu)) return;
    // Menus that the framework lists but this list doesn't own are left alone.
    const auto found = std::find_if(g_menus.begin(), g_menus.end(),
                                    [menu](const auto& owned) { return owned.get() == menu; });
    if (found == g_menus.end()) return;
    // Taken out of the list first: its destruction calls back into here.
    std::unique_ptr<CSelectMenu> dying = std::move(*found);
    g_menus.erase(found);
    dying.reset();
}

void SelectMenuLayout() {
    if (g_menus.empty()) return;
    // Only the newest menu is laid out.
    CSelectMenu& menu = *g_menus.back();
    // Makes sure of the message frame before its mark is read below.
    if (message_window(current_message_window()).text.y == 0) EnsureMessageFrame();
    const message_geometry_t geometry = CurrentMessageGeometry();
    const std::int32_t lower =
        IsButtonBarActive() ? message_frame_marks().choice_reference_y : geometry.bottom;
    // At least 1, because the next line divides by it.
    const std::int32_t row = std::max(1, RowHeight());
    // At least one row shows, however little room the bar leaves.
    const std::int32_t rows = std::max<std::int32_t>(1, (lower - geometry.top) / row - 4);
    // With 720 pixels of room and rows of 36, 20 rows fit and 4 are kept free. Five entries then
    // give a height of 180, while thirty are cut to 16 rows, or 576.
    menu.height =
        row * std::min<std::int32_t>(rows, static_cast<std::int32_t>(menu.items().size()));
    // Called first for the width of the item rectangle, which the centring needs, and again at the
    // end because x and y have changed.
    menu.CalcRect();
    const auto found = g_choice.alignments.find(&menu);
    const choice_alignment_t alignment =
        found != g_choice.alignments.end() ? found->second : choice_alignment_t{};
    const auto back_width = static_cast<std::int32_t>(d3d_present_parameters.back_buffer_width);
    const auto back_height = static_cast<std::int32_t>(d3d_present_parameters.back_buffer_height);
    const std::int32_t menu_width = menu.item_rect.right - menu.item_rect.left;
    // An alignment of 0.5 centres the menu. With a back buffer and content 1280 wide, a menu of
    // 400 and alignment 0.25, x is 440 - 320 = 120.
    menu.x = (back_width - menu_width) / 2 +
             static_cast<std::int32_t>((geometry.right - geometry.left) * (alignment.x - 0.5f));
    menu.y = (back_height - menu.height) / 2 +
             static_cast<std::int32_t>((geometry.bottom - geometry.top) * (alignment.y - 0.5f));
    menu.CalcRect();
}

// The framework's single entry into this file for a menu's events. Decisions, cancels and
// shortcuts return 1 when they closed the menu, and the menu must not be used after that.
int SelectMenuEvent(CMenu* menu, int event, std::intptr_t parameter, std::uint32_t) {
    if (menu == nullptr) return 0;
    switch (event) {
        case CMenu::kEventDecide:
            return Decide(*menu, parameter);
        case CMenu::kEventCancel:
            return Cancel(*menu);
        case CMenu::kEventSelection:
            // Without a callback the event is reported as not handled.
            if (g_choice.hover_callback.empty()) return 0;
            CallHoverCallback(*menu, parameter);
            return 1;
        case CMenu::kEventDrawRow:
            // For this event the parameter carries the address of the row's drawing data.
            if (parameter != 0)
                StyleRow(*menu, *reinterpret_cast<const CMenu::RowDraw*>(parameter));
            return 0;
        case CMenu::kEventAfterDraw:
            // Removes the grey that the last row may have left in the menu's flags.
            menu->item_font_flags &= ~(kRowFontGrey | kRowFontFrameworkBits);
            return 0;
        case CMenu::kEventUpdate:
            // Sent only while the menu lives, so it is still a choice menu.
            return HandleShortcuts(static_cast<CSelectMenu&>(*menu));
        case CMenu::kEventDestroyed:
            Destroyed(menu);
            return 0;
        default:
            return 0;
    }
}

void ResetChoiceMenus() {
    while (!g_menus.empty()) DestroySelectMenu(g_menus.back().get());
    g_menus.clear();
    // Reset last, since destroying the menus above still writes to this state through Destroyed.
    g_choice = {};
}
