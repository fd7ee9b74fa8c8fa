// Memory figures in the shape of the system's extended memory-status record
// (64 bytes on Windows: a length, the load and seven 64-bit byte counts).
#pragma once

#include <cstdint>
#include <string_view>

namespace sysinfo {

struct MemoryStatus {
    std::uint32_t length = 64;
    std::uint32_t memory_load = 0;  // percent of physical memory in use
    std::uint64_t total_phys = 0;
    std::uint64_t avail_phys = 0;
    std::uint64_t total_page_file = 0;  // physical memory plus swap
    std::uint64_t avail_page_file = 0;
    std::uint64_t total_virtual = 0;  // the process's user address space
    std::uint64_t avail_virtual = 0;
    std::uint64_t avail_extended_virtual = 0;  // always 0
};

// Fills `status` from /proc/meminfo and /proc/self/statm; false when
// /proc/meminfo cannot be read.
bool GlobalMemoryStatusEx(MemoryStatus* status);

// The /proc/meminfo part of GlobalMemoryStatusEx; false without "MemTotal".
bool ParseMeminfo(std::string_view text, MemoryStatus* status);

}  // namespace sysinfo
