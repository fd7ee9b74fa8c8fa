// The text-editor disguise: the game looks like an untitled plain-text
// editor. In a window the editor covers the main window's client area and
// the main window takes the editor's menu bar, title and icon; in full
// screen the editor is a window of its own over the whole screen with its
// own message loop until it closes. What is typed is kept in the memo.
#pragma once

#include <memory>

#include "app/disguise.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

namespace app {

// The editors' private messages: put the caret at the end, and fit the
// window editor to the main window's client area.
inline constexpr win::Uint kMessageCaretToEnd = 1039;
inline constexpr win::Uint kMessageFitEditor = 1040;
inline constexpr const char* kNotepadTitle = "無題 - メモ帳";
inline constexpr const char* kNotepadCaption = "メモ帳";

class TDISGUISE_NOTEPAD : public TDISGUISE {
public:
    using TDISGUISE::TDISGUISE;
};

class TDISGUISE_NOTEPAD_WINDOW : public TDISGUISE_NOTEPAD {
public:
    // Creates the editor (null editor() when it could not be).
    TDISGUISE_NOTEPAD_WINDOW();
    ~TDISGUISE_NOTEPAD_WINDOW() override;

    int ConfirmRestore(win::Hwnd owner, const char* caption, int icon) override;
    int ConfirmQuit(win::Hwnd owner, const char* caption, int icon) override;
    void OnLayoutChanged() override;
    // Nothing is presented while the editor covers the client area.
    bool DrawFrame() override { return false; }

    win::Hwnd editor() const { return editor_; }

private:
    friend win::IntPtr WindowNotepadDlgProc(win::Hwnd, win::Uint, win::WParam, win::LParam);
    friend win::LResult NotepadEditProc(win::Hwnd, win::Uint, win::WParam, win::LParam);
    // The question owned by the editor, then the focus back on its text.
    int AskFromEditor(const char* text, const char* caption, int icon);

    win::Hwnd editor_ = nullptr;
    bool dialog_box_ = false;
    win::Hwnd menu_window_ = nullptr;
    std::shared_ptr<win::Menu> previous_menu_;
    win::WindowProc edit_previous_ = nullptr;
};

class TDISGUISE_NOTEPAD_FULLSCREEN : public TDISGUISE_NOTEPAD {
public:
    TDISGUISE_NOTEPAD_FULLSCREEN();
    ~TDISGUISE_NOTEPAD_FULLSCREEN() override;

    int ConfirmRestore(win::Hwnd owner, const char* caption, int icon) override;
    int ConfirmQuit(win::Hwnd owner, const char* caption, int icon) override;
    // Keeps the editor in front while it exists: the main window's
    // activation is handed to the editor.
    int FilterMessage(win::Hwnd window, win::Uint message, win::WParam wparam,
                      win::LParam lparam) override;

    win::Hwnd editor() const { return editor_; }

private:
    friend bool RunFullScreenNotepad();
    friend win::IntPtr FullScreenNotepadDlgProc(win::Hwnd, win::Uint, win::WParam, win::LParam);
    int AskWithMainDisabled(const char* text, win::Hwnd owner, const char* caption, int icon);

    win::Hwnd editor_ = nullptr;
    bool done_ = false;
    win::Rect stored_rect_;
    win::Hwnd icon_window_ = nullptr;
    int previous_icon_ = 0;
};

// The window editor's and the full-screen editor's procedures, and the
// edit control's procedure in the window editor (it hands the accelerator
// commands 41003, 41027 and 41032 to the editor).
win::IntPtr WindowNotepadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                 win::LParam lparam);
win::LResult NotepadEditProc(win::Hwnd edit, win::Uint message, win::WParam wparam,
                             win::LParam lparam);
win::IntPtr FullScreenNotepadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                     win::LParam lparam);

// Shows the full-screen editor and returns when it has closed; false
// (nothing done) when a disguise is active or the program is windowed. A
// quit message taken by its loop is posted again for the main loop.
bool RunFullScreenNotepad();

}  // namespace app
