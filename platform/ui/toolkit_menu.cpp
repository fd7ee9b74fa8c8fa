// Pop-up menus and the menu bar as GTK menus.
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <utility>

#include "platform/ui/dialog_messages.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolkit_menu_bar.h"
#include "platform/ui/toolkit_text.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"

namespace win {
namespace {

// The open menu: its owner, the chosen command and every item's widget.
struct OpenMenu {
    Hwnd owner = nullptr;
    int chosen = 0;
    bool done = false;
    std::map<int, GtkWidget*> items;  // by command id
};
OpenMenu* g_open = nullptr;

// The menu bar: its owner gets the menu loop's messages and the chosen
// command as a posted WM_COMMAND.
struct Bar {
    Hwnd owner = nullptr;
    GtkWidget* widget = nullptr;
    bool in_loop = false;
    std::map<int, GtkWidget*> items;  // by command id
};
Bar* g_bar = nullptr;

struct Level {
    Menu* menu;
    std::size_t position;
};

// The default item's label is bold.
void SetBold(GtkWidget* widget, bool bold) {
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(widget));
    if (!GTK_IS_LABEL(label)) return;
    PangoAttrList* attributes = pango_attr_list_new();
    if (bold) pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
}

// Shows the accelerator written after the label's tab beside the item, as
// the toolkit shows its own (the program's accelerators do the work).
void SetAccelerator(GtkWidget* widget, const std::string& label) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (!GTK_IS_ACCEL_LABEL(child)) return;
    guint key = 0;
    GdkModifierType modifiers = GdkModifierType(0);
    const std::string accelerator = ToolkitAccelerator(label);
    if (!accelerator.empty()) gtk_accelerator_parse(accelerator.c_str(), &key, &modifiers);
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, modifiers);
}

// Brings a level's widgets up to its items, after the owner has set them.
void SyncLevel(GtkWidget* gtk_menu, Menu& menu) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_menu));
    std::size_t i = 0;
    for (GList* at = children; at != nullptr && i < menu.items.size(); at = at->next, ++i) {
        const MenuItem& item = menu.items[i];
        GtkWidget* widget = GTK_WIDGET(at->data);
        if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) continue;
        gtk_widget_set_sensitive(widget, item.enabled);
        gtk_menu_item_set_label(GTK_MENU_ITEM(widget), ToolkitMnemonic(item.text).c_str());
        SetAccelerator(widget, item.text);
        SetBold(widget, item.is_default);
        if (GTK_IS_CHECK_MENU_ITEM(widget))
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
    }
    g_list_free(children);
}

void OnLevelShown(GtkWidget* gtk_menu, gpointer data) {
    auto* level = static_cast<Level*>(data);
    Hwnd owner = g_open != nullptr ? g_open->owner : nullptr;
    if (g_open == nullptr && g_bar != nullptr) {
        owner = g_bar->owner;
        if (!g_bar->in_loop) {
            g_bar->in_loop = true;
            SendMessage(owner, kWmEnterMenuLoop, 0, 0);
        }
    }
    if (owner != nullptr)
        SendMessage(owner, kWmInitMenuPopup, reinterpret_cast<WParam>(level->menu),
                    static_cast<LParam>(level->position));
    SyncLevel(gtk_menu, *level->menu);
}

void OnChosen(GtkMenuItem*, gpointer data) {
    if (g_open != nullptr)
        g_open->chosen = GPOINTER_TO_INT(data);
    else if (g_bar != nullptr)
        PostMessage(g_bar->owner, kWmCommand, static_cast<WParam>(GPOINTER_TO_INT(data)), 0);
}

void OnBarDeactivate(GtkMenuShell*, gpointer) {
    if (g_bar == nullptr || !g_bar->in_loop) return;
    g_bar->in_loop = false;
    SendMessage(g_bar->owner, kWmExitMenuLoop, 0, 0);
}

void OnDeactivate(GtkMenuShell*, gpointer) {
    if (g_open == nullptr) return;
    g_open->done = true;
    PostMessage(nullptr, kWmNull, 0, 0);
}

void FreeLevel(gpointer data, GClosure*) {
    delete static_cast<Level*>(data);
}

void AddSubmenu(GtkWidget* item, Menu& submenu, std::size_t position);

GtkWidget* Build(Menu& menu) {
    GtkWidget* gtk_menu = gtk_menu_new();
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        MenuItem& item = menu.items[i];
        GtkWidget* widget = nullptr;
        if (item.submenu) {
            widget = gtk_menu_item_new_with_mnemonic(ToolkitMnemonic(item.text).c_str());
            AddSubmenu(widget, *item.submenu, i);
        } else if (item.id == 0) {
            widget = gtk_separator_menu_item_new();
        } else {
            widget = item.checked
                         ? gtk_check_menu_item_new_with_mnemonic(ToolkitMnemonic(item.text).c_str())
                         : gtk_menu_item_new_with_mnemonic(ToolkitMnemonic(item.text).c_str());
            g_signal_connect(widget, "activate", G_CALLBACK(OnChosen), GINT_TO_POINTER(item.id));
            if (g_open != nullptr) g_open->items[item.id] = widget;
            if (g_open == nullptr && g_bar != nullptr) g_bar->items[item.id] = widget;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), widget);
    }
    SyncLevel(gtk_menu, menu);
    gtk_widget_show_all(gtk_menu);
    return gtk_menu;
}

void AddSubmenu(GtkWidget* item, Menu& submenu, std::size_t position) {
    GtkWidget* sub = Build(submenu);
    g_signal_connect_data(sub, "show", G_CALLBACK(OnLevelShown), new Level{&submenu, position},
                          FreeLevel, GConnectFlags{});
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
}

// The bar's item whose mnemonic is `letter` (any case), or its first item
// for 0; null when there is none.
GtkWidget* BarItemOf(char letter) {
    GList* items = gtk_container_get_children(GTK_CONTAINER(g_bar->widget));
    GtkWidget* found = nullptr;
    const guint wanted = gdk_keyval_to_lower(gdk_unicode_to_keyval(static_cast<guchar>(letter)));
    for (GList* at = items; at != nullptr && found == nullptr; at = at->next) {
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(at->data));
        const guint mnemonic = GTK_IS_LABEL(label) ? gtk_label_get_mnemonic_keyval(GTK_LABEL(label))
                                                   : GDK_KEY_VoidSymbol;
        if (letter == 0 ||
            (mnemonic != GDK_KEY_VoidSymbol && gdk_keyval_to_lower(mnemonic) == wanted))
            found = GTK_WIDGET(at->data);
    }
    g_list_free(items);
    return found;
}

// Opens the item's menu, as its mnemonic does: the bar takes the input and
// the menu opens with its first item selected. Run as the handler of a key
// event of ours, since the toolkit opens a menu on the event in hand and the
// player's key went to the game's window.
gboolean OpenOnKey(GtkWidget*, GdkEvent*, gpointer item) {
    // A first item with a submenu, selected, would open it by itself; it is
    // taken off while the menu opens, and the player opens it with Right or
    // Enter.
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
    GList* items = menu != nullptr ? gtk_container_get_children(GTK_CONTAINER(menu)) : nullptr;
    GtkMenuItem* first = items != nullptr ? GTK_MENU_ITEM(items->data) : nullptr;
    g_list_free(items);
    GtkWidget* held = first != nullptr ? gtk_menu_item_get_submenu(first) : nullptr;
    if (held != nullptr) {
        g_object_ref(held);
        gtk_menu_item_set_submenu(first, nullptr);
    }
    g_signal_emit_by_name(item, "activate-item");
    if (held != nullptr) {
        gtk_menu_item_set_submenu(first, held);
        g_object_unref(held);
    }
    return TRUE;
}

}  // namespace

int TrackToolkitMenu(Menu& menu, Hwnd owner, int x, int y, bool centred) {
    if (!ToolkitViewRunning() || g_open != nullptr) return 0;
    OpenMenu open;
    open.owner = owner;
    g_open = &open;
    if (owner != nullptr) SendMessage(owner, kWmInitMenuPopup, reinterpret_cast<WParam>(&menu), 0);
    GtkWidget* gtk_menu = Build(menu);
    // The menu opens at the pointer beside a one-pixel window of ours, since
    // the game's own window is not GTK's.
    GtkWidget* anchor = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_default_size(GTK_WINDOW(anchor), 1, 1);
    gtk_window_move(GTK_WINDOW(anchor), x, y);
    gtk_widget_show(anchor);
    gtk_menu_attach_to_widget(GTK_MENU(gtk_menu), anchor, nullptr);
    g_signal_connect(gtk_menu, "deactivate", G_CALLBACK(OnDeactivate), nullptr);
    // GTK grabs the pointer for a menu on the event that opened it; the
    // game's click was not GTK's, so a press on the anchor stands for it.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    trigger->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(anchor)));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = 1;
    gdk_event_set_device(
        trigger,
        gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(anchor))));
    // Centred, the menu's top middle lies at the point.
    const GdkGravity gravity = centred ? GDK_GRAVITY_NORTH : GDK_GRAVITY_NORTH_WEST;
    gtk_menu_popup_at_widget(GTK_MENU(gtk_menu), anchor, gravity, gravity, trigger);
    gdk_event_free(trigger);
    // The program's own loop runs meanwhile, as the system's menu loop does.
    while (!open.done) {
        Msg msg;
        const int got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wparam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    gtk_widget_destroy(gtk_menu);
    gtk_widget_destroy(anchor);
    g_open = nullptr;
    return open.chosen;
}

bool ToolkitMenuOpen() {
    return g_open != nullptr || (g_bar != nullptr && g_bar->in_loop);
}

GtkWidget* BuildToolkitMenuBar(Menu& menu, Hwnd owner) {
    EndToolkitMenuBar();
    g_bar = new Bar();
    g_bar->owner = owner;
    g_bar->widget = gtk_menu_bar_new();
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        MenuItem& item = menu.items[i];
        GtkWidget* widget = gtk_menu_item_new_with_mnemonic(ToolkitMnemonic(item.text).c_str());
        if (item.submenu) {
            AddSubmenu(widget, *item.submenu, i);
        } else if (item.id != 0) {
            g_signal_connect(widget, "activate", G_CALLBACK(OnChosen), GINT_TO_POINTER(item.id));
            g_bar->items[item.id] = widget;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(g_bar->widget), widget);
    }
    g_signal_connect(g_bar->widget, "deactivate", G_CALLBACK(OnBarDeactivate), nullptr);
    g_signal_connect(
        g_bar->widget, "destroy",
        G_CALLBACK(+[](GtkWidget*, gpointer) { delete std::exchange(g_bar, nullptr); }), nullptr);
    return g_bar->widget;
}

void EndToolkitMenuBar() {
    if (g_bar != nullptr) gtk_widget_destroy(g_bar->widget);
}

bool OpenToolkitMenuBar(char letter) {
    if (g_bar == nullptr || !gtk_widget_get_mapped(g_bar->widget) || g_open != nullptr)
        return false;
    GtkWidget* item = BarItemOf(letter);
    if (item == nullptr) return false;
    GtkWidget* top = gtk_widget_get_toplevel(g_bar->widget);
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    key->key.time = GDK_CURRENT_TIME;
    key->key.state = GDK_MOD1_MASK;
    key->key.keyval = GDK_KEY_VoidSymbol;
    gdk_event_set_device(
        key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(top))));
    const gulong handler = g_signal_connect(top, "key-press-event", G_CALLBACK(OpenOnKey), item);
    gtk_main_do_event(key);
    g_signal_handler_disconnect(top, handler);
    gdk_event_free(key);
    return true;
}

bool ToolkitChooseMenuBarItemForTesting(int id) {
    if (g_bar == nullptr || !g_bar->in_loop) return false;
    const auto found = g_bar->items.find(id);
    if (found == g_bar->items.end() || !gtk_widget_get_sensitive(found->second)) return false;
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(gtk_widget_get_parent(found->second)),
                                 found->second, TRUE);
    return true;
}

bool ToolkitChooseMenuItemForTesting(int id) {
    if (g_open == nullptr) return false;
    const auto found = g_open->items.find(id);
    if (found == g_open->items.end() || !gtk_widget_get_sensitive(found->second)) return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(found->second));
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(gtk_widget_get_parent(found->second)));
    g_open->done = true;
    PostMessage(nullptr, kWmNull, 0, 0);
    return true;
}

}  // namespace win
