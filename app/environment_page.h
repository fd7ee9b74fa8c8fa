// The environment page of the settings dialog: a summary of the machine as
// the start-up environment report found it (processor, clock, memory,
// operating system, drives, display adapter and sound driver with their
// versions), a details view showing the current log, and a button that
// copies the log to the clipboard for a support mail.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kPageEnvironment = 117;

// The processor clock (hundredths of a megahertz) as the summary shows it:
// "%d.%02dMHz" below 1 GHz, else "%d.%02dGHz".
std::string FormatClock(std::uint32_t hundredths_mhz);
// A driver version of four 16-bit parts, most significant first, as
// "%d.%02d.%02d.%04d".
std::string FormatDriverVersion(std::uint64_t version);

win::IntPtr EnvironmentPageProc(win::Hwnd page, win::Uint message, win::WParam wparam,
                                win::LParam lparam);

}  // namespace app
