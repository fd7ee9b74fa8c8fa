// Preparing, showing and replaying choices.
#include "scenario/layers/choice_functions.h"

#include <cctype>

#include "app/settings_values.h"
#include "core/log.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/message_fade.h"
#include "scenario/messages/page_functions.h"
#include "script/script_variables.h"

namespace {

// Builds a choice menu over several script calls, shows it, and answers choices from records
// during a replay. _param reads an entry's marks and adds it to the menu held in choice_state;
// _select adds its own texts, activates that menu and gives up the prepared pointer, so the next
// choice starts afresh. In a replay that isn't heading for an interaction, _param does nothing and
// _select takes the next record instead of showing a menu.
constexpr std::uint32_t kSkippedByCursor = 0x08;
constexpr std::uint32_t kMarked = 0x10;
constexpr std::uint32_t kCentredState = 0x04;
constexpr std::uint32_t kMarkedColour = 0xFF0090FF;
constexpr std::uint8_t kNumpadOffset = 0x30;  // '0' + 0x30 is the keypad's 0

bool Printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F;
}

void AddShortcut(CSelectMenu& menu, char key, int index) {
    if (!menu.shortcuts)
        menu.shortcuts = std::make_unique<std::map<std::uint8_t, CSelectMenu::shortcut_t>>();
    // Keys are stored in upper case, so 'y' and 'Y' share one slot, and a later entry with the
    // same key replaces the earlier one.
    const auto upper = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(key)));
    (*menu.shortcuts)[upper] = {index, 0xFF};
    // A digit is entered twice: '5' is 0x35 for the main row, and 0x35 + 0x30 = 0x65 for the
    // keypad.
    if (key >= '0' && key <= '9')
        (*menu.shortcuts)[static_cast<std::uint8_t>(key + kNumpadOffset)] = {index, 0xFF};
}

// The prepared menu, made anew when it is gone.
CSelectMenu* PreparedMenu() {
    choice_state_t& choice = choice_state();
    // The menu may have gone since the last call, so the pointer is used only while the menu is
    // still listed. The default cursor is an index into the old menu and goes with it.
    if (choice.prepared == nullptr || !IsMenuListed(choice.prepared)) {
        choice.prepared = CreateSelectMenu();
        choice.default_cursor = -1;
    }
    return choice.prepared;
}

}  // namespace

// Marks combine and may come in any order. "&-q*Quit" gives the hidden shortcut 'q', then the
// state and colour of '*', and stops at 'Q'. A character below 'A' that is no mark, such as a
// digit or a space, also ends the marks and stays in the text.
choice_marks_t ReadChoiceMarks(const char*& text) {
    choice_marks_t marks;
    for (;;) {
        const auto c = static_cast<unsigned char>(*text);
        if (c == 0 || c >= 'A') break;
        if (c == '!') {
            marks.default_cursor = true;
        } else if (c == '*') {
            marks.state |= kSkippedByCursor;
            marks.colour = kMarkedColour;
        } else if (c == '@') {
            marks.state |= kMarked;
            marks.colour = kMarkedColour;
        } else if (c == '+') {
            marks.state |= kCentredState;
        } else if (c == '&') {
            ++text;
            if (*text == '+') {
                ++text;
            } else if (*text == '-') {
                marks.shortcut_shown = false;
                ++text;
            }
            // A text that ends here has no key to take.
            if (*text == 0) break;
            marks.shortcut = *text;
        } else {
            break;
        }
        ++text;
    }
    return marks;
}

std::string ChoiceLabel(const choice_marks_t& marks, const char* rest) {
    // An unprintable shortcut is left out of the label only; _param still registers it.
    if (marks.shortcut != 0 && marks.shortcut_shown && Printable(marks.shortcut))
        return std::string(" ") + rest + "(" + marks.shortcut + ") ";
    return std::string(" ") + rest + " ";
}

void _param(const char* text, std::int32_t code, const char* second_text) {
    replay_state_t& replay = replay_state();
    if (replay.replaying) {
        if (!replay.to_interaction) return;
        replay.interaction_reached = true;
    }
    CSelectMenu* menu = PreparedMenu();
    if (menu == nullptr) return;
    const char* rest = text != nullptr ? text : "";
    const choice_marks_t marks = ReadChoiceMarks(rest);
    if (*rest == 0) {
        CloseChoiceMenu();
        return;
    }
    CMenu::Item item;
    item.flags = marks.state;
    item.colour = marks.colour;
    item.text = ChoiceLabel(marks, rest);
    item.help = second_text != nullptr ? second_text : "";
    item.value = static_cast<std::uint32_t>(code);
    const int index = menu->AddItem(item);
    if (marks.default_cursor) choice_state().default_cursor = index;
    if (marks.shortcut != 0) AddShortcut(*menu, marks.shortcut, index);
    SelectMenuLayout();
}

void CloseChoiceMenu() {
    choice_state_t& choice = choice_state();
    DestroySelectMenu(choice.prepared);
    choice.default_cursor = -1;
    choice.prepared = nullptr;
}

void _select(std::int32_t choice_id, bool cancel_allowed, std::int32_t cursor,
             const std::vector<std::string>& texts) {
    RequestSnapshotForSave();
    replay_state_t& replay = replay_state();
    if (replay.replaying) {
        if (replay.to_interaction) {
            replay.interaction_reached = true;
        } else {
            if (replay.choice_index < replay.records.size()) {
                const replay_record_t& answer = replay.records[replay.choice_index];
                SetScriptVar("Result", answer.index);
                SetScriptVar("Code", answer.code);
            } else {
                log_printf("Script Loading Error. select(%d)", choice_id);
            }
            ++replay.choice_index;
            return;
        }
    }
    CSelectMenu* menu = PreparedMenu();
    if (menu == nullptr) return;
    choice_state_t& choice = choice_state();
    choice.active = true;
    choice.cancel_allowed = cancel_allowed;
    std::size_t first = 0;
    if (!texts.empty() && !texts.front().empty() && texts.front().front() == '$') {
        choice.hover_callback = texts.front().substr(1);
        first = 1;
    }
    for (std::size_t at = first; at < texts.size() && !texts[at].empty(); ++at) {
        CMenu::Item item;
        item.text = " " + texts[at] + " ";
        // Counted from 0 among these texts alone: {"$f", "Yes", "No"} gives 0 and 1, even after
        // prepared entries, which keep the codes given to _param.
        item.value = static_cast<std::uint32_t>(at - first);
        menu->AddItem(item);
    }
    choice.choice_id = choice_id;
    CMenu::Activate(menu);
    SelectMenuLayout();
    // The cursor counts the prepared entries too, and 0 defers to the default mark. Without such a
    // mark the target is -1 and the selection stays put.
    const std::int32_t target = cursor > 0 ? cursor : choice.default_cursor;
    const auto count = static_cast<std::int32_t>(menu->items().size());
    // MoveCursor takes a distance: going from entry 1 to entry 3 passes 2.
    if (target >= 0 && target < count) menu->MoveCursor(target - menu->selection);
    choice.default_cursor = -1;
    // The shown menu may still be listed, so keeping the pointer would let the next _param add to
    // it.
    choice.prepared = nullptr;
    ShowMessageWindowNow();
    if (settings_values().MsgSkipLowCancel == 0) {
        scenario_frame_state().skip_mode = false;
        scenario_frame_state().skipping = false;
    }
    FlushPendingLines();
}

void RecordChoice(const replay_record_t& pair) {
    replay_state().records.push_back(pair);
}
