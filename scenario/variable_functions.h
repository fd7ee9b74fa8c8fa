// The bodies of the script functions over the memory variables and further
// script files. Main thread only.
#pragma once

#include <string>

namespace scenario_functions {

// Loads and runs the script file `name` of the scripts' path category in
// the host's state; false without a host or when loading or running failed
// (the host logs why).
bool include(const std::string& name);

// Would write the memory variable `name` ("*...": every one) into the global
// game data file. The save slot store that owns that file does not write it
// yet, so nothing is written.
void redefinition_memory_var(const std::string& name);

}  // namespace scenario_functions
