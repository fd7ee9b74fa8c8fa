// The bodies of the script functions over the memory variables and further
// script files. Main thread only.
#pragma once

#include <string>

namespace scenario_functions {

// Loads and runs the script file `name` of the scripts' path category in
// the host's state; false without a host or when loading or running failed
// (the host logs why).
bool include(const std::string& name);

// Writes the current value of the variable `name` (of every memory variable
// for a name starting with "*") into the system memory file; an empty name,
// or a missing or unreadable file, writes nothing.
void redefinition_memory_var(const std::string& name);

}  // namespace scenario_functions
