// CPUID and RDTSC through the compiler's intrinsics.
#include "platform/sysinfo/cpuid.h"

#include <cpuid.h>
#include <time.h>
#include <x86intrin.h>

namespace sysinfo {

// Wraps the identification instruction and builds a time-stamp rate measurement on it. The
// measurement spins, pairing monotonic clock readings with serialised counter readings, and
// divides the two differences.
CpuidRegisters Cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    CpuidRegisters r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

std::uint64_t SerializedTimeStamp() {
    // The registers are not needed: the instruction makes earlier ones finish before the counter
    // is read.
    Cpuid(0);
    return __rdtsc();
}

namespace {

std::int64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

std::uint32_t MeasureTimeStampFrequency() {
    const std::int64_t start = MonotonicMicroseconds();
    const std::uint64_t start_stamp = SerializedTimeStamp();
    std::int64_t elapsed = 0;
    std::uint64_t stamp = start_stamp;
    while (elapsed < 500) {
        // The clock is read before the counter, as at the start, so the delay between the two
        // readings largely cancels out. Ticks * 100 / microseconds gives units of 10 kHz: 1500000
        // ticks in 500 us give 300000, or 3 GHz.
        const std::int64_t now = MonotonicMicroseconds();
        stamp = SerializedTimeStamp();
        elapsed = now - start;
    }
    // Divided by the time that really passed, not the nominal 500 us.
    return static_cast<std::uint32_t>((stamp - start_stamp) * 100 /
                                      static_cast<std::uint64_t>(elapsed));
}

}  // namespace sysinfo
