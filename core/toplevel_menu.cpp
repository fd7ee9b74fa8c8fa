// Top-level menu listeners and the open count.
#include "core/toplevel_menu.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vessik {
namespace {

std::vector<std::pair<toplevel_menu_listener_t, void*>> listeners;
int open_count = 0;

void notify(bool opened) {
    // A listener may remove itself; walk a copy.
    const auto copy = listeners;
    for (const auto& [listener, user_data] : copy) listener(opened, user_data);
}

}  // namespace

void add_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data) {
    listeners.emplace_back(listener, user_data);
}

void remove_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data) {
    const auto it = std::find(listeners.begin(), listeners.end(), std::pair{listener, user_data});
    if (it != listeners.end()) listeners.erase(it);
}

void toplevel_menu_opened() {
    ++open_count;
    notify(true);
}

void toplevel_menu_closed() {
    if (open_count > 0) --open_count;
    notify(false);
}

int toplevel_menu_open_count() {
    return open_count;
}

void reset_toplevel_menus_for_testing() {
    listeners.clear();
    open_count = 0;
}

}  // namespace vessik
