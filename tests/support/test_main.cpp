// Entry point of every test executable.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/support/temp_home.h"

// Leaks inside system libraries that keep process-wide caches (fontconfig's
// configuration) are not ours to fix; LeakSanitizer reads this list.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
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
