// The registry of window handles and their procedures.
#include "platform/win/window.h"

#include <mutex>
#include <unordered_map>

#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"

namespace win {
namespace {

// Maps window handles to their procedures in one process-wide table, which the functions below
// read and change under its lock. A handle is only a number dressed as a pointer: the first window
// gets 0x10010, the second 0x10012. Procedures are looked up under the lock but called outside it.
struct Registry {
    std::mutex lock;
    std::unordered_map<Hwnd, WindowProc> procs;
    std::uintptr_t next_handle = 0x10010;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

Hinstance GetModuleHandle() {
    return reinterpret_cast<Hinstance>(std::uintptr_t{0x400000});
}

Hwnd CreateWindowHandle(WindowProc proc) {
    if (proc == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Handles advance in steps of 2 like the system's, so a handle is never 0
    // and never looks like a small integer.
    const Hwnd window = reinterpret_cast<Hwnd>(r.next_handle);
    r.next_handle += 2;
    r.procs.emplace(window, proc);
    return window;
}

Bool DestroyWindowHandle(Hwnd window) {
    {
        Registry& r = registry();
        std::lock_guard guard(r.lock);
        if (r.procs.erase(window) == 0) {
            SetLastError(kErrorInvalidWindowHandle);
            return 0;
        }
    }
    // The block above has released the lock by now. The mutex is not recursive, so a window lookup
    // made from this call with the lock held would deadlock.
    ForgetWindowMessages(window);
    return 1;
}

Bool IsWindow(Hwnd window) {
    // Null is proof enough of an unknown handle, because creation and SetWindowProc both refuse a
    // null procedure.
    return GetWindowProc(window) != nullptr ? 1 : 0;
}

WindowProc GetWindowProc(Hwnd window) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto found = r.procs.find(window);
    return found == r.procs.end() ? nullptr : found->second;
}

WindowProc SetWindowProc(Hwnd window, WindowProc proc) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto found = r.procs.find(window);
    if (found == r.procs.end()) {
        SetLastError(kErrorInvalidWindowHandle);
        return nullptr;
    }
    if (proc == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    const WindowProc previous = found->second;
    found->second = proc;
    return previous;
}

// Takes no lock, so the procedure may itself create, subclass or destroy windows.
LResult CallWindowProc(WindowProc proc, Hwnd window, Uint message, WParam wparam, LParam lparam) {
    return proc == nullptr ? 0 : proc(window, message, wparam, lparam);
}

void reset_windows_for_testing() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // The handle counter keeps its value, so handles from before the reset do not come back to
    // life.
    r.procs.clear();
}

}  // namespace win
