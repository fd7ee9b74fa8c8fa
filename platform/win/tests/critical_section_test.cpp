/*
 * Checks that a critical section counts its owner's entries and stays closed to a second thread
 * until the count is back to zero.
 */
#include "platform/win/critical_section.h"

#include <gtest/gtest.h>

#include <future>

namespace {

bool TryFromAnotherThread(win::CriticalSection& section) {
    return std::async(std::launch::async,
                      [&] {
                          const bool entered = win::TryEnterCriticalSection(&section) != 0;
                          // Left on the thread that entered it, since ownership belongs to the
                          // thread.
                          if (entered) win::LeaveCriticalSection(&section);
                          return entered;
                      })
        .get();
}

TEST(CriticalSectionTest, OwnerReentersAndOthersWaitUntilEveryLeave) {
    win::CriticalSection section;
    win::EnterCriticalSection(&section);
    win::EnterCriticalSection(&section);
    EXPECT_TRUE(win::TryEnterCriticalSection(&section));
    win::LeaveCriticalSection(&section);
    win::LeaveCriticalSection(&section);
    // Three entries minus two leaves still leaves one.
    EXPECT_FALSE(TryFromAnotherThread(section));
    win::LeaveCriticalSection(&section);
    EXPECT_TRUE(TryFromAnotherThread(section));
}

}  // namespace
