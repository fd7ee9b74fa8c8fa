// The host time sources and the timer-period requests.
#include "platform/win/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Compares the performance counter with the millisecond ticks, then follows the timer-period
// requests, whose state is shared by the process and has to start and end at 0.
TEST(ClockTest, HostCounterAdvancesWithTheTicks) {
    std::int64_t frequency = 0;
    ASSERT_EQ(win::QueryPerformanceFrequency(&frequency), 1);
    EXPECT_GT(frequency, 0);
    std::int64_t before = 0;
    std::int64_t after = 0;
    ASSERT_EQ(win::QueryPerformanceCounter(&before), 1);
    const win::Dword ticks_before = win::TimeGetTime();
    while (win::TimeGetTime() - ticks_before < 2) {
    }
    ASSERT_EQ(win::QueryPerformanceCounter(&after), 1);
    // Two tick steps may span little more than one millisecond, as the first tick can be nearly
    // over at the start, so just a thousandth of the frequency is demanded.
    EXPECT_GE(after - before, frequency / 1000);
    EXPECT_EQ(win::QueryPerformanceCounter(nullptr), 0);
}

TEST(ClockTest, TimerPeriodsAreCountedPerRequest) {
    EXPECT_EQ(win::RequestedTimerPeriod(), 0u);
    EXPECT_EQ(win::TimeBeginPeriod(0), win::kTimerNoCanDo);
    EXPECT_EQ(win::TimeBeginPeriod(5), win::kTimerNoError);
    EXPECT_EQ(win::TimeBeginPeriod(1), win::kTimerNoError);
    EXPECT_EQ(win::TimeBeginPeriod(1), win::kTimerNoError);
    EXPECT_EQ(win::RequestedTimerPeriod(), 1u);
    EXPECT_EQ(win::TimeEndPeriod(1), win::kTimerNoError);
    // One of the two requests for 1 is still open; after the next end, 5 is the smallest left.
    EXPECT_EQ(win::RequestedTimerPeriod(), 1u);
    EXPECT_EQ(win::TimeEndPeriod(1), win::kTimerNoError);
    EXPECT_EQ(win::RequestedTimerPeriod(), 5u);
    // Both requests for 1 are already given back, so a third end has nothing to match.
    EXPECT_EQ(win::TimeEndPeriod(1), win::kTimerNoCanDo);
    EXPECT_EQ(win::TimeEndPeriod(5), win::kTimerNoError);
    EXPECT_EQ(win::RequestedTimerPeriod(), 0u);
}

}  // namespace
