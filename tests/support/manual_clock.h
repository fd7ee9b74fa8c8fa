// A time source that moves only when a test advances it, installed under the
// elapsed-time clock for the test's lifetime. The clock restarts at 0 when
// the source is installed and when it is removed.
#pragma once

#include <cstdint>

#include "core/elapsed_clock.h"
#include "platform/win/clock.h"

namespace solvenk::testing {

class ManualClock final : public win::ClockSource {
public:
    static constexpr std::int64_t kFrequency = 1'000'000;

    ManualClock() {
        reset_elapsed_clock_for_testing();
        win::SetClockSourceForTesting(this);
        elapsed_clock();  // the clock's 0 is this moment
    }
    ~ManualClock() override {
        reset_elapsed_clock_for_testing();
        win::SetClockSourceForTesting(nullptr);
    }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Moves the clock on by whole microseconds of `seconds`.
    void Advance(double seconds) { counter_ += static_cast<std::int64_t>(seconds * kFrequency); }

    bool QueryFrequency(std::int64_t* frequency) override {
        *frequency = kFrequency;
        return true;
    }
    bool QueryCounter(std::int64_t* count) override {
        *count = counter_;
        return true;
    }
    win::Dword Ticks() override { return static_cast<win::Dword>(counter_ / 1000); }

private:
    std::int64_t counter_ = 0;
};

}  // namespace solvenk::testing
