// The processor identification instruction and the time-stamp counter of
// x86-64, where both always exist.
#pragma once

#include <cstdint>

namespace sysinfo {

struct CpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// The registers of `leaf` (and `subleaf` for leaves that have them).
CpuidRegisters Cpuid(std::uint32_t leaf, std::uint32_t subleaf = 0);

// Serialises execution with the identification instruction, then reads the
// time-stamp counter.
std::uint64_t SerializedTimeStamp();

// The time-stamp counter's rate in units of 10 kHz, measured against the
// monotonic clock over at least 500 microseconds on the calling thread (at
// its normal priority: the host gives ordinary processes no time-critical
// one).
std::uint32_t MeasureTimeStampFrequency();

}  // namespace sysinfo
