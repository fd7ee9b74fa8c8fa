// The in-game message box: a top-level menu showing the message as text rows
// and a row per button of the Win32 message box type, answering with the
// Win32 result code through a callback. Shortcut letters (one per result)
// and Space answer too. While the program is shutting down the menus no
// longer run, and the box asks through the system's modal message box.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scenario/player/toplevel_host.h"

namespace vessik {

// Posted by a box to the main window after the system box answered.
inline constexpr win::Uint kMsgFallbackAnswer = 1110;
// Type bit: the box plays no "se002" itself.
inline constexpr std::uint32_t kMessageBoxSilent = 0x10000000u;

class messagebox_t : public toplevel_menu_ex {
public:
    // The asker's continuation, called once with the answer. The box lies
    // below the places that ask (the save and load flows, the slot
    // operations, restart and quit), so it cannot call them; and one
    // listener registered at start-up could not carry each question's own
    // state (the slot, the source, the mode to return to) across it, while
    // boxes may stand above one another, each with its own asker.
    using result_callback_t = std::function<void(int result)>;

    // text and caption may be null; type is the Win32 message box type word.
    messagebox_t(bool player, const char* text, const char* caption, std::uint32_t type,
                 result_callback_t callback);
    ~messagebox_t() override;

    // Answers once: closes the box, then calls the callback with the result.
    void finish(int result);

    void on_choice(menu2::CMenu2& widget, bool decided, const menu2::GridT* cell,
                   bool flag) override;
    bool on_message(win::Hwnd window, win::Uint message, win::WParam wparam,
                    win::LParam lparam) override;

    bool fallback_mode() const { return fallback_mode_; }

private:
    void add_text_rows(const char* text);
    void add_buttons(std::uint32_t type);

    result_callback_t callback_;
    int fallback_result_ = 0;
    bool ok_only_;
    bool silent_;
    bool fallback_mode_ = false;
    bool cancel_gives_cancel_ = false;
    bool cancel_gives_no_ = false;
    int pressed_row_ = -1;
};

// The quit question's box, so that it can be found on the menu stack.
class end_messagebox_t : public messagebox_t {
public:
    using messagebox_t::messagebox_t;
};

// Opens a Yes/No question over the menus, captioned with the program's
// description, that plays no sound of its own (the asker plays one first).
void AskYesNo(bool player, const std::string& question, messagebox_t::result_callback_t answer);

// Opens an OK-only notice over the menus; `answer` (may be empty) hears it
// closed.
void ShowNotice(bool player, const char* text, const char* caption,
                messagebox_t::result_callback_t answer = nullptr);

// Longest text row in bytes; longer lines are cut.
inline constexpr std::size_t kMessageBoxLineLimit = 4095;

}  // namespace vessik
