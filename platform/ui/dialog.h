// Dialogs and their controls as a model of our own: each dialog and control
// is a window handle with a record (parent, id, text, style, enabled state,
// user data, items, range, position, rectangle), built from a compiled-in
// template. A dialog's procedure gets the system's messages and notifications;
// a view (the window system's, or a test's scripted user) mirrors the records
// and turns input into notifications through dialog_input.h. Without a view a
// modal dialog ends as its default button, so that runs without a display
// never wait for a player. Main thread only; other threads only post.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/dialog_messages.h"
#include "platform/ui/menu.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"

namespace win {

enum class ControlKind : std::uint8_t {
    kStatic,
    kIcon,       // shows the icon resource named by its text's number
    kWhiteRect,  // a white filled rectangle
    kEdit,
    kCheckBox,
    kPushButton,
    kSplitButton,
    kSlider,
    kCombo,
    kTab,
    kUpDown,
    kProgress,
    kLink,
    kOwnerDraw,
    kListView,  // a report of rows under column headings
    kTooltip,   // a balloon owned by a control; not part of a template
    kWebView,   // a web page at the address its text holds (web_view.h)
};

// One control of a template; position and size in dialog units.
struct ControlTemplate {
    ControlKind kind = ControlKind::kStatic;
    int id = 0;
    const char* text = "";  // code page 932
    Rect rect;              // left, top, right, bottom
    Dword style = kWsVisible;
};

struct DialogTemplate {
    int id = 0;
    const char* caption = "";  // code page 932
    Dword style = 0;
    const char* font = "";
    int point_size = 8;
    int width = 0, height = 0;  // dialog units
    int default_button = kIdOkButton;
    std::shared_ptr<Menu> (*menu)() = nullptr;  // the menu bar, when the dialog has one
    std::vector<ControlTemplate> controls;
};

// Makes a template known by its id (not owned; it outlives every dialog).
void RegisterDialogTemplate(const DialogTemplate* dialog_template);
const DialogTemplate* FindDialogTemplate(int id);
void UnregisterDialogTemplate(int id);
// The ids of the templates registered, in ascending order.
std::vector<int> RegisteredDialogTemplateIds();

// A dialog procedure: non-zero when it handled the message.
using DlgProc = IntPtr (*)(Hwnd dialog, Uint message, WParam wparam, LParam lparam);

// Creates the dialog of template `id` with its controls, sends it
// kWmInitDialog with `param` and runs it until EndDialog; the owner is
// disabled meanwhile and enabled again before the dialog is destroyed.
// Returns EndDialog's value, -1 when there is no such template. Without a
// view the default button is pressed at once; a quit message taken by the
// loop ends the dialog as its default button and is posted again.
IntPtr DialogBoxParamA(Hinstance instance, int id, Hwnd owner, DlgProc proc, LParam param);
// Creates a modeless dialog (a child of `parent` when its template says so);
// null when there is no such template or its procedure ended it at once.
Hwnd CreateDialogParamA(Hinstance instance, int id, Hwnd parent, DlgProc proc, LParam param);
// Ends a modal dialog with `result`; false when `dialog` is not a dialog.
Bool EndDialog(Hwnd dialog, IntPtr result);
// Whether `window` is a dialog of the model.
bool IsDialog(Hwnd window);
// The answer of a dialog whose loop ended (EndDialog's value).
IntPtr DialogResult(Hwnd dialog);
// Whether EndDialog ended the dialog (true for a window that is no dialog).
bool DialogEnded(Hwnd dialog);

// Destroys the window, its children and its balloons: kWmDestroy reaches the
// window first, then each child. Works for model windows only.
Bool DestroyWindow(Hwnd window);

Hwnd GetDlgItem(Hwnd dialog, int id);
int GetDlgCtrlID(Hwnd control);
LResult SendDlgItemMessageA(Hwnd dialog, int id, Uint message, WParam wparam, LParam lparam);
Bool SetDlgItemTextA(Hwnd dialog, int id, const char* text);
Bool SetDlgItemTextW(Hwnd dialog, int id, std::wstring_view text);
std::string GetDlgItemTextA(Hwnd dialog, int id);
// A control's text (the window's own text, through its procedure).
Bool SetWindowTextW(Hwnd control, std::wstring_view text);
std::wstring GetWindowTextW(Hwnd control);

// The model's record of a window: every field a view mirrors.
struct IconPicture;

struct WindowRecord {
    bool dialog = false;
    ControlKind kind = ControlKind::kStatic;
    int id = 0;
    Hwnd parent = nullptr;  // the parent of a child, the owner of a pop-up
    Dword style = 0;
    std::wstring text;  // a control's text (a dialog's title is its window title)
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    Rect rect;  // pixels: client coordinates of the parent for a child, else screen
    std::vector<std::wstring> items;
    std::vector<LParam> item_data;
    int selection = -1;
    int range_min = 0, range_max = 100, position = 0;
    std::size_t limit = kEditDefaultLimit;
    int sel_start = 0, sel_end = 0;
    int dropped_width = 0;
    int icon = 0;  // the class icon's resource number (0 for the default)
    std::uintptr_t font = 0;
    std::shared_ptr<Menu> menu;
    std::shared_ptr<Menu> system_menu;
    // A balloon's delay before it shows and the time it then stays, in ms,
    // and its width in pixels.
    int tip_delay = 0, tip_pop = 0, tip_width = 0;
    // A control's own text and background colours (0xRRGGBB) when
    // `coloured`, else the window system's.
    bool coloured = false;
    std::uint32_t text_colour = 0, back_colour = 0;
    // A list view's column headings with their widths in pixels, and its
    // rows, each with one text per column.
    struct Column {
        std::wstring heading;
        int width = 0;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> columns;
    std::vector<std::vector<std::wstring>> rows;
    // A web view may load pages that are not local files.
    bool remote_pages = false;
    // What an owner-drawn control shows; null until its owner draws it.
    std::shared_ptr<const IconPicture> picture;
    std::vector<Hwnd> children;
};

// A copy of the record; false when `window` has none.
bool GetWindowRecord(Hwnd window, WindowRecord* record);
// The record, or an empty one when `window` has none.
WindowRecord RecordOf(Hwnd window);
// The model windows: every dialog, control and balloon, oldest first.
std::vector<Hwnd> ModelWindows();

// Window records of model windows and of the program's other windows.
Hwnd GetParent(Hwnd window);
// Moves a child to `parent` keeping its rectangle in the old coordinates;
// the previous parent, null when `window` is not a model window.
Hwnd SetParent(Hwnd window, Hwnd parent);
Bool EnableWindow(Hwnd window, bool enable);  // non-zero when it was disabled
Bool IsWindowEnabled(Hwnd window);
LParam GetWindowLongPtrA(Hwnd window, int index);
LParam SetWindowLongPtrA(Hwnd window, int index, LParam value);
// SetWindowPos over the record (model windows) or the window display.
Bool SetWindowPos(Hwnd window, Hwnd insert_after, int x, int y, int cx, int cy, Uint flags);
// The rectangle on the screen, and the client rectangle (0, 0, width, height).
Bool GetScreenRect(Hwnd window, Rect* rect);
Bool GetClientRect(Hwnd window, Rect* rect);
Point ScreenToClient(Hwnd window, Point point);
// Icon pictures by resource number, registered by the program that draws
// them: width x height 32-bit ARGB pixels, rows top down.
struct IconPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};
void RegisterIconPicture(int id, IconPicture picture);
// Null when no picture has that number.
const IconPicture* FindIconPicture(int id);

// Gives a control its own text and background colours (0xRRGGBB); false
// when `control` is not a control of the model.
bool SetControlColours(Hwnd control, std::uint32_t text_rgb, std::uint32_t back_rgb);

// Gives an owner-drawn control the picture its owner drew; false when
// `control` is not a control of the model.
bool SetControlPicture(Hwnd control, IconPicture picture);

// A window's class icon (resource number), 0 when it has none; setting
// returns the previous one and shows the new one's picture on the window.
int SetClassIcon(Hwnd window, int icon);
int GetClassIcon(Hwnd window);
// The window's menu bar (null for none); setting returns the previous one.
std::shared_ptr<Menu> SetMenu(Hwnd window, std::shared_ptr<Menu> menu);
std::shared_ptr<Menu> GetMenu(Hwnd window);
// The window's system menu (size, move, minimise, maximise, close); with
// `revert` the menu goes back to its first state and null is returned.
Menu* GetSystemMenu(Hwnd window, bool revert);

// Keyboard focus, mouse capture and the active window.
Hwnd SetFocus(Hwnd window);
Hwnd GetFocus();
Hwnd SetCapture(Hwnd window);
Bool ReleaseCapture();
Hwnd GetCapture();
Hwnd SetActiveWindow(Hwnd window);
Hwnd GetActiveWindow();

// A balloon window of `owner` showing `text`: hidden until the view shows it
// `initial_delay_ms` after its making, and hidden again `auto_pop_ms` after
// that (the window stays until its owner destroys it).
Hwnd CreateTooltipWindow(Hwnd owner, std::wstring_view text, int max_width, int initial_delay_ms,
                         int auto_pop_ms);

// What shows the model: the window system's view or a test's. Modal
// dialogs run their loop only while one is installed.
class DialogView {
public:
    virtual ~DialogView() = default;
    // A modal dialog is about to run its loop, or a modeless one was created.
    virtual void DialogShown(Hwnd dialog, bool modal) = 0;
    // A window is being destroyed.
    virtual void WindowDestroyed(Hwnd window) = 0;
    // The warning beep of a refused input.
    virtual void Beep() {}
};

// Installs the view (not owned); null for none.
void SetDialogView(DialogView* view);
DialogView* dialog_view();

// Sounds the warning beep through the view; nothing without one.
void MessageBeep();

// A control's font as WM_SETFONT hands it over (the first parameter points
// to it; the sender keeps it alive while the control uses it).
struct FontDesc {
    std::string face;  // code page 932
    int height = 0;    // pixels
};

// Forgets every model window, the focus, the capture and the templates'
// registrations stay; for tests.
void reset_dialogs_for_testing();

}  // namespace win
