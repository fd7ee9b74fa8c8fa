// The elapsed-time clock over a scripted time source.
#include "core/elapsed_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "platform/win/clock.h"

namespace {

// Answers from scripted counter and tick values; the last value repeats.
class ScriptedSource final : public win::ClockSource {
public:
    // At 1000 counts a second a counter difference of 2000 is 2 s.
    std::int64_t frequency = 1000;
    bool counter_fails = false;
    std::deque<std::int64_t> counters;
    std::deque<win::Dword> ticks;
    int counter_reads = 0;

    bool QueryFrequency(std::int64_t* out) override {
        *out = frequency;
        // A frequency of 0 plays a machine without the counter.
        return frequency != 0;
    }
    bool QueryCounter(std::int64_t* out) override {
        // Failed reads count too, so 0 means that the counter was never asked.
        ++counter_reads;
        if (counter_fails || counters.empty()) return false;
        *out = Next(counters);
        return true;
    }
    win::Dword Ticks() override { return ticks.empty() ? 0 : Next(ticks); }

private:
    template <class T>
    static T Next(std::deque<T>& values) {
        const T value = values.front();
        // The last value stays in the queue and keeps answering. The queue must not be empty on
        // entry, which both callers check first.
        if (values.size() > 1) values.pop_front();
        return value;
    }
};

class ElapsedClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock keeps its start and last result between calls, so it is reset before each test
        // and takes its start from the script.
        reset_elapsed_clock_for_testing();
        win::SetClockSourceForTesting(&source_);
    }
    void TearDown() override {
        reset_elapsed_clock_for_testing();
        // The scripted source belongs to the fixture, so it has to be unhooked before it is
        // destroyed.
        win::SetClockSourceForTesting(nullptr);
    }
    ScriptedSource source_;
};

TEST_F(ElapsedClockTest, CounterStepsBackwardsWithoutTheResultDecreasing) {
    // The first call reads twice, once for the start and once for the current time, hence 5000 two
    // times and a result of 0. From then on each call takes one value: 7000 gives 2.0 and 9000
    // gives 4.0.
    source_.counters = {5000, 5000, 7000, 6000, 6500, 9000};
    source_.ticks = {100};
    EXPECT_DOUBLE_EQ(elapsed_clock(), 0.0);
    EXPECT_DOUBLE_EQ(elapsed_clock(), 2.0);
    EXPECT_DOUBLE_EQ(elapsed_clock(), 2.0);  // counter went back to 6000
    EXPECT_DOUBLE_EQ(elapsed_clock(), 2.0);  // 6500 is still behind
    EXPECT_DOUBLE_EQ(elapsed_clock(), 4.0);
    EXPECT_EQ(win::RequestedTimerPeriod(), 0u);
}

TEST_F(ElapsedClockTest, FailedCounterReadFallsBackToTicksForThatCall) {
    source_.counters = {0, 10'000};  // start, then 10 s
    source_.ticks = {1000, 1500};
    EXPECT_DOUBLE_EQ(elapsed_clock(), 10.0);
    source_.counter_fails = true;
    // The ticks have gone from 1000 to 1500, only 0.5 s, so the earlier result of 10.0 is returned
    // instead.
    EXPECT_DOUBLE_EQ(elapsed_clock(), 10.0);  // ticks say 0.5 s: the guard holds
    source_.counter_fails = false;
    EXPECT_DOUBLE_EQ(elapsed_clock(), 10.0);
}

TEST_F(ElapsedClockTest, WithoutCounterTicksWrapAcross32Bits) {
    source_.frequency = 0;
    // The first value is the start. Unsigned subtraction carries the difference over the wrap:
    // 0x100 - 0xFFFFFF00 is 0x200, or 512 ms. The last value gives only 336 ms, so 0.512 is kept.
    source_.ticks = {0xFFFF'FF00u, 0xFFFF'FFFFu, 0x0000'0100u, 0x0000'0050u};
    EXPECT_DOUBLE_EQ(elapsed_clock(), 0.255);
    EXPECT_DOUBLE_EQ(elapsed_clock(), 0.512);  // 0x100 after the wrap: 512 ms
    EXPECT_DOUBLE_EQ(elapsed_clock(), 0.512);  // ticks stepped back
    EXPECT_EQ(source_.counter_reads, 0);
    // Running on ticks requests a 1 ms timer period, which the reset gives back; with a working
    // counter none is requested.
    EXPECT_EQ(win::RequestedTimerPeriod(), 1u);
    reset_elapsed_clock_for_testing();
    EXPECT_EQ(win::RequestedTimerPeriod(), 0u);
}

TEST(ElapsedClockHostTest, StartsNearZeroAndNeverDecreases) {
    // This test uses the real clock, and the reset makes the first call below its starting point.
    reset_elapsed_clock_for_testing();
    const double first = elapsed_clock();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1.0);
    double last = first;
    for (int i = 0; i < 10'000; ++i) {
        const double now = elapsed_clock();
        ASSERT_GE(now, last);
        last = now;
    }
}

}  // namespace
