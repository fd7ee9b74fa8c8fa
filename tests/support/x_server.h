// Test support: an X server (Xvfb) on a display of its own, started on first
// use and ended when the test program exits, for the tests that show GTK
// windows or drive the running program with xdotool.
#pragma once

#include <string>

#include "tests/support/scoped_environment.h"

namespace solvenk::testing {

// The display (":N") of the server; empty when Xvfb could not be started.
const std::string& XServerDisplay();

// For its life, the program's windows go to the server: DISPLAY names it,
// NO_AT_BRIDGE keeps GTK's accessibility bus away and SDL chooses its own
// video driver. The variables are put back as they were afterwards.
class OnXServer {
public:
    OnXServer();

private:
    ScopedEnvironment environment_;
};

}  // namespace solvenk::testing
