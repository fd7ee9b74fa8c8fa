// Fills the program's start-up hooks and the main window's services from the
// real subsystems. Part of the executable only (it reaches subsystems above
// the shell).
#pragma once

#include <chrono>

namespace app {

// `process_start` is when main began, for the first-frame report.
void WireProgram(std::chrono::steady_clock::time_point process_start);

}  // namespace app
