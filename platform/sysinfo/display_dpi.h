// The dots per inch of a display, from the video driver.
#pragma once

#include <cstdint>

namespace sysinfo {

// The horizontal and vertical DPI of display `index` (0 is the primary
// one), rounded to whole numbers; false when there is no such display or the
// driver cannot tell (headless, or a driver without DPI figures).
bool DisplayDpi(int index, std::uint32_t* x, std::uint32_t* y);

}  // namespace sysinfo

namespace win {

// A monitor is a display of the video driver; its handle carries the
// display index and is never dereferenced. Null means "no monitor".
struct MonitorHandle;
using Hmonitor = MonitorHandle*;

Hmonitor MonitorFromDisplayIndex(int index);
// The display index of a monitor; -1 for null.
int DisplayIndexOfMonitor(Hmonitor monitor);

}  // namespace win
