// The global variable viewer: a small modeless window, "Value List" (dialog
// 111, owned by the main window), that lists the globals declared in
// "_variable.esc" with their current values and comments, one row each:
// "No.", "Name", "Dec", "Hex", "Comment". The scenario frame opens it on the
// access word in diagnostic mode and refreshes it every frame. Nothing it
// shows is written back. Main thread only.
#pragma once

#include <string>

#include "platform/win/window.h"

inline constexpr int kDialogVariableViewer = 111;
inline constexpr int kVariableViewerList = 1202;

// Opens the viewer unless it is open; the open viewer's window, null when
// the dialog could not be made.
win::Hwnd OpenVariableViewer(win::Hwnd owner);
// The open viewer, null when closed.
win::Hwnd VariableViewer();
// Rewrites the values of every row of the open viewer (WM_USER to it).
void RefreshVariableViewer();
// Opens the viewer when `typed` (the main window's typed characters) ends
// with the access word, compared without regard to case, and the viewer is
// closed; the typed characters are then cleared. True when it opened.
bool OpenVariableViewerOnAccessWord(std::string& typed, win::Hwnd owner);
