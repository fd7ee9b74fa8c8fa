// Probing the host for the environment report and keeping its record.
#include "core/environment_report.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "core/text_conversion.h"
#include "platform/sysinfo/cpuid.h"
#include "platform/sysinfo/drives.h"
#include "platform/sysinfo/memory_status.h"
#include "platform/sysinfo/os_version.h"
#include "platform/sysinfo/processor_topology.h"
#include "platform/sysinfo/user_language.h"
#include "platform/win/code_page.h"
#include "platform/win/os_version.h"

namespace {

std::mutex g_lock;  // guards the first call against a second thread
bool g_reported = false;
// Filled in place and handed out by address, so a pointer from environment_report stays valid for
// the life of the process.
system_information_t g_record;

// The host's texts are UTF-8; the record and the log take code page 932.
std::string AnsiFromUtf8(const std::string& utf8) {
    // The conversion goes through wide text, first decoding UTF-8 and then encoding for the code
    // page. Both lengths are passed explicitly, so neither step has to look for a terminator.
    const std::wstring wide =
        to_wide_string(utf8.c_str(), static_cast<std::int32_t>(utf8.size()), win::kCodePageUtf8);
    return to_multibyte_string(wide.c_str(), static_cast<std::int32_t>(wide.size()),
                               win::kCodePageThreadAnsi);
}

// Each group of leaves is read only after the processor has reported its highest leaf, because
// asking for an unsupported leaf can return unrelated data. Fields whose leaf is missing keep
// their defaults.
cpuid_record_t ReadCpuid() {
    cpuid_record_t cpu;
    const sysinfo::CpuidRegisters leaf0 = sysinfo::Cpuid(0);
    char vendor[12];
    // The twelve vendor characters are spread over the registers in the order EBX, EDX, ECX, so
    // copying them in ECX, EDX order would scramble the name.
    std::memcpy(vendor, &leaf0.ebx, 4);
    std::memcpy(vendor + 4, &leaf0.edx, 4);
    std::memcpy(vendor + 8, &leaf0.ecx, 4);
    cpu.vendor.assign(vendor, 12);
    if (leaf0.eax >= 1) {
        const sysinfo::CpuidRegisters leaf1 = sysinfo::Cpuid(1);
        cpu.signature = leaf1.eax;
        cpu.leaf1_ebx = leaf1.ebx;
        cpu.leaf1_ecx = leaf1.ecx;
        cpu.leaf1_edx = leaf1.edx;
    }
    if (leaf0.eax >= 7) cpu.leaf7_ebx = sysinfo::Cpuid(7).ebx;
    // Extended leaves have their own range and their own maximum, which leaf 0x80000000 returns in
    // EAX.
    const std::uint32_t highest_extended = sysinfo::Cpuid(0x80000000).eax;
    if (highest_extended >= 0x80000001) {
        const sysinfo::CpuidRegisters extended = sysinfo::Cpuid(0x80000001);
        cpu.extended_ecx = extended.ecx;
        cpu.extended_edx = extended.edx;
    }
    // The brand text spans three leaves of 16 bytes each: i = 0 fills bytes 0 to 15 and i = 2
    // fills bytes 32 to 47. The explicit length of 48 keeps any zero padding in the string.
    if (highest_extended >= 0x80000004) {
        char brand[48];
        for (std::uint32_t i = 0; i < 3; ++i) {
            const sysinfo::CpuidRegisters part = sysinfo::Cpuid(0x80000002 + i);
            const std::uint32_t words[4] = {part.eax, part.ebx, part.ecx, part.edx};
            std::memcpy(brand + i * 16, words, 16);
        }
        cpu.brand.assign(brand, 48);
    }
    return cpu;
}

// N is deduced from the array, so the limit follows the field's size: a char[16] takes at most 15
// bytes and the terminator. Longer text is cut by bytes, not by characters.
template <size_t N>
void CopyText(char (&destination)[N], const std::string& text) {
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

void FillRecord(const environment_facts_t& facts, const sysinfo::MemoryStatus& memory,
                system_information_t* r) {
    *r = system_information_t{};
    // The full reset above matters for drives and texts that are not written below: they read as
    // absent or empty instead of keeping older values.
    r->features1 = facts.cpu.leaf1_edx;
    r->features2 = facts.cpu.leaf1_ecx;
    r->features3 = facts.cpu.leaf7_ebx;
    r->extended_features1 = facts.cpu.extended_edx;
    r->extended_features2 = facts.cpu.extended_ecx;
    r->frequency = facts.frequency;
    r->brand_index = facts.cpu.leaf1_ebx & 0xFF;
    CopyText(r->vendor, facts.cpu.vendor);
    if (facts.has_cpuid) CopyText(r->processor_name, processor_name(facts.cpu));
    r->logical_processors = static_cast<std::uint32_t>(facts.logical_processors);
    r->physical_cores = static_cast<std::uint32_t>(facts.physical_cores);
    r->logical_threads = static_cast<std::uint32_t>(facts.logical_threads);
    // The host stands in for the newest system the program knows.
    r->windows_version = kWindowsVistaOrLater | kWindows7OrLater | kWindows8OrLater |
                         kWindows81OrLater | kWindows10OrLater;
    CopyText(r->os_name, facts.os_name);
    // The cut to 30 characters is tighter than the field, which alone would let CopyText store 35.
    CopyText(r->user_language, facts.user_language.substr(0, 30));
    r->memory = memory_status_t{
        memory.length,        memory.memory_load,     memory.total_phys,
        memory.avail_phys,    memory.total_page_file, memory.avail_page_file,
        memory.total_virtual, memory.avail_virtual,   memory.avail_extended_virtual};
    for (const drive_entry_t& drive : facts.drives) {
        // The slot is the letter's distance from A, so C goes to slot 2. Anything outside A to Z
        // is skipped to stay within the 26 slots.
        const int slot = drive.letter - 'A';
        if (slot < 0 || slot >= 26) continue;
        r->drives[slot].flags = drive.flags;
        r->drives[slot].present = 1;
    }
}

}  // namespace

environment_facts_t gather_environment_facts() {
    environment_facts_t facts;
    std::uint32_t process_mask = 0;
    std::uint32_t system_mask = 0;
    const bool have_masks = sysinfo::GetProcessAffinityMask(&process_mask, &system_mask);
    if (have_masks) facts.logical_processors = affinity_run_length(system_mask);

    facts.has_cpuid = true;
    facts.cpu = ReadCpuid();
    facts.physical_cores = std::max(1, sysinfo::PhysicalCoreCount());
    facts.logical_threads = sysinfo::ProcessorCount();
    // Bit 4 of leaf 1 EDX reports a time stamp counter. Without one nothing is measured and the
    // frequency keeps its default.
    if (facts.cpu.leaf1_edx & (1u << 4)) {
        // Finds the lowest processor this process may run on: a process mask of binary 1100 gives
        // 2. The bound of 31 keeps the shift within the 32-bit mask.
        int cpu = 0;
        while (have_masks && cpu < 31 && (process_mask & (1u << cpu)) == 0) ++cpu;
        // Pinning keeps the whole measurement on one processor's counter. Without a usable mask it
        // runs wherever the thread happens to be.
        if (have_masks && process_mask != 0) {
            sysinfo::RunPinnedToProcessor(
                cpu, [&facts] { facts.frequency = sysinfo::MeasureTimeStampFrequency(); });
        } else {
            facts.frequency = sysinfo::MeasureTimeStampFrequency();
        }
    }

    const sysinfo::OsDescription os = sysinfo::DescribeOs();
    facts.os_name = AnsiFromUtf8(os_name_from_properties(
        {{"Caption", os.caption}, {"OSArchitecture", os.architecture}, {"Version", os.version}}));
    if (facts.os_name.empty()) {
        // Not one of the system's platforms: the name becomes "Unknown OS
        // Version" with the kernel's numbers.
        os_version_t version;
        version.platform = 3;
        version.major = static_cast<std::uint32_t>(os.major);
        version.minor = static_cast<std::uint32_t>(os.minor);
        version.build = static_cast<std::uint32_t>(os.build);
        facts.os_name = os_name_from_version(version);
    }
    facts.user_language = sysinfo::UserLanguageName();
    facts.total_physical_memory = total_physical_memory();

    // Bit 0 stands for A, so a mask of binary 100 means only C exists. A drive that cannot be
    // described is left out of the facts, and its record slot then stays not present.
    const std::uint32_t present = sysinfo::GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if ((present & (1u << (letter - 'A'))) == 0) continue;
        sysinfo::DriveDescription description;
        if (!sysinfo::DescribeDrive(letter, &description)) continue;
        drive_entry_t drive;
        drive.letter = letter;
        drive.type = description.type;
        drive.label = AnsiFromUtf8(description.label);
        drive.file_system = AnsiFromUtf8(description.file_system);
        // Only fixed and RAM disks get sizes and the fixed flag; other types keep the default
        // sizes.
        if (description.type == sysinfo::kDriveFixed ||
            description.type == sysinfo::kDriveRamDisk) {
            drive.total_bytes = description.total_bytes;
            drive.free_bytes = description.free_bytes;
            drive.flags |= kDriveFlagFixed;
        }
        // C: is the root file system, which holds both the system and the
        // temporary folder. The host has no "pagefile.sys".
        if (letter == 'C') drive.flags |= kDriveFlagSystem | kDriveFlagTemporary;
        facts.drives.push_back(drive);
    }
    return facts;
}

std::uint64_t total_physical_memory() {
    sysinfo::MemoryStatus memory;
    return sysinfo::GlobalMemoryStatusEx(&memory) ? memory.total_phys : 0;
}

// The lock is held through probing and logging, so a second caller waits for a filled record.
// Nothing called from here may call environment_report again, since std::mutex is not recursive.
const system_information_t* environment_report() {
    std::lock_guard lock(g_lock);
    if (g_reported) return &g_record;
    g_reported = true;
    const environment_facts_t facts = gather_environment_facts();
    sysinfo::MemoryStatus memory;
    sysinfo::GlobalMemoryStatusEx(&memory);
    FillRecord(facts, memory, &g_record);
    // The line is passed as an argument and not as the format, so a percent sign in a drive label
    // is printed as it stands.
    for (const std::string& line : environment_report_lines(facts)) log_printf("%s", line.c_str());
    return &g_record;
}

// Clears the record in place, so pointers returned earlier show default values until the next
// report.
void reset_environment_report_for_testing() {
    std::lock_guard lock(g_lock);
    g_reported = false;
    g_record = system_information_t{};
}
