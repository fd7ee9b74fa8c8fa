// The message page of the settings dialog: the message window's background
// density, the typing speed with a typing sample, fast-forward and automatic
// advance, reading aids, the message font and its vertical position. The
// colour and the sliders act on the running game at once, the check boxes
// when the page is destroyed, font and offset from the next message.
#pragma once

#include <cstdint>

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kPageMessage = 119;
// The typing sample's timer and its period in milliseconds.
inline constexpr std::uintptr_t kTypingSampleTimer = 3;
inline constexpr win::Uint kTypingSamplePeriod = 10;

// One row of the automatic-advance table.
struct auto_advance_t {
    const char* label;  // code page 932
    std::int32_t interval_ms;
    std::int32_t per_two_bytes_ms;  // "MsgAutoUnit"
};

// The automatic-advance slider position that shows "MsgAutoUnit" `unit`:
// the first row not slower than it, else the row of 60 ms.
int AutoAdvancePosition(std::int32_t unit);
const auto_advance_t& AutoAdvanceRow(int position);

win::IntPtr MessagePageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                            win::LParam lparam);

}  // namespace app
