// Notification-area icons, shaped after Shell_NotifyIconA: one icon per
// (window, id) that reports mouse actions to its window as the callback
// message. The icons are GTK status icons, kept only when a tray host on the
// display takes them within a second; without the GTK view or a tray host
// adding fails and callers take their fallback. Tests may provide an area
// and send the callback messages themselves.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace win {

inline constexpr std::size_t kNotifyTipMax = 127;

struct NotifyIcon {
    Hwnd window = nullptr;
    Uint id = 0;
    Uint callback_message = 0;
    std::string tip;  // code page 932, cut to kNotifyTipMax bytes
};

// False when there is no notification area or the icon exists already.
bool AddNotifyIcon(const NotifyIcon& icon);
// False when there is no such icon.
bool DeleteNotifyIcon(Hwnd window, Uint id);
std::size_t notify_icon_count();

// Tests: an area that takes icons (true) or none (false, the default); false
// also removes every icon.
void SetNotificationAreaForTesting(bool available);

}  // namespace win
