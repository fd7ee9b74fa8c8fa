// The program's composition root: the start-up steps and every seam of the
// lower subsystems, filled from the subsystems that implement them.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/startup.h"

namespace app {

// Registers the program's steps and the seams that exist before start-up.
// `process_start` is when main began, for the first-frame report.
void WireProgram(std::chrono::steady_clock::time_point process_start);

// The program's start-up steps (registered by WireProgram).
startup_steps_i& program_steps();

// The names of the seams the program must fill that are empty now; the
// start-up logs one line for each before the message loop.
std::vector<std::string> EmptySeams();

}  // namespace app
