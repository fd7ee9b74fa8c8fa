// Processor topology from /sys and affinity through sched/pthread calls.
#include "platform/sysinfo/processor_topology.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

namespace sysinfo {
namespace {

// Counts cores and processors and handles the affinity of threads. Physical cores are found by
// walking the per-processor folders and collecting distinct package and core pairs, while
// processor counts and affinity masks come from system calls. Masks have 32 bits, so processors
// from 32 up do not appear in them.
std::string ReadFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Accepts "cpu0" or "cpu12" but not siblings such as "cpufreq", since all characters after the
// prefix must be digits.
bool IsCpuFolderName(const std::string& name) {
    if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0) return false;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

std::uint32_t MaskOf(const cpu_set_t& set) {
    std::uint32_t mask = 0;
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
    }
    return mask;
}

}  // namespace

int CountPhysicalCores(const char* cpu_folder) {
    std::error_code error;
    std::set<std::string> cores;
    // With the error code, a folder that cannot be opened gives an empty walk and a count of 0.
    for (const auto& entry : std::filesystem::directory_iterator(cpu_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsCpuFolderName(name)) continue;
        const std::string online = ReadFirstLine(entry.path() / "online");
        // Only an explicit "0" skips the processor; a missing file reads as empty and counts as
        // online.
        if (online == "0") continue;
        const std::string package =
            ReadFirstLine(entry.path() / "topology" / "physical_package_id");
        const std::string core = ReadFirstLine(entry.path() / "topology" / "core_id");
        if (core.empty()) continue;
        // Core numbers can repeat between packages, so the package is part of the key. Two
        // hardware threads of one core both give, say, "0:3" and count once.
        cores.insert(package + ":" + core);
    }
    return static_cast<int>(cores.size());
}

int PhysicalCoreCount() {
    return CountPhysicalCores("/sys/devices/system/cpu");
}

int ProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_CONF);
    // A failed query returns -1 and is reported as one processor.
    return count < 1 ? 1 : static_cast<int>(count);
}

bool GetProcessAffinityMask(std::uint32_t* process_mask, std::uint32_t* system_mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    *process_mask = MaskOf(set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    std::uint32_t system = 0;
    // Four online processors give 0xF. Adding the process mask below keeps it a subset of the
    // system mask even when online processors are not numbered from 0 without gaps.
    for (long cpu = 0; cpu < online && cpu < 32; ++cpu) system |= 1u << cpu;
    *system_mask = system | *process_mask;
    return true;
}

// The body runs on the calling thread whether or not pinning worked. The old affinity is saved
// first and restored only if it was changed.
void RunPinnedToProcessor(int cpu, const std::function<void()>& body) {
    cpu_set_t old_set;
    CPU_ZERO(&old_set);
    bool pinned = false;
    if (pthread_getaffinity_np(pthread_self(), sizeof old_set, &old_set) == 0) {
        cpu_set_t new_set;
        CPU_ZERO(&new_set);
        CPU_SET(cpu, &new_set);
        pinned = pthread_setaffinity_np(pthread_self(), sizeof new_set, &new_set) == 0;
        if (pinned) sched_yield();
    }
    body();
    if (pinned) pthread_setaffinity_np(pthread_self(), sizeof old_set, &old_set);
}

}  // namespace sysinfo
