// The controls' own behaviour: the window procedure every control of the
// model starts with (its messages by kind) and the record access it uses.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/dialog.h"

namespace win {

// Creates a control of `dialog` (rect in pixels of the dialog's client area).
Hwnd CreateControl(Hwnd dialog, ControlKind kind, int id, std::wstring text, Rect rect,
                   Dword style);

// The procedure of every control: texts, check marks, items, ranges and
// positions by kind. Subclassing procedures end with it.
LResult ControlWindowProc(Hwnd control, Uint message, WParam wparam, LParam lparam);

// Changes the window's record; false when `window` has none.
bool UpdateWindowRecord(Hwnd window, const std::function<void(WindowRecord&)>& change);

// Sends the control's parent a kWmCommand notification with `code`.
void NotifyParent(Hwnd control, Word code);

}  // namespace win
