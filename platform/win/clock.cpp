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
        const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                        static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;
        return static_cast<Dword>(ms);
    }
};

HostClockSource g_host_source;
std::atomic<ClockSource*> g_source{&g_host_source};

ClockSource& Source() {
    return *g_source.load(std::memory_order_acquire);
}

std::mutex g_period_mutex;
std::map<Uint, int> g_periods;  // period in ms -> number of open requests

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
    std::lock_guard lock(g_period_mutex);
    ++g_periods[period];
    return kTimerNoError;
}

Uint TimeEndPeriod(Uint period) {
    std::lock_guard lock(g_period_mutex);
    auto it = g_periods.find(period);
    if (it == g_periods.end()) return kTimerNoCanDo;
    if (--it->second == 0) g_periods.erase(it);
    return kTimerNoError;
}

Uint RequestedTimerPeriod() {
    std::lock_guard lock(g_period_mutex);
    return g_periods.empty() ? 0 : g_periods.begin()->first;
}

void SetClockSourceForTesting(ClockSource* source) {
    g_source.store(source != nullptr ? source : &g_host_source, std::memory_order_release);
}

}  // namespace win
