// The dots per inch of the monitor a window is on; 96 is the reference the
// shell scales its window and dialogs by.
#pragma once

#include <cstdint>

#include "platform/sysinfo/display_dpi.h"
#include "platform/win/window.h"

struct dpi_pair_t {
    std::uint32_t x = 96;
    std::uint32_t y = 96;
};

struct dpi_scale_t {
    float x = 1.0f;
    float y = 1.0f;
};

// The DPI of `monitor`, else of the monitor `window` is on, else of the
// primary monitor; (96, 96) when none can be had. Never fails.
dpi_pair_t monitor_dpi(win::Hmonitor monitor, win::Hwnd window);

// The DPI of the monitor `window` is on, divided by 96.
dpi_scale_t window_dpi_scale(win::Hwnd window);

// Which monitor a window is on: registered by the window-placement code,
// which knows where its windows are. Without it every window is on the
// primary monitor. Null: the window is on none.
using window_monitor_query_t = win::Hmonitor (*)(win::Hwnd window);
void set_window_monitor_query(window_monitor_query_t query);

// Replaces the driver's DPI figures (display index in, DPI out, false when
// the display has none); null restores them.
using display_dpi_query_t = bool (*)(int display, std::uint32_t* x, std::uint32_t* y);
void set_display_dpi_query_for_testing(display_dpi_query_t query);
