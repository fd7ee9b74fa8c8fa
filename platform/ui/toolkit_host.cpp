// The windowed main window's top level: the menu bar above the window
// system's window, which lives inside a GTK child through GDK's X11 back end
// (SDL keeps drawing into its own X window and reading its input there).
#include <SDL.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/toolkit_menu_bar.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"

// Xlib's macros (Bool, Status, None) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace win {
namespace {

struct Host {
    Hwnd window = nullptr;
    std::uint32_t sdl_id = 0;
    ::Window sdl_xid = 0;
    GtkWidget* top = nullptr;
    GtkWidget* bar = nullptr;
    GtkWidget* column = nullptr;      // the bar above the place
    GtkWidget* place = nullptr;       // a stack: the area, or content over it
    GtkWidget* area = nullptr;        // the place of the window system's window
    GtkWidget* content = nullptr;     // shown in the area's stead, when set
    Menu* base_menu = nullptr;        // the bar while the window has no menu of its own
    std::shared_ptr<Menu> own_menu;   // the window's menu the bar shows
    bool held = false;                // the window system's window is inside the area
    bool focus_released = false;      // given back, it takes the keyboard once shown
    std::vector<std::uint32_t> icon;  // the icon last shown
};
Host* g_host = nullptr;

::Display* XDisplay() {
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// Gives the X keyboard focus to `xid`, refused quietly when it is not
// viewable. The request is waited for: left in the connection's buffer, it
// would reach the server only with the next request that flushes it, and
// keys pressed meanwhile would go to the window that had the focus before.
void FocusXWindow(::Window xid) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(XDisplay(), xid, RevertToParent, CurrentTime);
    XSync(XDisplay(), False);
    gdk_x11_display_error_trap_pop_ignored(display);
}

// The keyboard focus that the window manager gives the top level goes on to
// the window system's window, so that it takes keys and text exactly as it
// does on its own. A menu of the bar holds the keyboard while it is open.
void ForwardFocus() {
    if (g_host == nullptr || !g_host->held || g_host->content != nullptr ||
        !gtk_widget_get_mapped(g_host->area))
        return;
    // Before the window is viewable the server refuses; the next focus-in
    // gives it.
    FocusXWindow(g_host->sdl_xid);
}

// The parent of the X window `xid`; 0 when the server does not know it.
::Window ParentOf(::Window xid) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const bool known = XQueryTree(XDisplay(), xid, &root, &parent, &children, &count) != 0;
    gdk_x11_display_error_trap_pop_ignored(display);
    if (children != nullptr) XFree(children);
    return known ? parent : 0;
}

// Whether the X window is the top level or a window of its own inside it
// (GDK takes the window manager's focus on a child window of its own).
bool InsideTopLevel(::Window xid) {
    GdkWindow* top = gtk_widget_get_window(g_host->top);
    // None and PointerRoot are no windows.
    if (top == nullptr || xid == g_host->sdl_xid || xid == None || xid == PointerRoot) return false;
    const ::Window top_xid = gdk_x11_window_get_xid(top);
    return xid == top_xid || ParentOf(xid) == top_xid;
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer) {
    ForwardFocus();
    return FALSE;
}

// The frame's close button closes the program window as the window
// system's own does.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    if (g_host != nullptr) PostMessage(g_host->window, kWmClose, 0, 0);
    return TRUE;
}

// A frame moved by the player, or laid out anew, moves the program window's
// rectangle to where the client area is.
void NoteWhereTheAreaIs() {
    if (g_host == nullptr || !g_host->held || !gtk_widget_get_realized(g_host->top)) return;
    int area_x = 0;
    int area_y = 0;
    if (!gtk_widget_translate_coordinates(g_host->area, g_host->top, 0, 0, &area_x, &area_y) ||
        area_x < 0 || area_y < 0)
        return;  // not laid out yet
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(g_host->top), &x, &y);
    NoteHostedWindowMoved(g_host->window, Point{x + area_x, y + area_y});
}

gboolean OnConfigure(GtkWidget*, GdkEvent*, gpointer) {
    NoteWhereTheAreaIs();
    return FALSE;
}

void OnAreaPlaced(GtkWidget*, GdkRectangle*, gpointer) {
    NoteWhereTheAreaIs();
}

// Waits until a window manager that framed the window system's window (shown
// on its own in full screen) has let it go, which it does by putting it back
// on the root window after the window was hidden. Taken into the area before,
// the window would be pulled out of it again by the manager's own reparent
// and framed anew outside the top level. Without a manager it is on the root
// already; a manager that never lets go is given up on after two seconds.
void WaitUntilUnframed() {
    const ::Window root = gdk_x11_window_get_xid(gdk_get_default_root_window());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (ParentOf(g_host->sdl_xid) != root && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Keeps the held window at the area's corner: a window manager that let it
// go, or the window system leaving full screen, may still move it to where
// it lay in the manager's frame after it was taken into the area.
GdkFilterReturn KeepAtCorner(GdkXEvent* native, GdkEvent*, gpointer) {
    const auto* event = static_cast<const XEvent*>(native);
    if (g_host != nullptr && g_host->held && event->type == ConfigureNotify &&
        event->xconfigure.window == g_host->sdl_xid &&
        (event->xconfigure.x != 0 || event->xconfigure.y != 0))
        XMoveWindow(XDisplay(), g_host->sdl_xid, 0, 0);
    return GDK_FILTER_CONTINUE;
}

// Puts the window system's window into the area.
void Hold() {
    SDL_Window* sdl = SDL_GetWindowFromID(g_host->sdl_id);
    if (sdl != nullptr) {
        // Back from full screen, the window system leaves its full-screen
        // state, whose size it would otherwise keep drawing and counting in.
        SDL_SetWindowFullscreen(sdl, 0);
        // A window shown on its own (after full screen) leaves the window
        // manager first.
        SDL_HideWindow(sdl);
        WaitUntilUnframed();
    }
    gtk_widget_realize(g_host->area);
    GdkWindow* area = gtk_widget_get_window(g_host->area);
    gdk_window_ensure_native(area);
    XReparentWindow(XDisplay(), g_host->sdl_xid, gdk_x11_window_get_xid(area), 0, 0);
    // Its moves are reported on the toolkit's connection too (the window
    // system keeps its own selection on its own).
    XSelectInput(XDisplay(), g_host->sdl_xid, StructureNotifyMask);
    XMapWindow(XDisplay(), g_host->sdl_xid);
    XSync(XDisplay(), False);
    g_host->held = true;
    g_host->focus_released = false;
}

// Gives the window system's window back to the screen, where the window
// system shows it (full screen) at `rect`. An exclusive full screen lies at
// its display's corner, where the window system counts it from: without a
// window manager to place it nothing else would move it there.
void Release(const Rect& rect, WindowFrame frame) {
    if (!g_host->held) return;
    SDL_Window* sdl = SDL_GetWindowFromID(g_host->sdl_id);
    if (sdl != nullptr) SDL_HideWindow(sdl);
    Point at{rect.left, rect.top};
    SDL_Rect bounds;
    if (frame == WindowFrame::kExclusive && sdl != nullptr &&
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(sdl), 0), &bounds) == 0)
        at = {bounds.x, bounds.y};
    XUnmapWindow(XDisplay(), g_host->sdl_xid);
    XReparentWindow(XDisplay(), g_host->sdl_xid,
                    gdk_x11_window_get_xid(gdk_get_default_root_window()), at.x, at.y);
    XSync(XDisplay(), False);
    gtk_widget_hide(g_host->top);
    g_host->held = false;
    g_host->focus_released = true;
}

void ShowIcon(const HostedDisplay& display) {
    if (display.icon.empty() || display.icon == g_host->icon) return;
    const int width = static_cast<int>(display.icon_width);
    const int height = static_cast<int>(display.icon_height);
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    guchar* pixels = gdk_pixbuf_get_pixels(picture);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = display.icon[static_cast<std::size_t>(y * width + x)];
            guchar* p = pixels + y * stride + x * 4;
            p[0] = static_cast<guchar>(argb >> 16);
            p[1] = static_cast<guchar>(argb >> 8);
            p[2] = static_cast<guchar>(argb);
            p[3] = static_cast<guchar>(argb >> 24);
        }
    }
    gtk_window_set_icon(GTK_WINDOW(g_host->top), picture);
    g_object_unref(picture);
    g_host->icon = display.icon;
}

bool ShowHosted(std::uint32_t sdl_window_id, const HostedDisplay& display) {
    if (g_host == nullptr || sdl_window_id != g_host->sdl_id) return false;
    if (display.frame != WindowFrame::kWindowed) {
        Release(display.rect, display.frame);
        return false;
    }
    if (!g_host->held) Hold();
    GtkWindow* top = GTK_WINDOW(g_host->top);
    gtk_window_set_title(top, display.title.c_str());
    ShowIcon(display);
    const int width = display.rect.right - display.rect.left;
    const int height = display.rect.bottom - display.rect.top;
    gtk_widget_set_size_request(g_host->area, width, height);
    // The window system's own idea of the size (what it draws to) first,
    // then the window itself, which it may not resize while held.
    if (SDL_Window* sdl = SDL_GetWindowFromID(g_host->sdl_id))
        SDL_SetWindowSize(sdl, std::max(width, 1), std::max(height, 1));
    XResizeWindow(XDisplay(), g_host->sdl_xid, static_cast<unsigned>(std::max(width, 1)),
                  static_cast<unsigned>(std::max(height, 1)));
    // The client area stays at the rectangle's corner; the bar goes above it.
    int bar_height = 0;
    gtk_widget_get_preferred_height(g_host->bar, nullptr, &bar_height);
    gtk_window_move(top, display.rect.left, display.rect.top - bar_height);
    if (!display.visible) {
        gtk_widget_hide(g_host->top);
    } else if (display.minimised) {
        gtk_window_iconify(top);
    } else if (!gtk_widget_get_visible(g_host->top)) {
        // Shown, the top level takes the focus (and passes it on).
        gtk_widget_show_all(g_host->top);
        gtk_window_present(top);
    } else {
        gtk_window_deiconify(top);
    }
    return true;
}

}  // namespace

bool HostWindowWithMenuBar(Hwnd window, std::uint32_t sdl_window_id, Menu& menu) {
    if (!ToolkitViewRunning()) return false;
    SDL_Window* sdl = SDL_GetWindowFromID(sdl_window_id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl == nullptr || SDL_GetWindowWMInfo(sdl, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || !GDK_IS_X11_DISPLAY(gdk_display_get_default()))
        return false;
    EndWindowHost();
    g_host = new Host();
    g_host->window = window;
    g_host->sdl_id = sdl_window_id;
    g_host->sdl_xid = info.info.x11.window;
    g_host->top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_resizable(GTK_WINDOW(g_host->top), FALSE);
    // Moves place the top level's own area, not a window manager's frame
    // around it: the rectangle kept of the game's window (below the bar) then
    // puts it back where it was, rather than a frame's height lower each time.
    gtk_window_set_gravity(GTK_WINDOW(g_host->top), GDK_GRAVITY_STATIC);
    // F10 is the program's own key (its accelerator), not GTK's way to the bar.
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", "", nullptr);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_host->column = column;
    g_host->base_menu = &menu;
    g_host->bar = BuildToolkitMenuBar(menu, window);
    g_host->place = gtk_stack_new();
    g_host->area = gtk_drawing_area_new();
    gtk_stack_add_named(GTK_STACK(g_host->place), g_host->area, "game");
    gtk_box_pack_start(GTK_BOX(column), g_host->bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), g_host->place, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(g_host->top), column);
    gtk_widget_add_events(g_host->top, GDK_FOCUS_CHANGE_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(g_host->top, "map-event", G_CALLBACK(OnMapped), nullptr);
    g_signal_connect(g_host->top, "delete-event", G_CALLBACK(OnDelete), nullptr);
    g_signal_connect(g_host->top, "configure-event", G_CALLBACK(OnConfigure), nullptr);
    g_signal_connect(g_host->area, "size-allocate", G_CALLBACK(OnAreaPlaced), nullptr);
    gdk_window_add_filter(nullptr, &KeepAtCorner, nullptr);
    // Shown inside, so that the bar's height is known before the first move.
    gtk_widget_show_all(column);
    SetWindowDisplayHost(&ShowHosted);
    RefreshWindowDisplay(window);
    return true;
}

void EndWindowHost() {
    if (g_host == nullptr) return;
    SetWindowDisplayHost(nullptr);
    gdk_window_remove_filter(nullptr, &KeepAtCorner, nullptr);
    Rect rect;
    GetWindowRect(g_host->window, &rect);
    Release(rect, GetWindowFrame(g_host->window));
    EndToolkitMenuBar();
    gtk_widget_destroy(g_host->top);
    const Hwnd window = g_host->window;
    delete std::exchange(g_host, nullptr);
    if (IsWindow(window)) RefreshWindowDisplay(window);
}

bool HostContent(Hwnd parent, GtkWidget* content) {
    if (g_host == nullptr || !g_host->held || parent != g_host->window ||
        g_host->content != nullptr)
        return false;
    // Held for the view, which takes it out again, even after the top level
    // has gone.
    g_host->content = GTK_WIDGET(g_object_ref(content));
    gtk_stack_add_named(GTK_STACK(g_host->place), content, "content");
    gtk_widget_show_all(content);
    gtk_stack_set_visible_child(GTK_STACK(g_host->place), content);
    // The keyboard comes back from the game to the top level, for the content.
    if (GdkWindow* top = gtk_widget_get_window(g_host->top))
        FocusXWindow(gdk_x11_window_get_xid(top));
    return true;
}

void EndHostedContent(GtkWidget* content) {
    const bool shown = g_host != nullptr && content == g_host->content;
    if (shown) gtk_stack_set_visible_child(GTK_STACK(g_host->place), g_host->area);
    gtk_widget_destroy(content);
    g_object_unref(content);
    if (!shown) return;
    g_host->content = nullptr;
    ForwardFocus();
}

// The bar shows the window's own menu while it has one (an editor's), else
// the menu it was hosted with.
void SyncHostMenu() {
    std::shared_ptr<Menu> own = GetMenu(g_host->window);
    if (own == g_host->own_menu || ToolkitMenuOpen()) return;
    g_host->own_menu = own;
    g_host->bar = BuildToolkitMenuBar(own != nullptr ? *own : *g_host->base_menu, g_host->window);
    gtk_box_pack_start(GTK_BOX(g_host->column), g_host->bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(g_host->column), g_host->bar, 0);
    gtk_widget_show_all(g_host->bar);
}

// The keyboard went with the top level that held the window; without a
// window manager to give it back, the window given to the screen takes it
// once the window system has shown it there.
void FocusReleasedWindow() {
    if (!g_host->focus_released) return;
    XWindowAttributes attributes;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const bool viewable = XGetWindowAttributes(XDisplay(), g_host->sdl_xid, &attributes) != 0 &&
                          attributes.map_state == IsViewable;
    gdk_x11_display_error_trap_pop_ignored(display);
    if (!viewable) return;
    FocusXWindow(g_host->sdl_xid);
    g_host->focus_released = false;
}

void PassOnHostFocus() {
    if (g_host == nullptr) return;
    if (!g_host->held) {
        FocusReleasedWindow();
        return;
    }
    SyncHostMenu();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(XDisplay(), &focus, &revert);
    if (InsideTopLevel(focus)) ForwardFocus();
}

bool ToolkitHostHeld() {
    return g_host != nullptr && g_host->held;
}

bool ToolkitHostShownForTesting() {
    return g_host != nullptr && g_host->held && gtk_widget_get_mapped(g_host->top) &&
           gtk_widget_get_mapped(g_host->bar);
}

}  // namespace win
