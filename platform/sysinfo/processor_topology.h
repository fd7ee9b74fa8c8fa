// Processor counts and affinity: cores from /sys, masks through the
// scheduler. Masks cover processors 0 to 31, as the system's 32-bit masks do.
#pragma once

#include <cstdint>
#include <functional>

namespace sysinfo {

// Distinct (package, core) pairs of the online processors in
// /sys/devices/system/cpu; 0 when the topology cannot be read.
int PhysicalCoreCount();

// The number of processors configured in the system (at least 1).
int ProcessorCount();

// The process's affinity mask and the mask of every online processor;
// false when the scheduler cannot be asked.
bool GetProcessAffinityMask(std::uint32_t* process_mask, std::uint32_t* system_mask);

// Runs `body` on the calling thread pinned to processor `cpu` (after one
// yield, so that it moves there), then restores the thread's whole previous
// affinity. Runs it unpinned when the affinity cannot be changed.
void RunPinnedToProcessor(int cpu, const std::function<void()>& body);

// Counts distinct "physical_package_id:core_id" texts; factored out of
// PhysicalCoreCount so that tests can feed it a fake /sys tree.
int CountPhysicalCores(const char* cpu_folder);

}  // namespace sysinfo
