// Memory figures from /proc.
#include "platform/sysinfo/memory_status.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace sysinfo {
namespace {

// The user address space of an x86-64 process.
constexpr std::uint64_t kUserAddressSpace = 0x7FFFFFFE0000ull;

}  // namespace

// Turns the kernel's memory text into byte counts, then adds address-space figures for the calling
// process. Parsing is kept apart from reading, so it works on any text; an unreadable file arrives
// as empty text and fails for lack of "MemTotal".
bool ParseMeminfo(std::string_view text, MemoryStatus* status) {
    std::map<std::string, std::uint64_t> kib;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(start, end - start));
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            // Parsing skips the padding and stops at the unit, so "MemTotal:  2048 kB" stores
            // 2048.
            kib[line.substr(0, colon)] = std::strtoull(line.c_str() + colon + 1, nullptr, 10);
        }
        start = end + 1;
    }
    if (kib.count("MemTotal") == 0) return false;
    const std::uint64_t total = kib["MemTotal"] * 1024;
    // Without "MemAvailable", free plus cached memory is the estimate. Names that are absent read
    // as 0 from the map.
    const std::uint64_t available =
        (kib.count("MemAvailable") ? kib["MemAvailable"] : kib["MemFree"] + kib["Cached"]) * 1024;
    status->length = 64;
    status->total_phys = total;
    // Capping at the total keeps the subtraction below from wrapping around.
    status->avail_phys = available < total ? available : total;
    // Rounded down: with 16 GiB in total and 4 GiB available the load is 75.
    status->memory_load =
        total == 0 ? 0 : static_cast<std::uint32_t>((total - status->avail_phys) * 100 / total);
    status->total_page_file = total + kib["SwapTotal"] * 1024;
    status->avail_page_file = status->avail_phys + kib["SwapFree"] * 1024;
    return true;
}

bool GlobalMemoryStatusEx(MemoryStatus* status) {
    std::ifstream in("/proc/meminfo", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!ParseMeminfo(text, status)) return false;
    status->total_virtual = kUserAddressSpace;
    std::uint64_t pages = 0;
    std::ifstream statm("/proc/self/statm");
    // The first field is the process's total virtual size in pages; if it cannot be read, pages is
    // 0 and the whole space counts as available.
    statm >> pages;
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    status->avail_virtual = used < kUserAddressSpace ? kUserAddressSpace - used : 0;
    status->avail_extended_virtual = 0;
    return true;
}

}  // namespace sysinfo
