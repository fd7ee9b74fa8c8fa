// Top-level menu listeners and the open count.
#include "core/toplevel_menu.h"

#include <cstddef>
#include <list>
#include <stdexcept>

namespace vessik {
namespace {

struct listener_entry_t {
    toplevel_menu_listener_t callback;
    void* user_data;
    int stamp;
};

constexpr std::size_t kMaxListeners = 0x0CCCCCCC;

std::list<listener_entry_t> listeners;
int generation = 0;
int open_count = 0;

// Calls the first entry not stamped with g in walk order; false when all are.
template <class It>
bool call_next(It first, It last, int g, bool opened, bool finished) {
    for (auto it = first; it != last; ++it) {
        if (it->stamp == g) continue;
        it->stamp = g;
        it->callback(opened, finished, it->user_data, 0);
        return true;
    }
    return false;
}

}  // namespace

bool add_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data) {
    if (listeners.size() >= kMaxListeners) throw std::length_error("list too long");
    listeners.push_back({listener, user_data, generation});
    return true;
}

bool remove_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data) {
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->callback == listener && it->user_data == user_data) {
            listeners.erase(it);
            return true;
        }
    }
    return false;
}

void notify_toplevel_menu_listeners(bool opened, bool finished) {
    if (listeners.empty()) return;
    const int g = ++generation;
    // Each call may change the list, so the walk restarts after every call;
    // the stamps keep anyone from hearing the news twice.
    for (;;) {
        const bool called =
            opened ? call_next(listeners.begin(), listeners.end(), g, opened, finished)
                   : call_next(listeners.rbegin(), listeners.rend(), g, opened, finished);
        if (!called) return;
    }
}

void toplevel_menu_opened() {
    ++open_count;
}

void toplevel_menu_closed() {
    if (open_count > 0) --open_count;
}

int toplevel_menu_open_count() {
    return open_count;
}

void reset_toplevel_menus_for_testing() {
    listeners.clear();
    generation = 0;
    open_count = 0;
}

}  // namespace vessik
