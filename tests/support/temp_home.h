// Test support: every test runs with SOLVENK_HOME pointing at a fresh, empty
// folder that is removed when the test ends, and with the registry store and
// the message queue forgotten before and after it.
#pragma once

#include <filesystem>

namespace solvenk::testing {

// The folder SOLVENK_HOME names for the running test.
std::filesystem::path TempHome();

// Installs the listener that creates and removes the folder around each test.
void InstallTempHomeListener();

}  // namespace solvenk::testing
