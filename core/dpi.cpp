// Monitor DPI from the video driver's display figures.
#include "core/dpi.h"

#include <atomic>

namespace {

std::atomic<window_monitor_query_t> g_window_monitor{nullptr};
std::atomic<display_dpi_query_t> g_display_dpi{nullptr};

win::Hmonitor MonitorOfWindow(win::Hwnd window) {
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the query in between.
    const window_monitor_query_t query = g_window_monitor.load();
    return query != nullptr ? query(window) : win::MonitorFromDisplayIndex(0);
}

bool DisplayDpi(int display, dpi_pair_t* dpi) {
    // Neither the registered query nor the system figures are asked about a negative index.
    if (display < 0) return false;
    const display_dpi_query_t query = g_display_dpi.load();
    return query != nullptr ? query(display, &dpi->x, &dpi->y)
                            : sysinfo::DisplayDpi(display, &dpi->x, &dpi->y);
}

}  // namespace

dpi_pair_t monitor_dpi(win::Hmonitor monitor, win::Hwnd window) {
    dpi_pair_t dpi;
    if (monitor != nullptr && DisplayDpi(win::DisplayIndexOfMonitor(monitor), &dpi)) return dpi;
    // The display the window is on stands in for the window's device
    // context, the primary display for the screen's.
    if (window != nullptr || monitor == nullptr) {
        const win::Hmonitor own =
            window != nullptr ? MonitorOfWindow(window) : win::MonitorFromDisplayIndex(0);
        if (DisplayDpi(win::DisplayIndexOfMonitor(own), &dpi)) return dpi;
    }
    // A fresh pair rather than dpi, because a failed query may already have written to dpi. Its
    // defaults are 96 by 96.
    return dpi_pair_t{};
}

// A monitor at 144 DPI gives 1.5 on that axis. When no DPI can be had, monitor_dpi answers 96 and
// the scale is 1, so callers need no error path.
dpi_scale_t window_dpi_scale(win::Hwnd window) {
    const dpi_pair_t dpi = monitor_dpi(MonitorOfWindow(window), window);
    return {static_cast<float>(dpi.x) / 96.0f, static_cast<float>(dpi.y) / 96.0f};
}

void set_window_monitor_query(window_monitor_query_t query) {
    g_window_monitor.store(query);
}

void set_display_dpi_query_for_testing(display_dpi_query_t query) {
    g_display_dpi.store(query);
}
