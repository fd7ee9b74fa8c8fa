// The single-instance lock across processes, and typed text as characters.
#include "platform/win/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/text_input.h"

namespace {

// Whether a child process can take the lock. The child first forgets the
// descriptor it inherited (the lock stays with the parent's copy).
bool ChildClaims() {
    const pid_t pid = fork();
    if (pid == 0) {
        win::ReleaseSingleInstance();
        _exit(win::ClaimSingleInstance() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLockTest, SecondProcessIsRefusedUntilTheFirstReleases) {
    ASSERT_TRUE(win::ClaimSingleInstance());
    EXPECT_TRUE(win::ClaimSingleInstance());
    EXPECT_FALSE(ChildClaims());
    win::ReleaseSingleInstance();
    EXPECT_TRUE(ChildClaims());
}

TEST(TextInputTest, TypedTextBecomesCodePage932Bytes) {
    EXPECT_EQ(win::TextInputToChars("a"), "a");
    // "あ" is 82 A0 in code page 932: lead byte, then trail byte.
    EXPECT_EQ(win::TextInputToChars("\xE3\x81\x82"), std::string("\x82\xA0"));
}

}  // namespace
