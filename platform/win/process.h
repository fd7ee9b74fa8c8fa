// Starting another program, shaped after CreateProcessA: a file is run with an
// argument vector of its own (never through a shell), and its caller watches
// whether it has ended. Closing the handle leaves the program running.
#pragma once

#include <string>
#include <vector>

namespace win {

// A started program; 0 when none.
using ProcessHandle = int;

// Runs the file at `path` (a system path of ours) with `arguments` after its
// own name. False, with the last error set, when the file is missing, not
// executable or cannot be started.
bool CreateProcessA(const std::string& path, const std::vector<std::string>& arguments,
                    ProcessHandle* process);

// Whether the program has ended (a handle of 0 counts as ended).
bool ProcessHasEnded(ProcessHandle process);

// Forgets the handle; a program still running goes on.
void CloseProcessHandle(ProcessHandle* process);

}  // namespace win
