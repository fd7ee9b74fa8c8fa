// Raw keyboard and mouse reports: the window system's events, while raw input
// is registered for their device class, become kWmInput messages to the
// window they belong to; the message's second parameter is a handle that
// GetRawInputData reads. Reports live in a ring of the last 256.
#pragma once

#include <cstdint>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace input {

inline constexpr win::Uint kWmInputLangChange = 0x0051;
inline constexpr win::Uint kWmInput = 0x00FF;

inline constexpr win::Dword kRimTypeMouse = 0;
inline constexpr win::Dword kRimTypeKeyboard = 1;

// Mouse button flags of a report (down, up) for buttons 1-5.
inline constexpr std::uint16_t kRiMouseButtonDown[5] = {0x0001, 0x0004, 0x0010, 0x0040, 0x0100};
inline constexpr std::uint16_t kRiMouseButtonUp[5] = {0x0002, 0x0008, 0x0020, 0x0080, 0x0200};
inline constexpr std::uint16_t kRiMouseWheel = 0x0400;

// Keyboard report flags.
inline constexpr std::uint16_t kRiKeyBreak = 0x0001;
inline constexpr std::uint16_t kRiKeyE0 = 0x0002;

// Sizes of the two report kinds, as their readers check them.
inline constexpr win::Dword kRawMouseSize = 40;
inline constexpr win::Dword kRawKeyboardSize = 32;

struct RawMouse {
    std::uint16_t button_flags = 0;
    std::int16_t button_data = 0;  // the wheel's signed delta with kRiMouseWheel
    win::Long last_x = 0;          // relative movement
    win::Long last_y = 0;
};

struct RawKeyboard {
    std::uint16_t make_code = 0;  // scan code (set 1)
    std::uint16_t flags = 0;      // kRiKeyBreak, kRiKeyE0
    std::uint16_t virtual_key = 0;
};

struct RawInput {
    win::Dword type = kRimTypeMouse;
    win::Dword size = 0;  // kRawMouseSize or kRawKeyboardSize
    RawMouse mouse;
    RawKeyboard keyboard;
};

// Keeps a report and returns its handle (never 0).
win::LParam StoreRawInput(const RawInput& report);

// Copies the report of `handle`; false when the handle is unknown or too old.
bool GetRawInputData(win::LParam handle, RawInput& report);

// Starts or stops turning the window system's events of a device class
// (kUsageMouse, kUsageKeyboard) into kWmInput messages. Returns 0, or an error
// code when the window system's events are not available.
win::Dword RegisterRawInputEvents(int usage, bool remove);

// Stops every class and forgets the reports; for tests.
void reset_raw_input_for_testing();

}  // namespace input
