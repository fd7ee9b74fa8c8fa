// Notification-area icons as GTK status icons.
#include <gtk/gtk.h>

#include <chrono>
#include <map>
#include <utility>

#include "platform/ui/toolkit_view.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"

namespace win {
namespace {

// GtkStatusIcon is the one way GTK 3 offers to reach the X notification
// area (the system tray protocol); it is deprecated there, not gone.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

struct TrayIcon {
    // Our own reference, dropped in Destroy.
    GtkStatusIcon* icon = nullptr;
    Hwnd window = nullptr;
    Uint id = 0;
    Uint callback = 0;
};

// Owns the TrayIcon objects through plain pointers, so an entry must go through Destroy before it
// is erased. The same id may be used by different windows.
std::map<std::pair<Hwnd, Uint>, TrayIcon*>& Icons() {
    static std::map<std::pair<Hwnd, Uint>, TrayIcon*> icons;
    return icons;
}

void Report(TrayIcon* tray, Uint mouse_message) {
    // Posted, not sent, so the window handles it from its message loop and not inside the GTK
    // signal. The icon's id travels as wparam and the mouse message as lparam.
    PostMessage(tray->window, tray->callback, tray->id, static_cast<LParam>(mouse_message));
}

void OnActivate(GtkStatusIcon*, gpointer data) {
    Report(static_cast<TrayIcon*>(data), kWmLButtonUp);
}

void OnPopupMenu(GtkStatusIcon*, guint, guint, gpointer data) {
    Report(static_cast<TrayIcon*>(data), kWmRButtonUp);
}

// Leaves the map alone, since AddToolkitTrayIcon also calls it for an icon that was never entered
// there.
void Destroy(TrayIcon* tray) {
    g_object_unref(tray->icon);
    delete tray;
}

}  // namespace

bool AddToolkitTrayIcon(Hwnd window, Uint id, Uint callback, const std::string& tip,
                        std::chrono::milliseconds embed_wait) {
    if (!ToolkitViewRunning() || Icons().count({window, id}) != 0) return false;
    auto* tray = new TrayIcon{gtk_status_icon_new_from_icon_name("applications-games"), window, id,
                              callback};
    gtk_status_icon_set_tooltip_text(
        tray->icon, ToNarrow(kCodePageUtf8, ToWide(kCodePageShiftJis, tip)).c_str());
    gtk_status_icon_set_visible(tray->icon, TRUE);
    // Kept only when a notification area takes it in time.
    const auto deadline = std::chrono::steady_clock::now() + embed_wait;
    // Embedding is completed by events, so the main context has to run here. It must not block, or
    // the deadline could pass unchecked; a zero wait skips the loop and leaves just the test
    // below.
    while (!gtk_status_icon_is_embedded(tray->icon) && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, /*may_block=*/FALSE);
    if (!gtk_status_icon_is_embedded(tray->icon)) {
        Destroy(tray);
        return false;
    }
    // The handlers get the raw pointer, so the TrayIcon has to live as long as they stay
    // connected.
    g_signal_connect(tray->icon, "activate", G_CALLBACK(OnActivate), tray);
    g_signal_connect(tray->icon, "popup-menu", G_CALLBACK(OnPopupMenu), tray);
    Icons()[{window, id}] = tray;
    return true;
}

bool RemoveToolkitTrayIcon(Hwnd window, Uint id) {
    const auto found = Icons().find({window, id});
    if (found == Icons().end()) return false;
    // Comes before the erase, which would invalidate the iterator that holds the pointer.
    Destroy(found->second);
    Icons().erase(found);
    return true;
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace win
