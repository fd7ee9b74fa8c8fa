// The window and full-screen text editors.
#include "app/notepad_disguise.h"

#include "app/control_font.h"
#include "app/dialog_box_mode.h"
#include "app/dialog_resources.h"
#include "app/frame_hooks.h"
#include "app/memo.h"
#include "app/menu_commands.h"
#include "app/screen_mode.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_accelerators.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// One editor exists at a time: each procedure keeps its object and font.
TDISGUISE_NOTEPAD_WINDOW* g_window_editor = nullptr;
// Set by kWmInitDialog from the creation parameter; messages that arrive before it find null here.
TDISGUISE_NOTEPAD_FULLSCREEN* g_full_screen_editor = nullptr;
// The font is static so that it outlasts the dialog procedure's calls; kWmDestroy releases what it
// holds.
ControlFont& WindowEditorFont() {
    static ControlFont font;
    return font;
}
ControlFont& FullScreenEditorFont() {
    static ControlFont font;
    return font;
}

// The high word of a kWmCommand parameter is 1 for an accelerator and 0 for a menu item; a control
// puts its notification code there.
constexpr win::Word kAcceleratorCode = 1;

// The commands the window editor hands on to the main window. Other accelerators are swallowed
// while it is open.
bool IsEditorCommand(int command) {
    return command == kCommandQuit || command == kCommandToggleDisguise ||
           command == kCommandNotepadRestore;
}

// Both dialog procedures post kMessageCaretToEnd to themselves while initialising, so this runs
// only after the setup has finished.
void CaretToEnd(win::Hwnd editor) {
    const win::Hwnd edit = win::GetDlgItem(editor, kNotepadEdit);
    win::SendMessage(edit, win::kEmSetSel, static_cast<win::WParam>(-1), -1);
    win::SendMessage(edit, win::kEmScrollCaret, 0, 0);
}

// Sizes `window` to `width` x `height` at 0, 0.
void FitTo(win::Hwnd window, const win::Rect& client) {
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    win::SetWindowPos(window, nullptr, 0, 0, client.right, client.bottom, win::kSwpNoZOrder);
}

}  // namespace

// The memo flag is cleared and the dialogs are registered first because kWmInitDialog runs inside
// CreateDialogParamA and already loads the memo. The object travels as the creation parameter,
// since editor_ is assigned only when that call returns.
TDISGUISE_NOTEPAD_WINDOW::TDISGUISE_NOTEPAD_WINDOW()
    : TDISGUISE_NOTEPAD(kNotepadTitle, kIconNotepad) {
    clear_memo_loaded();
    RegisterShellDialogs();
    const win::Hwnd window = main_window();
    editor_ = win::CreateDialogParamA(win::GetModuleHandle(), kDialogWindowNotepad, window,
                                      &WindowNotepadDlgProc, reinterpret_cast<win::LParam>(this));
    if (editor_ != nullptr) {
        // Remembered only when the menu was really swapped; the destructor takes a non-null
        // menu_window_ as the sign that previous_menu_ has to be put back.
        menu_window_ = window;
        previous_menu_ = win::SetMenu(window, LoadNotepadMenu());
    }
}

// DestroyWindow runs kWmDestroy, which saves the memo and needs g_window_editor, so the pointer is
// cleared only afterwards. The dialog_box_ flag makes sure that dialog-box mode is given back
// once, whether kWmDestroy or this destructor does it.
TDISGUISE_NOTEPAD_WINDOW::~TDISGUISE_NOTEPAD_WINDOW() {
    if (menu_window_ != nullptr) win::SetMenu(menu_window_, previous_menu_);
    if (editor_ != nullptr) win::DestroyWindow(editor_);
    if (dialog_box_) {
        dialog_box_ = false;
        EnableDialogBox(false);
    }
    if (g_window_editor == this) g_window_editor = nullptr;
    win::SetFocus(main_window());
}

// Returns 1 only for answer 7, and 0 at once when no question is wanted. The question takes the
// focus away from the text, so it is set back whatever the answer was.
int TDISGUISE_NOTEPAD_WINDOW::AskFromEditor(const char* text, const char* caption, int icon) {
    if (!ShouldConfirm()) return 0;
    const int answer = Confirm(text, editor_, caption, icon != 0 ? icon : kIconNotepad);
    win::SetFocus(win::GetDlgItem(editor_, kNotepadEdit));
    return answer == 7 ? 1 : 0;
}

int TDISGUISE_NOTEPAD_WINDOW::ConfirmRestore(win::Hwnd owner, const char* caption, int icon) {
    // Without an editor window the base class asks with the caller's owner. Otherwise the owner is
    // ignored and the editor owns the question.
    if (editor_ == nullptr) return TDISGUISE::ConfirmRestore(owner, caption, icon);
    return AskFromEditor("戻しますか？", caption, icon);
}

int TDISGUISE_NOTEPAD_WINDOW::ConfirmQuit(win::Hwnd owner, const char* caption, int icon) {
    if (editor_ == nullptr) return TDISGUISE::ConfirmQuit(owner, caption, icon);
    return AskFromEditor("終了しますか？", caption, icon);
}

void TDISGUISE_NOTEPAD_WINDOW::OnLayoutChanged() {
    // Sent, not posted, so the editor already has its new size when this returns.
    if (editor_ != nullptr) win::SendMessage(editor_, kMessageFitEditor, 0, 0);
}

// The procedure of the editor that covers the main window's client area. It finds its object
// through g_window_editor, shares dialog-box mode with the destructor through dialog_box_, and
// leaves the commands themselves to the main window.
win::IntPtr WindowNotepadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                 win::LParam lparam) {
    TDISGUISE_NOTEPAD_WINDOW* editor = g_window_editor;
    switch (message) {
        case win::kWmInitDialog: {
            editor = g_window_editor = reinterpret_cast<TDISGUISE_NOTEPAD_WINDOW*>(lparam);
            const win::Hwnd edit = win::GetDlgItem(dialog, kNotepadEdit);
            // Accelerator commands can be addressed to the edit control, which has the focus, so
            // it is subclassed. The old procedure is kept for forwarding messages and for undoing
            // this in kWmDestroy.
            editor->edit_previous_ = win::SetWindowProc(edit, &NotepadEditProc);
            WindowEditorFont().Set(edit, kGothicFace, 14);
            win::SendMessage(dialog, kMessageFitEditor, 0, 0);
            LoadMemo(dialog);
            win::PostMessage(dialog, kMessageCaretToEnd, 0, 0);
            // The flag pairs each EnableDialogBox(true) with exactly one EnableDialogBox(false).
            if (!editor->dialog_box_) {
                EnableDialogBox(true);
                editor->dialog_box_ = true;
            }
            // The focus is set by hand, and the 0 returned keeps the dialog manager from choosing
            // another control.
            win::SetFocus(edit);
            return 0;
        }
        case win::kWmCommand:
            // Notifications from the edit control and menu choices carry another high word and are
            // left unhandled.
            if (win::HiWord(wparam) != kAcceleratorCode) return 0;
            // Posted, so the main window acts only after this procedure has returned and not while
            // the dialog is still handling a message.
            if (IsEditorCommand(win::LoWord(wparam)))
                win::PostMessage(main_window(), win::kWmCommand, wparam, 0);
            return 1;
        case kMessageCaretToEnd:
            CaretToEnd(dialog);
            return 1;
        case kMessageFitEditor: {
            win::Rect client;
            if (win::GetClientRect(main_window(), &client) != 0) FitTo(dialog, client);
            // Read again after the resize, because the dialog's own client area, not the main
            // window's, limits the edit control. If the main window's size cannot be read, the
            // edit control is still fitted to the dialog as it is.
            win::GetClientRect(dialog, &client);
            FitTo(win::GetDlgItem(dialog, kNotepadEdit), client);
            return 1;
        }
        case win::kWmDestroy:
            // Comes first because the text is still there: child windows are destroyed after their
            // parent has received this message.
            SaveMemo(dialog);
            WindowEditorFont().Release();
            if (editor != nullptr) {
                // From here on the edit control's remaining messages no longer pass through
                // NotepadEditProc.
                win::SetWindowProc(win::GetDlgItem(dialog, kNotepadEdit), editor->edit_previous_);
                if (editor->dialog_box_) {
                    editor->dialog_box_ = false;
                    EnableDialogBox(false);
                }
                // If the window goes before the object, the destructor finds nothing left to
                // destroy and the Confirm methods fall back to the base class.
                editor->editor_ = nullptr;
            }
            return 1;
        default:
            return 0;
    }
}

// Takes accelerator commands out of the edit control's messages: the editor's own go to the
// dialog, which posts them to the main window, and the rest end here with 1. Everything else goes
// to the procedure the control had before.
win::LResult NotepadEditProc(win::Hwnd edit, win::Uint message, win::WParam wparam,
                             win::LParam lparam) {
    if (message == win::kWmCommand && win::HiWord(wparam) == kAcceleratorCode) {
        if (IsEditorCommand(win::LoWord(wparam)))
            win::SendMessage(win::GetParent(edit), message, wparam, lparam);
        return 1;
    }
    const win::WindowProc previous =
        g_window_editor != nullptr ? g_window_editor->edit_previous_ : nullptr;
    return win::CallWindowProc(previous, edit, message, wparam, lparam);
}

// Creates no window. RunFullScreenNotepad makes the object active first and then opens the dialog.
TDISGUISE_NOTEPAD_FULLSCREEN::TDISGUISE_NOTEPAD_FULLSCREEN()
    : TDISGUISE_NOTEPAD(kNotepadTitle, kIconNotepad) {}

TDISGUISE_NOTEPAD_FULLSCREEN::~TDISGUISE_NOTEPAD_FULLSCREEN() {
    // kWmDestroy has normally put the icon back and cleared icon_window_; this covers an object
    // that goes while its window still exists.
    if (icon_window_ != nullptr && win::IsWindow(icon_window_))
        win::SetClassIcon(icon_window_, previous_icon_);
    if (g_full_screen_editor == this) g_full_screen_editor = nullptr;
}

// The question belongs to the editor, so the main window would stay usable behind it; it is
// disabled meanwhile and then gets its earlier state back, which may have been disabled already.
// The result is 1 only for answer 7, and the dialog procedure goes ahead on 0.
int TDISGUISE_NOTEPAD_FULLSCREEN::AskWithMainDisabled(const char* text, win::Hwnd owner,
                                                      const char* caption, int icon) {
    if (!ShouldConfirm()) return 0;
    if (editor_ == nullptr) return Confirm(text, owner, caption, icon) == 7 ? 1 : 0;
    const win::Hwnd window = main_window();
    const bool was_enabled = win::IsWindowEnabled(window) != 0;
    win::EnableWindow(window, false);
    const int answer = Confirm(text, editor_, caption, icon != 0 ? icon : kIconNotepad);
    win::EnableWindow(window, was_enabled);
    return answer == 7 ? 1 : 0;
}

int TDISGUISE_NOTEPAD_FULLSCREEN::ConfirmRestore(win::Hwnd owner, const char* caption, int icon) {
    return AskWithMainDisabled("戻しますか？", owner, caption, icon);
}

int TDISGUISE_NOTEPAD_FULLSCREEN::ConfirmQuit(win::Hwnd owner, const char* caption, int icon) {
    return AskWithMainDisabled("終了しますか？", owner, caption, icon);
}

// While the editor window exists, activation of the main window is passed on to the editor.
// Returns 0 for the activation messages it takes and 1 for all others; deactivation, with a zero
// low word or parameter, is not taken.
int TDISGUISE_NOTEPAD_FULLSCREEN::FilterMessage(win::Hwnd, win::Uint message, win::WParam wparam,
                                                win::LParam) {
    if (editor_ == nullptr) return 1;
    if (message == win::kWmActivate && win::LoWord(wparam) != 0) {
        win::SetActiveWindow(editor_);
        return 0;
    }
    if (message == win::kWmActivateApp && wparam != 0) return 0;
    return 1;
}

// The procedure of the editor that stands in front of the full-screen main window. Unlike the
// window editor it carries out restore and quit itself, and its kWmDestroy sets done_, which ends
// the loop in RunFullScreenNotepad.
win::IntPtr FullScreenNotepadDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                     win::LParam lparam) {
    TDISGUISE_NOTEPAD_FULLSCREEN* editor = g_full_screen_editor;
    switch (message) {
        case win::kWmInitDialog: {
            editor = g_full_screen_editor = reinterpret_cast<TDISGUISE_NOTEPAD_FULLSCREEN*>(lparam);
            // Set here and not from the return value of the creation call, so that FilterMessage
            // already works while the dialog is being set up.
            editor->editor_ = dialog;
            editor->icon_window_ = dialog;
            editor->previous_icon_ = win::SetClassIcon(dialog, kIconNotepad);
            win::SetWindowTextA(dialog, kNotepadTitle);
            const win::Hwnd edit = win::GetDlgItem(dialog, kNotepadEdit);
            FullScreenEditorFont().Set(edit, kGothicFace, 14);
            win::GetWindowRect(main_window(), &editor->stored_rect_);
            const win::Rect& r = editor->stored_rect_;
            // Placed over the main window but kept hidden; it is shown only when the text control
            // is laid out and the memo loaded.
            win::SetWindowPos(dialog, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              win::kSwpNoZOrder | win::kSwpHideWindow);
            win::Rect client;
            win::GetClientRect(dialog, &client);
            win::SetWindowPos(edit, nullptr, 0, 0, client.right, client.bottom,
                              win::kSwpNoZOrder | win::kSwpShowWindow);
            win::Menu* system = win::GetSystemMenu(dialog, false);
            // Greys the menu entries; kWmSysCommand refuses the same four when they arrive by
            // another way.
            for (const win::Uint command :
                 {win::kScSize, win::kScMove, win::kScMinimize, win::kScMaximize})
                system->Enable(static_cast<int>(command), false);
            LoadMemo(dialog);
            win::PostMessage(dialog, kMessageCaretToEnd, 0, 0);
            win::ShowWindow(dialog, win::kSwShow);
            win::SetActiveWindow(dialog);
            return 1;
        }
        case win::kWmClose:
            if (editor->ConfirmQuit(dialog, kNotepadCaption, kIconNotepad) == 0) {
                // Destroying the dialog ends the nested loop right after this message, so the
                // posted quit is left in the queue for the loop that runs next.
                win::PostMessage(main_window(), kMessageQuit, 0, 0);
                win::DestroyWindow(dialog);
            }
            return 1;
        case win::kWmCommand:
            switch (win::LoWord(wparam)) {
                case kCommandToggleDisguise:
                case kCommandNotepadRestore:
                    if (editor->ConfirmRestore(dialog, kNotepadCaption, kIconNotepad) == 0)
                        win::DestroyWindow(dialog);
                    return 1;
                case win::kIdCancelButton:
                case kCommandQuit:
                    // Goes through kWmClose, so the quit question is asked in one place only.
                    win::SendMessage(dialog, win::kWmClose, 0, 0);
                    return 1;
                default:
                    return 0;
            }
        case win::kWmSysCommand:
            // The system uses the low four bits of the command itself, so they are masked off:
            // 0xF012, a move begun by dragging, compares as 0xF010.
            switch (static_cast<win::Uint>(wparam) & 0xFFF0u) {
                case win::kScSize:
                case win::kScMove:
                case win::kScMinimize:
                case win::kScMaximize:
                    // A dialog procedure's return value only says that the message was handled;
                    // the actual result, 0, has to be stored here.
                    win::SetWindowLongPtrA(dialog, win::kDwlpMsgResult, 0);
                    return 1;
                default:
                    return 0;
            }
        // The parameter points to the proposed rectangle, which can be changed in place. In full
        // screen it is overwritten with the one recorded at the start; in windowed mode the main
        // window is moved to the same corner.
        case win::kWmMoving: {
            auto* moving = reinterpret_cast<win::Rect*>(lparam);
            if (windowed_flag() == 0) {
                *moving = editor->stored_rect_;
            } else {
                win::SetWindowPos(main_window(), nullptr, moving->left, moving->top, 0, 0,
                                  win::kSwpNoSize | win::kSwpNoZOrder | win::kSwpShowWindow);
            }
            return 0;
        }
        case kMessageCaretToEnd:
            CaretToEnd(dialog);
            return 1;
        case win::kWmDestroy:
            SaveMemo(dialog);
            FullScreenEditorFont().Release();
            if (editor != nullptr) {
                // The icon belongs to the window class and not to this one window, so it has to be
                // put back for later windows of the class.
                win::SetClassIcon(dialog, editor->previous_icon_);
                editor->icon_window_ = nullptr;
                editor->done_ = true;
            }
            return 1;
        default:
            return 0;
    }
}

// Runs the editor with a message loop of its own and returns when it has closed. False means only
// that it was refused, because a disguise is active or the program is windowed; if the dialog
// cannot be created, the cleanup still runs and the result is true.
bool RunFullScreenNotepad() {
    if (active_disguise() != nullptr || windowed_flag() != 0) return false;
    auto* editor = new TDISGUISE_NOTEPAD_FULLSCREEN();
    clear_memo_loaded();
    // Active before its window exists, so that the main window's activation
    // messages reach it already.
    set_active_disguise(editor);
    EnableDialogBox(true);
    RegisterShellDialogs();
    const win::Hwnd window = main_window();
    const win::Hwnd dialog =
        win::CreateDialogParamA(win::GetModuleHandle(), kDialogFullScreenNotepad, window,
                                &FullScreenNotepadDlgProc, reinterpret_cast<win::LParam>(editor));
    if (dialog != nullptr) {
        if (win::Menu* system = win::GetSystemMenu(window, false))
            system->Enable(static_cast<int>(win::kScMove), false);
        const win::Haccel accelerators = win::LoadAccelerators(kDisguiseAcceleratorsId);
        // kWmDestroy sets done_ during a dispatch, so the loop stops before it waits for another
        // message.
        while (!editor->done_) {
            win::Msg msg;
            const int got = win::GetMessage(&msg, nullptr, 0, 0);
            if (got <= 0) {
                // The main loop still has to see the quit.
                if (got == 0) win::PostQuitMessage(static_cast<int>(msg.wparam));
                break;
            }
            // Translated for the dialog, so the disguise keys arrive as kWmCommand in
            // FullScreenNotepadDlgProc.
            if (accelerators != nullptr && editor->editor_ != nullptr &&
                win::TranslateAccelerator(editor->editor_, accelerators, &msg) != 0)
                continue;
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
        // After a quit or an error the dialog is still open, and destroying it here saves the
        // memo. After a normal close editor_ still holds the old handle, which is why IsWindow is
        // asked.
        if (editor->editor_ != nullptr && win::IsWindow(editor->editor_))
            win::DestroyWindow(editor->editor_);
        editor->editor_ = nullptr;
        // Passing true resets the main window's system menu to its default, which undoes the
        // disabled move entry.
        win::GetSystemMenu(window, true);
    }
    EnableDialogBox(false);
    editor->End();
    win::SetActiveWindow(window);
    end_disguise_construction();
    return true;
}

}  // namespace app
