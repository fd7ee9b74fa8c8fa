// Host time sources over CLOCK_MONOTONIC, and the timer-period bookkeeping.
#include "platform/win/clock.h"

#include <time.h>

#include <atomic>
#include <map>
#include <mutex>

namespace win {
namespace {

// The performance counter counts nanoseconds of the monotonic clock.
class HostClockSource final : public ClockSource {
public:
    bool QueryFrequency(std::int64_t* frequency) override {
        *frequency = 1'000'000'000;
        return true;
    }
    bool QueryCounter(std::int64_t* count) override {
        timespec now{};
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
        *count = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        return true;
    }
    Dword Ticks() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Computed in 64 bits so that only the final cast wraps: 4,294,968 seconds make
        // 4,294,968,000 ms, which comes out as 704.
        const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                        static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
        return static_cast<Dword>(ms);
    }
};

HostClockSource g_host_source;
// Starts at the host source and is never null, because SetClockSourceForTesting swaps a null for
// the host source; Source can therefore dereference it unchecked.
std::atomic<ClockSource*> g_source{&g_host_source};

ClockSource& Source() {
    // Pairs with the release store in SetClockSourceForTesting, so a thread that sees a new source
    // also sees what was written to it before it was installed.
    return *g_source.load(std::memory_order_acquire);
}

struct PeriodTable {
    std::mutex mutex;
    std::map<Uint, int> open;  // period in ms -> number of open requests
};

// Never destroyed: holders of a period end it from static destructors at exit.
PeriodTable& Periods() {
    static auto* table = new PeriodTable;
    return *table;
}

}  // namespace

Bool QueryPerformanceFrequency(std::int64_t* frequency) {
    if (frequency == nullptr) return 0;
    return Source().QueryFrequency(frequency) ? 1 : 0;
}

Bool QueryPerformanceCounter(std::int64_t* count) {
    if (count == nullptr) return 0;
    return Source().QueryCounter(count) ? 1 : 0;
}

Dword TimeGetTime() {
    return Source().Ticks();
}

Uint TimeBeginPeriod(Uint period) {
    if (period == 0) return kTimerNoCanDo;
    PeriodTable& periods = Periods();
    std::lock_guard lock(periods.mutex);
    ++periods.open[period];
    return kTimerNoError;
}

Uint TimeEndPeriod(Uint period) {
    PeriodTable& periods = Periods();
    std::lock_guard lock(periods.mutex);
    auto it = periods.open.find(period);
    if (it == periods.open.end()) return kTimerNoCanDo;
    // Requests nest per period: after two begins of 5 ms, the first end leaves a count of 1 and
    // the second removes the entry. No entry stays at zero, which RequestedTimerPeriod relies on.
    if (--it->second == 0) periods.open.erase(it);
    return kTimerNoError;
}

Uint RequestedTimerPeriod() {
    PeriodTable& periods = Periods();
    std::lock_guard lock(periods.mutex);
    // The map is ordered by period, so its first key is the smallest one.
    return periods.open.empty() ? 0 : periods.open.begin()->first;
}

void SetClockSourceForTesting(ClockSource* source) {
    g_source.store(source != nullptr ? source : &g_host_source, std::memory_order_release);
}

}  // namespace win

namespace win {

std::chrono::steady_clock::time_point TimerClockNow() {
    ClockSource& source = Source();
    if (&source == &g_host_source) return std::chrono::steady_clock::now();
    std::int64_t frequency = 0;
    std::int64_t count = 0;
    // An unusable counter yields the clock's epoch, and the frequency test also guards the
    // division below.
    if (!source.QueryFrequency(&frequency) || frequency <= 0 || !source.QueryCounter(&count))
        return std::chrono::steady_clock::time_point{};
    // Scales counts to nanoseconds in floating point, since count times a billion could overflow
    // 64 bits. A count of 3,000,000 at 1,500,000 per second gives 2,000,000,000 ns, or two
    // seconds.
    const auto nanoseconds =
        static_cast<std::int64_t>(static_cast<long double>(count) * 1'000'000'000.0L / frequency);
    return std::chrono::steady_clock::time_point{std::chrono::nanoseconds(nanoseconds)};
}

}  // namespace win
