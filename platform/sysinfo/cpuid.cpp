// CPUID and RDTSC through the compiler's intrinsics.
#include "platform/sysinfo/cpuid.h"

#include <cpuid.h>
#include <x86intrin.h>

namespace sysinfo {

CpuidRegisters Cpuid(std::uint32_t leaf, std::uint32_t subleaf) {
    CpuidRegisters r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

std::uint64_t SerializedTimeStamp() {
    Cpuid(0);
    return __rdtsc();
}

}  // namespace sysinfo
