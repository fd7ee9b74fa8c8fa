// The timer-id table and its dispatch.
#include "core/timer_dispatch.h"

#include <map>
#include <mutex>

namespace {

struct Entry {
    timer_callback_t callback;
    void* context;
};

std::mutex g_lock;
// Callers hold g_lock. The map is built on first use, so a registration made while other globals
// are still being constructed finds it ready.
std::map<std::uintptr_t, Entry>& Table() {
    static std::map<std::uintptr_t, Entry> table;
    return table;
}

}  // namespace

void register_timer_callback(std::uintptr_t timer_id, timer_callback_t callback, void* context) {
    std::lock_guard lock(g_lock);
    Table()[timer_id] = Entry{callback, context};
}

void unregister_timer_callback(std::uintptr_t timer_id) {
    std::lock_guard lock(g_lock);
    Table().erase(timer_id);
}

void timer_dispatch(win::Hwnd /*window*/, win::Uint /*message*/, std::uintptr_t timer_id,
                    win::Dword /*time*/) {
    Entry entry{};
    {
        std::lock_guard lock(g_lock);
        const auto found = Table().find(timer_id);
        if (found == Table().end()) return;
        // Copied, because once the lock is left another thread may erase the entry. Unregistering
        // does not wait for a call already past this point, so the context must outlive it.
        entry = found->second;
    }
    if (entry.callback != nullptr) entry.callback(timer_id, entry.context);
}

void reset_timer_dispatch_for_testing() {
    std::lock_guard lock(g_lock);
    Table().clear();
}
