// Entry point of every test executable.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/temp_home.h"

// Leaks inside system libraries that keep process-wide caches (fontconfig's
// configuration) are not ours to fix; LeakSanitizer reads this list.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// The sanitizer runtime of this compiler watches __tls_get_addr to find
// the thread-local blocks of loaded libraries, and takes a block whose
// address happens to fall 16 bytes into a page for one with an old C
// library's header; the leak check at exit then reads a wild range and its
// tracer crashes, after a test that passed and without any leak. Those
// blocks stay reachable through the thread's own block list, which the leak
// check still scans, so the tests do without the watch.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
    // Tests never need a display or a sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", /*overwrite=*/0);
    setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
    // The software OpenGL driver draws on its own threads unless told not
    // to; LeakSanitizer's check at exit can crash walking such a thread.
    setenv("LP_NUM_THREADS", "0", /*overwrite=*/0);
    ::testing::InitGoogleTest(&argc, argv);
    solvenk::testing::InstallTempHomeListener();
    return RUN_ALL_TESTS();
}
