// The in-game message box.
#include "scenario/player/message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/frame_hooks.h"
#include "app/shell_sound.h"
#include "core/version_info.h"
#include "platform/ui/message_box.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "scenario/player/system_flags.h"

namespace vessik {
namespace {

// Shows a question or notice as a menu whose text lines are plain rows and whose buttons are rows
// carrying a result number. A choice in the menu, a shortcut key or Space leads to finish, which
// closes the box and then calls the callback with the result. The key states are shared by all
// boxes and advance once per menu tick. When the shutdown flag is set, the constructor shows the
// platform's message box instead and posts a message, so that its answer reaches finish later.
constexpr int kShutdownFlag = 7;
constexpr std::int32_t kTextRowFlags = 0x1A;  // cannot be decided, cursor skips it
constexpr std::int32_t kOkOnlyTextFlags = 0x2;
constexpr std::int32_t kButtonFlags = 0x10000;

enum key_state_t : std::uint8_t {
    kJustPressed = 0,
    kHeld = 1,
    kJustReleased = 2,
    kUp = 3,
    kUnread = 4
};

struct key_t {
    int virtual_key;
    int result;  // 0 for Space
    key_state_t state;
};

// Space first, then the shortcuts in the order they are tried. One set for
// all boxes.
std::array<key_t, 9> g_keys{{{32, 0, kUnread},
                             {'A', 3, kUnread},
                             {'R', 4, kUnread},
                             {'I', 5, kUnread},
                             {'Y', 6, kUnread},
                             {'N', 7, kUnread},
                             {'H', 9, kUnread},
                             {'T', 10, kUnread},
                             {'C', 11, kUnread}}};

struct button_t {
    const char* text;
    int result;
};

// The low four bits of the type and the result numbers follow the Windows MessageBox values, for
// example 1 for OK, 2 for cancel, 6 for yes and 7 for no. Type 0 has no button rows, because that
// box is answered as a whole.
std::vector<button_t> buttons_of(std::uint32_t type) {
    switch (type & 0xF) {
        case 0:
            return {};
        case 1:
            return {{"ＯＫ", 1}, {"キャンセル", 2}};
        case 2:
            return {{"中止", 3}, {"再試行", 4}, {"無視", 5}};
        case 3:
            return {{"はい", 6}, {"いいえ", 7}, {"キャンセル", 2}};
        case 4:
            return {{"はい", 6}, {"いいえ", 7}};
        case 5:
            return {{"再試行", 4}, {"キャンセル", 2}};
        case 6:
            return {{"キャンセル", 2}, {"再実行", 10}, {"続行", 11}};
        default:
            return {{"ＯＫ", 1}};
    }
}

// A key still down from before the box opened goes from kUnread to kHeld, not to kJustPressed, so
// it cannot answer the box. It must first be seen up (kJustReleased or kUp) before a press counts.
void step(key_state_t& state, bool down) {
    if (down)
        state = (state == kJustReleased || state == kUp) ? kJustPressed : kHeld;
    else
        state = (state == kJustPressed || state == kHeld) ? kJustReleased : kUp;
}

// Lines of the text: runs of characters other than CR and LF, double-byte
// characters kept whole, empty lines dropped, each cut to the line limit.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(std::move(line));
            // Also gives the string a known state again after the move.
            line.clear();
            continue;
        }
        const bool lead = win::IsLeadByte932(static_cast<unsigned char>(c)) && i + 1 < text.size();
        const std::size_t width = lead ? 2 : 1;
        // A character that would pass the limit is left out whole, so the cut never leaves half of
        // a double-byte one.
        if (line.size() + width <= kMessageBoxLineLimit) line.append(text, i, width);
        i += width - 1;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

messagebox_t::messagebox_t(bool player, const char* text, const char* caption, std::uint32_t type,
                           result_callback_t callback)
    : toplevel_menu_ex(player),
      callback_(std::move(callback)),
      ok_only_((type & 0xF) == 0),
      silent_((type & kMessageBoxSilent) != 0) {
    // The keys outlive the boxes; stale states from an earlier box could otherwise count as a new
    // press.
    for (key_t& key : g_keys) key.state = kUnread;
    menu2::CMenu2& menu = widget();
    if (_GetSystemFlag(kShutdownFlag)) {
        fallback_mode_ = true;
        menu.ClearItems();
        menu.SetVisible(false);
        menu.cursor_enabled = false;
        app::EnableDialogBox(true);
        fallback_result_ = ui::MessageBoxA(text != nullptr ? text : "",
                                           caption != nullptr ? caption : "お知らせ", type);
        app::EnableDialogBox(false);
        // The constructor is still running and the box is pushed as a menu only afterwards, so
        // finish cannot be called from here. The posted message brings the stored result to
        // on_message.
        win::PostMessage(app::main_window(), kMsgFallbackAnswer, 0, 0);
        return;
    }
    if (!menu.wrap_rows) {
        menu.wrap_rows = true;
        menu.dirty_flags |= menu2::CMenu2::kDirtyLayout;
    }
    add_text_rows(text);
    if (ok_only_) {
        // No button rows follow; on_choice answers 1 for whatever ends this box.
        menu.decide_anywhere = true;
        menu.pointer_warp_request = 0;
        return;
    }
    add_buttons(type);
}

messagebox_t::~messagebox_t() = default;

void messagebox_t::add_text_rows(const char* text) {
    const std::uint32_t colour = ok_only_ ? 0xFFFFFFFFu : 0xFF7FF4FFu;
    // A null text still gives one blank row, while an empty string gives none.
    for (const std::string& line : split_lines(text != nullptr ? text : " ")) {
        // The disabled colour is the colour at half brightness.
        menu2::CMenu2Item item(ok_only_ ? kOkOnlyTextFlags : kTextRowFlags, line, colour,
                               any::CAny());
        widget().AddItem(std::move(item));
    }
}

void messagebox_t::add_buttons(std::uint32_t type) {
    menu2::CMenu2& menu = widget();
    // Taken before the buttons are added, so it is the row of the first button.
    const std::int32_t text_rows = menu.RowCount();
    for (const button_t& button : buttons_of(type)) {
        // White, disabled 0xFF7F7F7F.
        menu2::CMenu2Item item(kButtonFlags, button.text, 0xFFFFFFFFu,
                               any::CAny::Int64(button.result));
        menu.AddItem(std::move(item));
    }
    const std::uint32_t low = type & 0xF;
    cancel_gives_cancel_ = low == 1 || low == 3 || low == 5 || low == 6;
    // Type 3 sets both flags and on_choice tests this one first, so backing out of it answers 7.
    // Type 2 sets neither and cannot be backed out of.
    cancel_gives_no_ = low == 3 || low == 4;
    // Without default-button bits the box starts on its last button.
    const std::int32_t rows = menu.RowCount();
    const std::uint32_t default_bits = type & 0xF00;
    std::int32_t start = rows;
    // With two text rows and yes/no there are four rows: 0x100 starts on row 2 + 1 = 3, the second
    // button. 0x300 would give 5 and is clamped to 3.
    if (default_bits == 0x100 || default_bits == 0x200 || default_bits == 0x300)
        start = text_rows + static_cast<std::int32_t>(default_bits >> 8);
    // The clamp needs at least one button; each type except 0 has one, and type 0 does not come
    // here.
    start = std::clamp(start, text_rows, rows - 1);
    // The box fits all its rows; scrolling to the cursor before the first
    // layout (no view yet) would scroll every row out of sight.
    menu.SetCursor({menu.GetCursor().column, start}, /*scroll_into_view=*/false);
}

void messagebox_t::finish(int result) {
    // Holds the caller until the callback has returned, beyond the closing of the box.
    const std::shared_ptr<toplevel_menu_t::caller_t> caller = get_caller();
    flush_menu_input();
    if (!silent_ && (result == 2 || result == 7)) app::shell_sound().play_system_sound("se002");
    // Copied so that the call after close does not depend on the members of a closed box.
    result_callback_t callback = callback_;
    close(false);
    // Runs last, so a callback that opens another box finds this one already closed.
    if (callback) callback(result);
}

void messagebox_t::on_choice(menu2::CMenu2& widget, bool decided, const menu2::GridT* cell, bool) {
    if (ok_only_) {
        finish(1);
        return;
    }
    if (!decided) {
        if (cancel_gives_no_)
            finish(7);
        else if (cancel_gives_cancel_)
            finish(2);
        return;
    }
    // The fallback's answer comes only through its posted message.
    if (fallback_mode_) return;
    const std::int32_t row = cell != nullptr ? cell->row : -1;
    if (row < 0 || row >= widget.RowCount()) return;
    // Text rows carry no number and would give 0.
    finish(static_cast<int>(item_integer(widget.RowAt(row).value).value_or(0)));
}

bool messagebox_t::on_message(win::Hwnd, win::Uint message, win::WParam, win::LParam) {
    if (message == kMsgFallbackAnswer) {
        finish(fallback_result_);
        return false;
    }
    if (message != kMsgMenuTick || fallback_mode_) return true;
    menu2::CMenu2& menu = widget();
    // All shortcuts advance before one is acted on, so a press that ends the box does not leave
    // the later keys a tick behind.
    for (std::size_t k = 1; k < g_keys.size(); ++k)
        step(g_keys[k].state, menu_key_down(g_keys[k].virtual_key));
    for (std::size_t k = 1; k < g_keys.size(); ++k) {
        if (g_keys[k].state != kJustPressed) continue;
        for (std::int32_t row = 0; row < menu.RowCount(); ++row) {
            // A shortcut works only if a button with its result is present: "I" does nothing in a
            // yes/no box.
            if (item_integer(menu.RowAt(row).value) == g_keys[k].result) {
                finish(g_keys[k].result);
                return false;
            }
        }
    }
    key_t& space = g_keys[0];
    step(space.state, menu_key_down(space.virtual_key));
    if (space.state == kJustPressed) {
        pressed_row_ = menu.GetCursor().row;
    } else if (space.state == kJustReleased) {
        // Space decides on release, and only if the cursor is still on the row where it was
        // pressed.
        const std::int32_t row = menu.GetCursor().row;
        if (row == pressed_row_ && row >= 0 && row < menu.RowCount()) {
            const int value = static_cast<int>(item_integer(menu.RowAt(row).value).value_or(0));
            // Zero marks a row without a result, such as a text line, so Space has no effect
            // there.
            if (value != 0) {
                finish(value);
                return false;
            }
        }
        // Forgets the row, so the next release needs a press of its own.
        pressed_row_ = -1;
    }
    return true;
}

void AskYesNo(bool player, const std::string& question, messagebox_t::result_callback_t answer) {
    // Without default-button bits the cursor starts on the last button, here "no".
    constexpr std::uint32_t kYesNo = 4;
    push_toplevel_menu(std::make_shared<messagebox_t>(player, question.c_str(), app_description(),
                                                      kYesNo | kMessageBoxSilent,
                                                      std::move(answer)));
}

void ShowNotice(bool player, const char* text, const char* caption,
                messagebox_t::result_callback_t answer) {
    // The answer is called with 1, however the notice is dismissed.
    constexpr std::uint32_t kOkOnly = 0;
    push_toplevel_menu(
        std::make_shared<messagebox_t>(player, text, caption, kOkOnly, std::move(answer)));
}

}  // namespace vessik
