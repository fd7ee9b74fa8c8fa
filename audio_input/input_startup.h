// The input start-up of the main window: the input object, raw-input mouse
// and keyboard, the keyboard repeat timing, the pad chosen by the settings,
// and the device report.
#pragma once

#include "platform/input/host.h"
#include "platform/input/pads.h"
#include "platform/win/guid.h"
#include "platform/win/window.h"

// The pad settings: "PadEnable", "PadState" and "PadIdentity" (a GUID for
// state 3, an XInput user index for state 2).
struct input_pad_settings_t {
    bool pad_enable = false;
    int pad_state = 0;  // 0 automatic, 2 XInput by index, 3 DirectInput by GUID
    win::Guid pad_guid;
    win::Dword pad_user_index = 0;
};

// Runs the start-up; returns the pad-in-use flag (a pad was set without a
// negative result).
bool start_input_devices(win::Hwnd window, const input_pad_settings_t& settings,
                         input::Host& host = input::SdlHost(),
                         input::PadDevices& pads = input::SdlPads());
