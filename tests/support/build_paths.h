// Where tests find what the build made and the checkout's own files. The
// paths are compiled into one generated source of the test support library
// and nowhere else: a test object that carried them would differ between two
// checkouts, and a compiler cache shared by the checkouts (as CI's fresh
// clones share it) could not serve it.
#pragma once

#include <filesystem>

namespace solvenk::testing {

// A file or folder of the checkout, by its path from the checkout's root.
std::filesystem::path source_path(const char* relative);
// The program the build made.
std::filesystem::path program_path();
// The sample content pack the build made beside the program.
std::filesystem::path content_pak_path();

}  // namespace solvenk::testing
