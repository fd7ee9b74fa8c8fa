// The window system's view of the dialog model: GTK 3 windows that mirror
// the model's dialogs and controls and turn the player's input into the
// controls' notifications. It runs only on an X11 display where boxes are
// shown; GTK is pumped by the message queue's event source (the queue's
// waits poll it), never by a GTK main loop of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/win/types.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"

namespace win {

// Starts GTK on the display and installs the view and the pumping event
// source around the one installed (which must exist). False, with nothing
// changed, without a display, without X11 or when GTK cannot start.
bool StartToolkitView();
// Closes the view's windows and puts the previous event source back; GTK
// itself stays initialised for the life of the process.
void StopToolkitView();
bool ToolkitViewRunning();

// Handles the toolkit's waiting events and brings its windows up to date
// with the model.
void PumpToolkit();

// The size in pixels of `text` (code page 932, lines ending in CR LF or LF)
// as a static text of a dialog in `point_size` points shows it, wrapped to
// at most `wrap_width` pixels; false without the view.
bool MeasureToolkitText(const std::string& text, int point_size, int wrap_width, int* width,
                        int* height);

// A notification-area icon of `window` reporting left and right clicks as
// `callback` (first parameter `id`, second the mouse message). True only when
// a notification area took it within `embed_wait`; false without the view.
bool AddToolkitTrayIcon(Hwnd window, Uint id, Uint callback, const std::string& tip,
                        std::chrono::milliseconds embed_wait);
bool RemoveToolkitTrayIcon(Hwnd window, Uint id);

// Shows `menu` as a GTK menu at (x, y) on the screen (its top-left corner
// there, or its top middle when `centred`) and runs the program's message loop until it closes; the
// chosen command, 0 for none. Each level's owner gets kWmInitMenuPopup (the level, its position in
// the parent) before it opens. 0 without the view or while a menu is open.
int TrackToolkitMenu(Menu& menu, Hwnd owner, int x, int y, bool centred = false);
bool ToolkitMenuOpen();

// Holds the window system's window `sdl_window_id` of `window` in a GTK top
// level with `menu`'s bar above it: while the window is windowed its title,
// show state and rectangle (of the client area, which keeps its size) act on
// the top level, whose keyboard focus goes on to the window system's window;
// in full screen the window goes back to the window system, without a bar.
// `menu` must outlive the host. False without the view or when the window
// system's window is not an X11 one.
bool HostWindowWithMenuBar(Hwnd window, std::uint32_t sdl_window_id, Menu& menu);
// Gives the window back to the window system and closes the top level.
void EndWindowHost();
// Opens the bar's menu whose mnemonic is `letter` (any case), as Alt and the
// letter do, or its first menu for 0, as Alt alone does, with the keyboard
// on it; false without a bar shown or without such a menu.
bool OpenToolkitMenuBar(char letter = 0);

// What tests read of the view: the titles (UTF-8) of the windows shown, and
// whether the window of a dialog is mapped on the screen.
std::vector<std::string> ToolkitWindowTitlesForTesting();
bool ToolkitWindowMappedForTesting(Hwnd dialog);
// Whether the window of the balloon `tip` is mapped on the screen.
bool ToolkitBalloonMappedForTesting(Hwnd tip);
// The number of distinct colours in the window of `dialog` as the X server
// shows it (0 when it cannot be read): a drawn dialog has several.
int ToolkitWindowColoursForTesting(Hwnd dialog);
// Saves the window of `dialog` as the X server shows it as a PNG file.
bool ToolkitWindowSnapshotForTesting(Hwnd dialog, const std::string& png_path);
// Activates the widget that has the keyboard focus in the window of
// `dialog`, as Enter does.
bool ToolkitActivateFocusForTesting(Hwnd dialog);
// Presses the button of `control` as a pointer click on it would.
bool ToolkitClickForTesting(Hwnd control);
// Presses the arrow of the split button `control`; false when the view shows
// no arrow on it.
bool ToolkitClickArrowForTesting(Hwnd control);
// The address the web view `control` shows or loads (UTF-8); empty when the
// view shows no such control.
std::string ToolkitWebViewAddressForTesting(Hwnd control);
// Chooses the open menu's enabled item `id` (of any level built so far).
bool ToolkitChooseMenuItemForTesting(int id);
// Chooses the enabled item `id` of the menu bar while one of its menus is open.
bool ToolkitChooseMenuBarItemForTesting(int id);
// Whether the host's top level is on the screen with the bar and the window
// system's window inside it.
bool ToolkitHostShownForTesting();
// Where the widget of `control` lies in the window that shows its dialog
// (pixels, as the toolkit allocated it); false while it is not on the
// screen.
bool ToolkitControlPlaceForTesting(Hwnd control, Rect* place);
// Where the tab control `control` shows its pages in the window that shows
// its dialog (pixels: the notebook's area below its strip of tabs, inside
// its frame); false while it is not on the screen.
bool ToolkitTabPageAreaForTesting(Hwnd control, Rect* area);
// Whether the text of `control` (a static text, a button's or check box's
// label) is cut short because its place does not hold it.
bool ToolkitTextCutForTesting(Hwnd control);
// The text (UTF-8) that the label of `control` shows, without the mark of
// its mnemonic; empty when it shows no label.
std::string ToolkitShownTextForTesting(Hwnd control);

}  // namespace win
