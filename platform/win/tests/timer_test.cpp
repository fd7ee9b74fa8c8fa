/*
 * Runs timers end to end on the real clock: SetTimer starts one, GetMessage or PeekMessage
 * retrieves its message, and DispatchMessage calls the timer's procedure or the window's. The two
 * procedures record timer ids in file-level vectors that the fixture empties before each test. The
 * kill tests stop a timer at different points on this path and expect no call afterwards.
 */
#include "platform/win/timer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/tests/queue_fixture.h"
#include "platform/win/window_messages.h"

namespace {

std::vector<std::uintptr_t> g_fired;
std::vector<std::uintptr_t> g_window_timers;

// A timer procedure is a plain function pointer with no context argument, so it can report only
// through a global.
void CountingTimerProc(win::Hwnd, win::Uint message, std::uintptr_t id, win::Dword) {
    EXPECT_EQ(message, win::kWmTimer);
    g_fired.push_back(id);
}

win::LResult TimerWindowProc(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    if (message == win::kWmTimer) g_window_timers.push_back(wparam);
    return 0;
}

class TimerTest : public QueueTest {
protected:
    void SetUp() override {
        QueueTest::SetUp();
        g_fired.clear();
        g_window_timers.clear();
    }

    // Lets at least one period of a minimum-period timer pass.
    static void LetPeriodPass() { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }
};

TEST_F(TimerTest, ThreadTimerCallsItsProcedureThroughDispatch) {
    const std::uintptr_t id = win::SetTimer(nullptr, 0, 10, CountingTimerProc);
    ASSERT_NE(id, 0u);
    // Two rounds show that the timer repeats: taking the first message must allow a second one to
    // be queued.
    for (int i = 0; i < 2; ++i) {
        win::Msg msg;
        ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);  // waits for the timer
        EXPECT_EQ(msg.message, win::kWmTimer);
        EXPECT_EQ(msg.wparam, id);
        win::DispatchMessage(&msg);
    }
    EXPECT_EQ(g_fired, (std::vector<std::uintptr_t>{id, id}));
    EXPECT_TRUE(win::KillTimer(nullptr, id));
    EXPECT_FALSE(win::KillTimer(nullptr, id));
}

TEST_F(TimerTest, WindowTimerWithoutProcedureGoesToTheWindow) {
    const win::Hwnd window = win::CreateWindowHandle(TimerWindowProc);
    // The period of 0 is raised to the 10 ms minimum. For a window timer the result only signals
    // success and is not the id, hence the check against 0.
    EXPECT_NE(win::SetTimer(window, 42, 0, nullptr), 0u);
    win::Msg msg;
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.hwnd, window);
    win::DispatchMessage(&msg);
    EXPECT_EQ(g_window_timers, (std::vector<std::uintptr_t>{42}));

    // Destroying the window stops its timer.
    win::DestroyWindowHandle(window);
    // The timer went away with its window, so there is nothing left to kill; the restart below
    // fails because the handle is no longer a window.
    EXPECT_FALSE(win::KillTimer(window, 42));
    EXPECT_EQ(win::SetTimer(window, 42, 10, nullptr), 0u);
}

TEST_F(TimerTest, OnlyOneMessageWaitsPerTimer) {
    win::SetTimer(nullptr, 0, 10, CountingTimerProc);
    // Three 10 ms periods fit into 35 ms, yet a timer whose message is waiting queues no further
    // one.
    std::this_thread::sleep_for(std::chrono::milliseconds(35));
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, win::kWmTimer);
    // The next due time counts from when the timer was last taken as due, so missed periods are
    // not made up and the queue is empty right after the removal.
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
}

TEST_F(TimerTest, KilledTimerWithWaitingMessageCallsNothing) {
    const std::uintptr_t id = win::SetTimer(nullptr, 0, 10, CountingTimerProc);
    LetPeriodPass();
    win::Msg msg;
    // Looking without removing puts the timer message in the queue and leaves it there, so
    // KillTimer has something to drop.
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmNoRemove));
    ASSERT_EQ(msg.message, win::kWmTimer);
    ASSERT_TRUE(win::KillTimer(nullptr, id));
    // The quit message ends the loop below; with the only timer killed, GetMessage would otherwise
    // wait forever.
    win::PostQuitMessage(0);
    while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(TimerTest, TimerKilledAfterItsMessageWasTakenCallsNothing) {
    const std::uintptr_t id = win::SetTimer(nullptr, 0, 10, CountingTimerProc);
    win::Msg msg;
    ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
    // The message is already out of the queue and cannot be dropped, so the dispatch has to notice
    // that the timer is gone.
    win::KillTimer(nullptr, id);
    win::DispatchMessage(&msg);
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(TimerTest, ThreadTimerIdsAreReusedOnlyForRestart) {
    const std::uintptr_t first = win::SetTimer(nullptr, 0, 10, CountingTimerProc);
    EXPECT_EQ(win::SetTimer(nullptr, first, 20, CountingTimerProc), first);
    // An unknown thread timer id is not adopted: if first is 1, asking for 101 yields a newly
    // chosen id instead.
    const std::uintptr_t other = win::SetTimer(nullptr, first + 100, 10, CountingTimerProc);
    EXPECT_NE(other, first);
    EXPECT_NE(other, first + 100);
    EXPECT_TRUE(win::KillTimer(nullptr, first));
    EXPECT_TRUE(win::KillTimer(nullptr, other));
}

}  // namespace
