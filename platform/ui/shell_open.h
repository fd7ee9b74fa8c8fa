// Opening web addresses, mail links and folders with the desktop's handler
// (xdg-open). Only http, https and mailto addresses and existing folders are
// accepted: a file named by a server or a script is never opened, so that
// nothing downloaded is ever run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win {

// Whether `target` (UTF-8) may be opened: an http(s) or mailto address, an
// existing folder, or a "file://" URL of an existing ".html" page right in
// the program's "doc" folder (its query kept).
bool ShellOpenAllowed(std::string_view target);

// Starts the handler with `target` as its one argument (no shell); false when
// the target is refused or the handler cannot be started. Does not wait.
bool ShellOpen(const std::string& target);

// Tests see the accepted targets here instead of starting the handler; null
// puts the handler back.
void SetShellOpenRecorderForTesting(std::vector<std::string>* opened);

}  // namespace win
