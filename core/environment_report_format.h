// The lines of the start-up environment report, as pure functions of the
// facts gathered about the machine (register values, counts, names), so that
// every line can be checked for any machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The identification registers the report reads. Leaves the processor does
// not have read as zero.
struct cpuid_record_t {
    std::string vendor;              // leaf 0, 12 characters
    std::uint32_t signature = 0;     // leaf 1 EAX
    std::uint32_t leaf1_ebx = 0;     // bits 0 to 7: brand index
    std::uint32_t leaf1_ecx = 0;     // standard features 2
    std::uint32_t leaf1_edx = 0;     // standard features 1
    std::uint32_t leaf7_ebx = 0;     // extended features
    std::uint32_t extended_ecx = 0;  // leaf 0x80000001 ECX
    std::uint32_t extended_edx = 0;  // leaf 0x80000001 EDX
    std::string brand;               // leaves 0x80000002 to 0x80000004, raw
};

// One present drive.
struct drive_entry_t {
    char letter = 'C';
    std::uint32_t type =
        0;  // the system's drive-type code (2 removable, 3 fixed, 4 remote, 5 optical, 6 RAM)
    std::uint64_t free_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::string label;
    std::string file_system;
    std::uint16_t flags = 0;  // kDriveFlag* bits
};

inline constexpr std::uint16_t kDriveFlagFixed = 1;      // fixed disk or RAM disk
inline constexpr std::uint16_t kDriveFlagSystem = 2;     // holds the system folder
inline constexpr std::uint16_t kDriveFlagTemporary = 4;  // holds the temporary folder
inline constexpr std::uint16_t kDriveFlagPagefile = 8;   // holds "pagefile.sys"

// The version numbers a fallback OS name is built from.
struct os_version_t {
    std::uint32_t platform = 2;  // 0 Win32s, 1 Windows 9x, 2 NT; anything else is no Windows
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::string service_pack;
    std::uint16_t architecture = 0;  // 5 ARM, 6 IA64, 9 x64, 10 WOW64
};

// Everything the report prints.
struct environment_facts_t {
    bool has_cpuid = false;
    cpuid_record_t cpu;
    std::uint32_t frequency = 0;  // units of 10 kHz
    int physical_cores = 1;
    int logical_threads = 1;
    int logical_processors = 1;
    std::string os_name;        // code page 932
    std::string user_language;  // code page 932
    std::uint64_t total_physical_memory = 0;
    std::vector<drive_entry_t> drives;
};

// Trims the brand string and reduces each run of white space to its last
// character.
std::string clean_brand_string(std::string_view brand);

// The row of the vendor table, 11 for a vendor it does not hold.
int cpu_vendor_index(std::string_view vendor);

// "CPU Feature:     " and the feature names, each followed by one blank.
std::string cpu_feature_line(const cpuid_record_t& cpu);

// "CPU ID:          Type:.. Family:.. Model:.. Stepping:.." (hexadecimal).
std::string cpu_id_line(std::uint32_t signature);

// The cleaned brand string, or a name from the model and brand tables when
// the processor gives none.
std::string processor_name(const cpuid_record_t& cpu);

// "CPU Frequency:   " with MHz below 1 GHz, else GHz, two decimals.
std::string cpu_frequency_line(std::uint32_t frequency);

// The "CPU Number of    " lines of the counts above 1 (none when all are 1),
// the counts standing in one column.
std::vector<std::string> cpu_count_lines(int physical_cores, int logical_threads,
                                         int logical_processors);

// The length of the run of set bits at the bottom of an affinity mask,
// at least 1.
int affinity_run_length(std::uint32_t mask);

// The OS text from the operating system's properties, by name: "Caption",
// "OSArchitecture" (in parentheses), "Version" and "CSDVersion", trimmed and
// joined by blanks; empty properties are left out. At most 255 characters.
std::string os_name_from_properties(
    const std::vector<std::pair<std::string, std::string>>& properties);

// The OS text built from version numbers, used when the properties give
// nothing: "Microsoft Windows ..." for the system's platforms, else
// "Unknown OS Version major.minor.build service-pack".
std::string os_name_from_version(const os_version_t& version);

// The "Drive List:     " lines, one per drive, or that text alone.
std::vector<std::string> drive_lines(const std::vector<drive_entry_t>& drives);

// The version flags of an NT version: bit 0 Vista (6.0) or later, bit 1 7
// (6.1), bit 2 8 (6.2), bit 3 8.1 (6.3), bit 4 10 (10.0) or later.
std::uint32_t windows_version_flags(std::uint32_t major, std::uint32_t minor);

// Every line of the report, starting with an empty line and "[Information]".
std::vector<std::string> environment_report_lines(const environment_facts_t& facts);

// A short text of a byte count ("512byte", "17KB", "1.50MB", up to "EB"),
// in one of 4 rotating buffers of the calling thread.
const char* format_byte_size(std::uint64_t bytes);
// The same with a leading "-" for negative counts.
const char* format_byte_size_signed(std::int64_t bytes);
