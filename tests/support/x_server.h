// Test support: an X server (Xvfb) on a display of its own, started on first
// use and ended when the test program exits, for the tests that show GTK
// windows or drive the running program with xdotool.
#pragma once

#include <string>

namespace solvenk::testing {

// The display (":N") of the server; empty when Xvfb could not be started.
const std::string& XServerDisplay();

}  // namespace solvenk::testing
