// Events: reset modes and waits on many events.
#include "platform/win/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Sets events and waits on them singly and in groups, mostly with a timeout of 0 so that a wait
// just polls the state. A successful wait uses up an automatic-reset event and leaves a
// manual-reset one signalled, which the later expectations build on.
TEST(EventTest, ManualResetStaysSignalledAutoResetReleasesOneWait) {
    auto manual = win::CreateEvent(/*manual_reset=*/true, /*initial_state=*/false);
    auto automatic = win::CreateEvent(/*manual_reset=*/false, /*initial_state=*/true);
    EXPECT_EQ(manual->Wait(0), win::kWaitTimeout);
    manual->Set();
    EXPECT_EQ(manual->Wait(0), win::kWaitObject0);
    EXPECT_EQ(manual->Wait(0), win::kWaitObject0);
    manual->Reset();
    EXPECT_EQ(manual->Wait(1), win::kWaitTimeout);

    EXPECT_EQ(automatic->Wait(0), win::kWaitObject0);
    EXPECT_EQ(automatic->Wait(0), win::kWaitTimeout);
}

TEST(EventTest, WaitsOnMoreThanSixtyFourEvents) {
    constexpr int kCount = 100;
    std::vector<std::shared_ptr<win::Event>> events;
    std::vector<win::Event*> handles;
    for (int i = 0; i < kCount; ++i) {
        // Even indexes are manual-reset and odd ones automatic-reset, so an index tells how its
        // event behaves after a wait.
        events.push_back(win::CreateEvent(/*manual_reset=*/i % 2 == 0, /*initial_state=*/false));
        handles.push_back(events.back().get());
    }
    EXPECT_EQ(win::WaitForMultipleObjects(handles, /*wait_all=*/true, 0), win::kWaitTimeout);

    std::vector<std::thread> threads;
    for (int i = 0; i < kCount; ++i) threads.emplace_back([&events, i] { events[i]->Set(); });
    EXPECT_EQ(win::WaitForMultipleObjects(handles, /*wait_all=*/true, win::kInfinite),
              win::kWaitObject0);
    // The wait can return while threads are still finishing, and they use the vector by reference,
    // so they are joined first.
    for (auto& thread : threads) thread.join();
    // The wait consumed the automatic-reset events and left the manual ones.
    EXPECT_EQ(win::WaitForMultipleObjects(handles, /*wait_all=*/false, 0), win::kWaitObject0);
    EXPECT_EQ(events[1]->Wait(0), win::kWaitTimeout);
    EXPECT_EQ(events[99]->Wait(0), win::kWaitTimeout);

    // Clears the manual events, still signalled from before, so that no event is set when 77 and
    // 90 are chosen.
    for (int i = 0; i < kCount; i += 2) events[i]->Reset();
    events[77]->Set();
    events[90]->Set();
    // The lowest signalled index wins; 77 is automatic and used up by this wait, so the same call
    // then finds 90.
    EXPECT_EQ(win::WaitForMultipleObjects(handles, /*wait_all=*/false, 0), win::kWaitObject0 + 77);
    EXPECT_EQ(win::WaitForMultipleObjects(handles, /*wait_all=*/false, 0), win::kWaitObject0 + 90);
    // An empty list fails rather than timing out.
    EXPECT_EQ(win::WaitForMultipleObjects({}, /*wait_all=*/false, 0), win::kWaitFailed);
}

}  // namespace
