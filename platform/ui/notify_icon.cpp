// Notification-area icons: the tests' area or the GTK view's status icons.
#include "platform/ui/notify_icon.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/toolkit_view.h"

namespace win {
namespace {

// Keeps the list of notification icons, one per window and id, behind a mutex that each public
// function holds until it returns. Adding refuses a duplicate, then asks the toolkit to show the
// icon unless the tests' area is on, and records it only after that succeeds. The mutex is not
// recursive, so code run under it must not call back into these functions on the same thread.
struct NotificationArea {
    std::mutex lock;
    bool available = false;
    std::vector<NotifyIcon> icons;
};

NotificationArea& Area() {
    static NotificationArea area;
    return area;
}

auto FindIcon(std::vector<NotifyIcon>& icons, Hwnd window, Uint id) {
    return std::find_if(icons.begin(), icons.end(), [window, id](const NotifyIcon& icon) {
        return icon.window == window && icon.id == id;
    });
}

}  // namespace

bool AddNotifyIcon(const NotifyIcon& icon) {
    NotificationArea& area = Area();
    std::lock_guard hold(area.lock);
    if (FindIcon(area.icons, icon.window, icon.id) != area.icons.end()) return false;
    if (!area.available) {
        // The window system's notification area, when a tray host runs.
        constexpr std::chrono::milliseconds kEmbedWait{1000};
        // The toolkit gets the same cut as the stored copy below: a tip of 200 bytes becomes 127
        // in both.
        const std::string tip = icon.tip.substr(0, kNotifyTipMax);
        if (!AddToolkitTrayIcon(icon.window, icon.id, icon.callback_message, tip, kEmbedWait))
            return false;
    }
    NotifyIcon added = icon;
    if (added.tip.size() > kNotifyTipMax) added.tip.resize(kNotifyTipMax);
    area.icons.push_back(std::move(added));
    return true;
}

bool DeleteNotifyIcon(Hwnd window, Uint id) {
    NotificationArea& area = Area();
    std::lock_guard hold(area.lock);
    // The iterator stays valid up to the erase because the lock keeps other threads from changing
    // the list.
    const auto found = FindIcon(area.icons, window, id);
    if (found == area.icons.end()) return false;
    RemoveToolkitTrayIcon(window, id);
    area.icons.erase(found);
    return true;
}

std::size_t notify_icon_count() {
    NotificationArea& area = Area();
    std::lock_guard hold(area.lock);
    return area.icons.size();
}

void SetNotificationAreaForTesting(bool available) {
    NotificationArea& area = Area();
    std::lock_guard hold(area.lock);
    area.available = available;
    if (!available) area.icons.clear();
}

}  // namespace win
