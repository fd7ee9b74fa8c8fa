// The text input dialog (template 118) that answers a script's text request:
// the request's prompt above an edit control holding its text, OK and
// "キャンセル".
#pragma once

#include "app/dialog_box_mode.h"
#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogInputText = 118;
inline constexpr int kInputTextEdit = 1298;
inline constexpr int kInputTextPrompt = 1357;

// The dialog procedure; kWmInitDialog's parameter points to the request,
// which must outlive the dialog. OK copies the edit control's text into the
// request and marks it done (a warning beep when there is no request or no
// edit control); "キャンセル" leaves it not done.
win::IntPtr InputTextDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                             win::LParam lparam);

// Shows the dialog modally over the main window for `request`: 1 after OK,
// 2 after "キャンセル".
win::IntPtr InputTextDialog(INPUTTEXTINFO& request);

// Makes template 118 known (once).
void RegisterInputTextDialog();

}  // namespace app
