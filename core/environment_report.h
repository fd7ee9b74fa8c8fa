// The start-up description of the machine: gathered once per process,
// written to the log as the section "[Information]" and kept in one
// process-wide record that other parts query (processor features and counts,
// OS version flags, memory, drives).
#pragma once

#include <cstdint>

#include "core/environment_report_format.h"

// The system's extended memory-status record (its 64 bytes as fields).
struct memory_status_t {
    std::uint32_t length = 64;
    std::uint32_t memory_load = 0;
    std::uint64_t total_phys = 0;
    std::uint64_t avail_phys = 0;
    std::uint64_t total_page_file = 0;
    std::uint64_t avail_page_file = 0;
    std::uint64_t total_virtual = 0;
    std::uint64_t avail_virtual = 0;
    std::uint64_t avail_extended_virtual = 0;
};

// Bits of system_information_t::windows_version; each implies the lower ones.
inline constexpr std::uint32_t kWindowsVistaOrLater = 1u << 0;
inline constexpr std::uint32_t kWindows7OrLater = 1u << 1;
inline constexpr std::uint32_t kWindows8OrLater = 1u << 2;
inline constexpr std::uint32_t kWindows81OrLater = 1u << 3;
inline constexpr std::uint32_t kWindows10OrLater = 1u << 4;

struct system_information_t {
    std::uint32_t size = 600;
    std::uint32_t features1 = 0;           // leaf 1 EDX
    std::uint32_t features2 = 0;           // leaf 1 ECX
    std::uint32_t features3 = 0;           // leaf 7 EBX
    std::uint32_t extended_features1 = 0;  // leaf 0x80000001 EDX
    std::uint32_t extended_features2 = 0;  // leaf 0x80000001 ECX
    std::uint32_t frequency = 0;           // units of 10 kHz; 0 when not measured
    std::uint32_t brand_index = 0;
    char vendor[16] = {};
    char processor_name[64] = {};  // code page 932
    std::uint32_t logical_processors = 1;
    std::uint32_t physical_cores = 1;
    std::uint32_t logical_threads = 1;
    std::uint32_t windows_version = 0;
    char os_name[256] = {};       // code page 932
    char user_language[36] = {};  // at most 30 characters
    memory_status_t memory;
    struct drive_slot_t {
        std::uint16_t flags = 0;    // kDriveFlag* bits
        std::uint16_t present = 0;  // bit 0: the drive exists
    } drives[26];
};

// The record; the first call probes the machine (it measures the processor
// frequency for about half a millisecond on the calling thread) and writes
// the report to the log. Later calls return at once. Main thread at start-up.
const system_information_t* environment_report();

// Installed physical memory in bytes; 0 when it cannot be read.
std::uint64_t total_physical_memory();

// Probes the machine for the facts the report prints.
environment_facts_t gather_environment_facts();

// Lets the next environment_report call probe and write again.
void reset_environment_report_for_testing();
