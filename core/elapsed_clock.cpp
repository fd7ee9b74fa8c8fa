// The clock's state is made on first use: the source is chosen once, and the
// last value returned guards against a source that steps back (a counter read
// that fails and falls back to the tick counter, or a counter that is not
// consistent between processors).
#include "core/elapsed_clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/win/clock.h"
#include "platform/win/os_version.h"

namespace {

// Holds a 1 ms timer period while it exists.
class timer_period_t {
public:
    timer_period_t() { win::TimeBeginPeriod(1); }
    ~timer_period_t() { win::TimeEndPeriod(1); }
    timer_period_t(const timer_period_t&) = delete;
    timer_period_t& operator=(const timer_period_t&) = delete;
};

struct clock_state_t {
    bool use_counter = false;
    double frequency = 0.0;
    std::int64_t start_counter = 0;
    win::Dword start_ticks = 0;
    std::atomic<double> last{0.0};
};

// Ends its period at exit. Emplacing a new holder destroys the old one
// first, which ends the old period before the new one begins.
std::optional<timer_period_t> g_timer_period;

std::mutex g_init_mutex;
// Created once and never destroyed, so that threads still running at exit
// can read the clock; only the test reset replaces it.
std::atomic<clock_state_t*> g_state{nullptr};

bool counter_usable() {
    win::OsVersionInfoEx version;
    if (!win::GetVersionEx(&version)) return false;
    return version.platform_id == win::kPlatformWin32Nt && version.major_version > 5;
}

clock_state_t* create_state() {
    auto* state = new clock_state_t;
    std::int64_t frequency = 0;
    std::int64_t counter = 0;
    if (counter_usable() && win::QueryPerformanceFrequency(&frequency) && frequency > 0 &&
        win::QueryPerformanceCounter(&counter)) {
        state->use_counter = true;
        state->frequency = static_cast<double>(frequency);
        state->start_counter = counter;
    } else {
        g_timer_period.emplace();
    }
    state->start_ticks = win::TimeGetTime();
    return state;
}

clock_state_t& state() {
    clock_state_t* current = g_state.load(std::memory_order_acquire);
    if (current != nullptr) return *current;
    std::lock_guard lock(g_init_mutex);
    current = g_state.load(std::memory_order_relaxed);
    if (current == nullptr) {
        current = create_state();
        g_state.store(current, std::memory_order_release);
    }
    return *current;
}

}  // namespace

double elapsed_clock() {
    clock_state_t& clock = state();
    double elapsed;
    std::int64_t counter = 0;
    if (clock.use_counter && win::QueryPerformanceCounter(&counter)) {
        elapsed = static_cast<double>(counter - clock.start_counter) / clock.frequency;
    } else {
        // Unsigned 32-bit difference: right across the wrap of the tick counter.
        const win::Dword ticks = win::TimeGetTime() - clock.start_ticks;
        elapsed = static_cast<double>(ticks) * 0.001;
    }
    // Keep the largest value any thread has returned.
    double last = clock.last.load(std::memory_order_relaxed);
    while (elapsed > last) {
        if (clock.last.compare_exchange_weak(last, elapsed, std::memory_order_relaxed))
            return elapsed;
    }
    return last;
}

void reset_elapsed_clock_for_testing() {
    std::lock_guard lock(g_init_mutex);
    delete g_state.exchange(nullptr, std::memory_order_acq_rel);
    g_timer_period.reset();
}
