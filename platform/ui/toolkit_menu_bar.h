// The menu bar's GTK widget and the top level that holds it, within the view.
#pragma once

#include <gtk/gtk.h>

#include "platform/ui/menu.h"
#include "platform/win/window.h"

namespace win {

// A GTK menu bar of `menu`'s top items (the one bar; a new one ends the
// last). Opening a menu sends `owner` kWmEnterMenuLoop, each level's
// kWmInitMenuPopup before it opens and kWmExitMenuLoop when the bar closes;
// a chosen item posts `owner` WM_COMMAND.
GtkWidget* BuildToolkitMenuBar(Menu& menu, Hwnd owner);
// Destroys the bar, when there is one.
void EndToolkitMenuBar();

// Whether the top level holds the window system's window (GTK is then
// pumped while the program waits, for the bar's input).
bool ToolkitHostHeld();
// Puts `content` in the place of the window system's window in the top level
// that holds `parent`'s, with the keyboard; false (nothing done) when no top
// level holds it or another content is there.
bool HostContent(Hwnd parent, GtkWidget* content);
// Takes `content` out again (destroying it) and gives the game back its
// place and the keyboard.
void EndHostedContent(GtkWidget* content);

// Passes the keyboard focus on to the window system's window when the
// window manager (or a closed window of ours) left it on the top level:
// GDK reports no focus coming back to the top level from inside it.
void PassOnHostFocus();

}  // namespace win
