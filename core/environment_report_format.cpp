// Report lines from gathered facts: the vendor, model and brand tables, the
// feature names, and the OS, count, frequency, drive and size texts.
#include "core/environment_report_format.h"

#include <algorithm>
#include <array>

#include "platform/win/format.h"

namespace {

// Turns the facts gathered about a machine into the text lines of the start-up report.
// environment_report_lines drives the work: it asks one function for each line or group of lines
// and appends the results in print order. The feature line and the processor name both start from
// cpu_vendor_index, whose result is a row number shared by the vendor and model tables, so those
// tables must change together. Nothing is kept between calls except the size texts, which live in
// rotating buffers of the calling thread.
struct Vendor {
    // Compared whole with the vendor text, so the trailing blank in "UMC UMC UMC " is part of the
    // key.
    const char* id;
    // Ends in a blank because the model name is printed straight after it.
    const char* display;
};

constexpr Vendor kVendors[] = {
    {"GenuineIntel", "Intel "},
    {"AuthenticAMD", "AMD "},
    {"CyrixInstead", "Cyrix "},
    {"CentaurHauls", "IDT/Centaur "},
    {"RiseRiseRise", "Rise "},
    {"NexGenDriven", "NexGen "},
    {"GenuineTMx86", "Transmeta "},
    {"UMC UMC UMC ", "UMC "},
    {"SiS SiS SiS ", "SiS "},
    {"Geode by NSC", "National Semiconductor "},
    {"VIA VIA VIA ", "VIA Technologies "},
};
// Equals the number of rows in kVendors. It bounds the search in cpu_vendor_index and the lookup
// in VendorDisplay, so a new vendor row has to raise it or the search stops short of that row.
constexpr int kUnknownVendor = 11;
// Row numbers in kVendors; reordering that table would break these and the first column of
// kModels.
constexpr int kIntel = 0;
constexpr int kAmd = 1;

struct Model {
    int vendor;
    int family;
    // An upper bound, not an exact value: Intel family 6 model 4 passes the rows for 1 and 3 and
    // takes the one for 5. Rows of one vendor and family must therefore stay in rising order.
    int highest_model;
    const char* name;
};

// Searched in order: the first row of the vendor and family whose highest
// model is not below the processor's gives the name.
constexpr Model kModels[] = {
    {0, 4, 1, "Intel486(tm) DX"},
    {0, 4, 2, "Intel486 SX"},
    {0, 4, 3, "IntelDX2"},
    {0, 4, 4, "Intel486SL"},
    {0, 4, 5, "IntelSX2"},
    {0, 4, 7, "Write-Back Enhanced IntelDX2"},
    {0, 4, 8, "IntelDX4"},
    {0, 5, 3, "Pentium"},
    {0, 5, 4, "Pentium with MMX technology"},
    {0, 6, 1, "Pentium Pro"},
    {0, 6, 3, "PentiumII"},
    {0, 6, 5, "PentiumII or Celeron or Xeon"},
    {0, 6, 6, "Celeron w/128KB L2"},
    {0, 6, 7, "PentiumIII or Xeon"},
    {0, 6, 8, "PentiumIII or Xeon or Celeron"},
    {0, 6, 10, "PentiumIII Xeon"},
    {0, 6, 11, "PentiumIII"},
    {0, 15, 2, "Pentium4"},
    {1, 4, 0, "Am486 or Am5x86"},
    {1, 5, 3, "K5"},
    {1, 5, 7, "K6"},
    {1, 5, 8, "K6-2"},
    {1, 5, 9, "K6-III"},
    {1, 6, 0, "K7 ES"},
    {1, 6, 2, "Athlon"},
    {1, 6, 3, "Dulon"},
    {1, 6, 6, "Athlon"},
    {1, 6, 7, "Dulon"},
    {2, 4, 4, "MediaGX"},
    {2, 5, 2, "6x86"},
    {2, 5, 4, "GXm"},
    {2, 6, 0, "6x86MX or MII"},
    {2, 6, 6, "III"},
    {3, 5, 4, "WinChip C6"},
    {3, 5, 8, "WinChip 2"},
    {3, 5, 9, "WinChip 3"},
    {4, 5, 2, "mP6"},
    {4, 5, 9, "mP6-II"},
    {5, 5, 0, "Nx586"},
    {6, 5, 4, "Crusoe"},
    {6, 15, 2, "Efficeon"},
    {6, 15, 3, "Efficeon"},
    {kUnknownVendor, 0, 0, "Unknown"},
};

// By brand index 0 to 15; empty where the index names no brand.
constexpr const char* kBrands[16] = {
    "",           "Celeron",  "PentiumIII",        "PentiumIII Xeon or Celeron",
    "PentiumIII", "",         "PentiumIII mobile", "Celeron mobile",
    "Pentium4",   "Pentium4", "Pentium4",          "Pentium4 Xeon",
    "",           "",         "Pentium4 Xeon",     "",
};

// Indexed by the two-bit type of the signature, so four entries cover every value. The texts begin
// with a blank because they follow the model name directly.
constexpr const char* kTypeTexts[4] = {"", " OverDrive", " Dual", " ???"};

// Each unit is 1024 times the one before. EB is enough for 64 bits, as the largest count is just
// under 16EB.
constexpr const char* kSizeUnits[] = {"byte", "KB", "MB", "GB", "TB", "PB", "EB"};

bool Bit(std::uint32_t value, int bit) {
    return (value >> bit) & 1u;
}

struct Signature {
    int type, family, model, stepping;
};

// Uses only the low 14 bits; the extended family and model fields above them are left out. For
// 0x000906EA this gives type 0, family 6, model 14 and stepping 10.
Signature SplitSignature(std::uint32_t signature) {
    return {static_cast<int>((signature >> 12) & 3), static_cast<int>((signature >> 8) & 0xF),
            static_cast<int>((signature >> 4) & 0xF), static_cast<int>(signature & 0xF)};
}

const char* VendorDisplay(int index) {
    return index < kUnknownVendor ? kVendors[index].display : "";
}

// A fixed ASCII set, so the result does not depend on the locale and a byte above 0x7F never
// counts as blank.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    // For an all-blank text begin has reached end, so this returns an empty string.
    return text.substr(begin, end - begin);
}

}  // namespace

// A brand without a NUL is taken whole, since find then gives npos. An empty or all-blank one
// gives an empty text, which sends processor_name to its tables.
std::string clean_brand_string(std::string_view brand) {
    // Trims the text and drops every white-space character that another one
    // follows, so a run keeps its last character.
    const std::string text = Trim(std::string(brand.substr(0, brand.find('\0'))));
    std::string clean;
    for (size_t i = 0; i < text.size(); ++i) {
        // In "A", blank, tab, "B" the blank is dropped and the tab stays.
        if (IsBlank(text[i]) && i + 1 < text.size() && IsBlank(text[i + 1])) continue;
        clean.push_back(text[i]);
    }
    return clean;
}

// The match must be exact, including case. The row number found is also the vendor value in
// kModels, so processor_name can use it there directly.
int cpu_vendor_index(std::string_view vendor) {
    for (int i = 0; i < kUnknownVendor; ++i) {
        if (vendor == kVendors[i].id) return i;
    }
    return kUnknownVendor;
}

// Leaves the processor lacks read as zero, so their bit tests fail and add no name without a
// separate check.
std::string cpu_feature_line(const cpuid_record_t& cpu) {
    const int vendor = cpu_vendor_index(cpu.vendor);
    const bool amd = vendor == kAmd;
    const std::uint32_t edx = cpu.leaf1_edx;
    const std::uint32_t ecx = cpu.leaf1_ecx;
    const std::uint32_t ebx7 = cpu.leaf7_ebx;
    const std::uint32_t xedx = cpu.extended_edx;
    const std::uint32_t xecx = cpu.extended_ecx;

    std::string line = "CPU Feature:     ";
    if (Bit(edx, 0)) line += "FPU ";
    if (Bit(edx, 4)) line += "TimeStamp ";
    // On AMD the extended MMX bit takes the place of the standard name, so at most one of the two
    // is printed.
    if (amd && Bit(xedx, 22)) {
        line += "MMX(AMD) ";
    } else if (Bit(edx, 23)) {
        line += "MMX ";
    }
    // Only the highest level of each family is named.
    if (Bit(ecx, 20)) {
        line += "SSE4.2 ";
    } else if (Bit(ecx, 19)) {
        line += "SSE4.1 ";
    } else if (amd && Bit(xecx, 6)) {
        // SSE4A counts for AMD alone and ranks between SSE4.1 and SSSE3: an AMD processor with
        // SSE4A and SSE3 but neither SSE4.1 nor SSE4.2 prints just SSE4A.
        line += "SSE4A ";
    } else if (Bit(ecx, 9)) {
        line += "SSSE3 ";
    } else if (Bit(ecx, 0)) {
        line += "SSE3 ";
    } else if (Bit(edx, 26)) {
        line += "SSE2 ";
    } else if (Bit(edx, 25)) {
        line += "SSE ";
    }
    // Tested from the highest level down, so a processor with all three bits prints AVX-512 alone.
    // When leaf 7 is zero, only the AVX bit of leaf 1 can match.
    if (Bit(ebx7, 16)) {
        line += "AVX-512 ";
    } else if (Bit(ebx7, 5)) {
        line += "AVX2 ";
    } else if (Bit(ecx, 28)) {
        line += "AVX ";
    }
    if (Bit(ebx7, 8)) {
        line += "BMI2 ";
    } else if (Bit(ebx7, 3)) {
        line += "BMI1 ";
    }
    if (Bit(ecx, 12)) line += "FMA ";
    if (amd && Bit(xecx, 16)) line += "FMA4 ";
    // Bit 29 of the extended EDX is the same 64-bit flag in all three branches; the vendor only
    // decides what it is called.
    if (vendor == kIntel) {
        if (Bit(xedx, 29)) line += "Intel64 ";
    } else if (amd) {
        if (Bit(xedx, 30)) {
            line += "3DNow!(Ex) ";
        } else if (Bit(xedx, 31)) {
            line += "3DNow! ";
        }
        if (Bit(xecx, 8)) line += "3DNowPrefetch ";
        if (Bit(xedx, 29)) line += "AMD64 ";
    } else if (Bit(xedx, 29)) {
        line += "x86-64 ";
    }
    return line;
}

std::string cpu_id_line(std::uint32_t signature) {
    const Signature s = SplitSignature(signature);
    // The fields are hexadecimal here but decimal in the fallback text of processor_name: model 14
    // reads 0e here and 14 there.
    return win::Format("CPU ID:          Type:%02x Family:%02x Model:%02x Stepping:%02x", s.type,
                       s.family, s.model, s.stepping);
}

// Tries the cleaned brand string first, then the model table, then the brand index, which
// overrides the table. If that leaves no name, the signature's numbers are printed instead.
std::string processor_name(const cpuid_record_t& cpu) {
    std::string name = clean_brand_string(cpu.brand);
    if (name.size() > 63) name.resize(63);
    if (!name.empty()) return name;

    const int vendor = cpu_vendor_index(cpu.vendor);
    const Signature s = SplitSignature(cpu.signature);
    const char* model_name = nullptr;
    // A model above the last row of its family finds nothing and leaves the name null, as Intel
    // family 6 model 14 does.
    for (const Model& row : kModels) {
        if (row.vendor == vendor && row.family == s.family && row.highest_model >= s.model) {
            model_name = row.name;
            break;
        }
    }
    const unsigned brand_index = cpu.leaf1_ebx & 0xFF;
    // Index 0 keeps the table's name. An index from 1 to 15 replaces it, even with an empty entry
    // such as 5, and the test below then leads to the unknown text.
    if (brand_index >= 1 && brand_index <= 15) model_name = kBrands[brand_index];
    if (model_name != nullptr && *model_name != '\0') {
        return win::Format("%s%s%s Processor", VendorDisplay(vendor), model_name,
                           kTypeTexts[s.type]);
    }
    return win::Format("%s Unknown Processor (Type:%02d Family:%d, Model:%d)",
                       VendorDisplay(vendor), s.type, s.family, s.model);
}

// In units of 10 kHz, 100 make one MHz and 100000 one GHz. Further digits are cut, not rounded:
// 99999 gives 999.99MHz and 359987 gives 3.59GHz.
std::string cpu_frequency_line(std::uint32_t frequency) {
    const auto value = static_cast<int>(frequency);
    if (frequency < 100000)
        return win::Format("CPU Frequency:   %d.%02dMHz", value / 100, value % 100);
    return win::Format("CPU Frequency:   %d.%02dGHz", value / 100000, (value / 1000) % 100);
}

std::vector<std::string> cpu_count_lines(int physical_cores, int logical_threads,
                                         int logical_processors) {
    std::vector<std::string> lines;
    if (physical_cores <= 1 && logical_threads <= 1 && logical_processors <= 1) return lines;
    // Looks at lines on each call, so the label goes to whichever count is printed first and later
    // lines get blanks of the same width. With counts 1, 8 and 16 it stands before the logical
    // threads.
    const auto prefix = [&lines] {
        return lines.empty() ? "CPU Number of    " : "                 ";
    };
    if (physical_cores > 1)
        lines.push_back(win::Format("%sPhysical cores:     %d", prefix(), physical_cores));
    if (logical_threads > 1)
        lines.push_back(win::Format("%sLogical threads:    %d", prefix(), logical_threads));
    if (logical_processors > 1) {
        lines.push_back(win::Format("%sLogical processors: %d", prefix(), logical_processors));
    }
    return lines;
}

// Bit 0 is counted without a test, which gives 1 for mask 0. Counting stops at the first clear bit
// after it: 0x0B has bits 0, 1 and 3 set and gives 2.
int affinity_run_length(std::uint32_t mask) {
    int count = 1;
    // The limit is tested first so that Bit never shifts by 32, which is undefined for a 32-bit
    // value.
    for (int bit = 1; bit < 32 && Bit(mask, bit); ++bit) ++count;
    return count;
}

std::string os_name_from_properties(
    const std::vector<std::pair<std::string, std::string>>& properties) {
    struct Wanted {
        const char* name;
        const char* open;
        const char* close;
    };
    constexpr Wanted kWanted[] = {{"Caption", "", ""},
                                  {"OSArchitecture", "(", ")"},
                                  {"Version", "", ""},
                                  {"CSDVersion", "", ""}};
    std::string text;
    // Looping over the wanted names first makes the text follow kWanted, whatever order the
    // properties come in. Caption "Windows", OSArchitecture "64-bit" and Version "10.0" give
    // "Windows (64-bit) 10.0".
    for (const Wanted& wanted : kWanted) {
        for (const auto& [name, value] : properties) {
            if (name != wanted.name) continue;
            const std::string trimmed = Trim(value);
            // The first property of a name decides: if it is blank the name is left out, and a
            // later duplicate is not tried.
            if (trimmed.empty()) break;
            if (!text.empty()) text += ' ';
            text += wanted.open + trimmed + wanted.close;
            break;
        }
    }
    if (text.size() > 255) text.resize(255);
    return text;
}

std::string os_name_from_version(const os_version_t& v) {
    const auto major = static_cast<int>(v.major);
    const auto minor = static_cast<int>(v.minor);
    // On Windows 9x the high word of the build number repeats the major and minor version, so only
    // the low word is kept. The NT and unknown texts print the full value.
    const auto build = static_cast<int>(v.build & 0xFFFF);
    // Points into v.service_pack, so it is valid only while v is unchanged.
    const char* pack = v.service_pack.c_str();
    std::string name;
    if (v.platform == 0) {
        name = win::Format("Microsoft Windows %d.%d with Win32s", major, minor);
    } else if (v.platform == 1) {
        const char* version_name = v.minor < 10   ? "95"
                                   : v.minor < 90 ? (build < 2222 ? "98" : "98SE")
                                                  : "Me";
        name =
            win::Format("Microsoft Windows%s %d.%d.%d %s", version_name, major, minor, build, pack);
    } else if (v.platform == 2) {
        // Stays in force for major versions below 5 and for minor versions the cases below do not
        // name.
        const char* version_name = "NT";
        if (major == 5) {
            version_name = minor == 0 ? "2000" : (minor == 1 || minor == 2) ? "XP" : "NT";
        } else if (major == 6) {
            constexpr const char* kSix[] = {"Vista", "7", "8", "8.1"};
            // v.minor is unsigned, so this one comparison keeps the index within the four entries
            // of kSix.
            version_name = v.minor < 4 ? kSix[v.minor] : "NT";
        } else if (major == 10) {
            version_name = minor == 0 ? "10" : "NT";
        } else if (major > 6) {
            // Reached by majors 7 to 9 and those above 10, because 10 is handled before.
            version_name = "???";
        }
        const char* architecture = v.architecture == 5    ? " (ARM)"
                                   : v.architecture == 6  ? " (IA64)"
                                   : v.architecture == 9  ? " (x64)"
                                   : v.architecture == 10 ? " (WOW64)"
                                                          : "";
        // Version 6.1.7601 with architecture 9 and "Service Pack 1" gives "Microsoft Windows 7
        // (x64) 6.1.7601 Service Pack 1".
        name = win::Format("Microsoft Windows %s%s %d.%d.%d %s", version_name, architecture, major,
                           minor, static_cast<int>(v.build), pack);
    }
    // Platforms 0, 1 and 2 have each produced text by now, so an empty name means another platform
    // value.
    if (name.empty())
        name = win::Format("Unknown OS Version %d.%d.%d %s", major, minor,
                           static_cast<int>(v.build), pack);
    if (name.size() > 255) name.resize(255);
    return name;
}

std::vector<std::string> drive_lines(const std::vector<drive_entry_t>& drives) {
    std::vector<std::string> lines;
    for (const drive_entry_t& drive : drives) {
        const char* prefix = lines.empty() ? "Drive List:     " : "                ";
        std::string suffix;
        // The flags are independent, so one drive can carry all three notes, in this order.
        // kDriveFlagFixed adds none.
        if (drive.flags & kDriveFlagSystem) suffix += ", system";
        if (drive.flags & kDriveFlagTemporary) suffix += ", temporary";
        if (drive.flags & kDriveFlagPagefile) suffix += ", pagefile";
        const char letter = drive.letter;
        std::string text;
        switch (drive.type) {
            case 2:
                text = win::Format("%s %c: %s%s", "", letter,
                                   (letter >= 'A' && letter <= 'C') ? "FDD" : "Removable",
                                   suffix.c_str());
                break;
            case 3:
            case 6: {
                // Both sizes come from one call, so they need two buffers of
                // the ring at once.
                const std::string total = format_byte_size(drive.total_bytes);
                const std::string free = format_byte_size(drive.free_bytes);
                text =
                    win::Format("%s %c: %s %s [%s] %s(free: %s)%s", "", letter,
                                drive.type == 3 ? "HDD" : "RAM Drive", drive.file_system.c_str(),
                                drive.label.c_str(), total.c_str(), free.c_str(), suffix.c_str());
                break;
            }
            case 4:
                text = win::Format("%s %c: Remote Drive%s", "", letter, suffix.c_str());
                break;
            case 5:
                text = win::Format("%s %c: ODD%s", "", letter, suffix.c_str());
                break;
            default:
                text = win::Format("%s %c: Unknown Drive%s", "", letter, suffix.c_str());
                break;
        }
        lines.push_back(prefix + text);
    }
    // The label is printed even without drives, so the report keeps its drive section.
    if (lines.empty()) lines.emplace_back("Drive List:     ");
    return lines;
}

std::uint32_t windows_version_flags(std::uint32_t major, std::uint32_t minor) {
    // With the major version in the high 16 bits, one comparison orders two versions. Limiting
    // minor to 0xFFFF keeps a larger one from spilling into the major version.
    const std::uint32_t version = major << 16 | std::min<std::uint32_t>(minor, 0xFFFF);
    std::uint32_t flags = 0;
    // The flags add up: 6.1 packs to 0x60001 and sets bits 0 and 1, while 10.0 packs to 0xA0000
    // and sets all five.
    if (version >= 0x60000) flags |= 1u << 0;
    if (version >= 0x60001) flags |= 1u << 1;
    if (version >= 0x60002) flags |= 1u << 2;
    if (version >= 0x60003) flags |= 1u << 3;
    if (version >= 0xA0000) flags |= 1u << 4;
    return flags;
}

std::vector<std::string> environment_report_lines(const environment_facts_t& facts) {
    std::vector<std::string> lines = {"", "[Information]"};
    // Without CPUID the whole processor block is left out, including the core and thread counts.
    if (facts.has_cpuid) {
        const cpuid_record_t& cpu = facts.cpu;
        lines.push_back(win::Format("CPU Vendor:      %s", cpu.vendor.c_str()));
        lines.push_back(cpu_feature_line(cpu));
        lines.push_back(cpu_id_line(cpu.signature));
        lines.push_back(win::Format("CPU Detected:    %s", processor_name(cpu).c_str()));
        // This is the bit cpu_feature_line prints as TimeStamp; without it the frequency has no
        // line.
        if (Bit(cpu.leaf1_edx, 4)) lines.push_back(cpu_frequency_line(facts.frequency));
        for (std::string& line : cpu_count_lines(facts.physical_cores, facts.logical_threads,
                                                 facts.logical_processors)) {
            lines.push_back(std::move(line));
        }
    }
    lines.push_back(win::Format("OS:              %s", facts.os_name.c_str()));
    lines.push_back(win::Format("User Language:   %s", facts.user_language.c_str()));
    lines.push_back(
        win::Format("Memory:          %s", format_byte_size(facts.total_physical_memory)));
    for (std::string& line : drive_lines(facts.drives)) lines.push_back(std::move(line));
    return lines;
}

namespace {

// The next of the calling thread's 4 rotating 32-character buffers.
char* NextSizeBuffer() {
    // Each thread has its own buffers and turn counter, so no lock is needed. A returned text
    // lasts until the fourth later call on the same thread.
    thread_local std::array<std::array<char, 32>, 4> buffers;
    thread_local int next = 0;
    char* buffer = buffers[static_cast<size_t>(next)].data();
    next = (next + 1) % 4;
    return buffer;
}

// Divides by 1024 until the count fits its unit. 1572864 becomes 1536 and then 1 with remainder
// 512, and 512 * 100 / 1024 is 50, so the text is "1.50MB".
const char* WriteByteSize(std::uint64_t bytes, const char* sign) {
    size_t unit = 0;
    std::uint64_t remainder = 0;
    while ((bytes >= 1024 || (bytes >> 32) != 0) && unit + 1 < std::size(kSizeUnits)) {
        // Each pass replaces the remainder, so at the end it is the fraction of the final unit and
        // lower digits are cut.
        remainder = bytes & 1023;
        bytes >>= 10;
        ++unit;
    }
    const auto whole = static_cast<unsigned long long>(bytes);
    // Bytes and KB are printed without decimals, so 1536 reads "1KB".
    std::string text = unit < 2
                           ? win::Format("%s%llu%s", sign, whole, kSizeUnits[unit])
                           : win::Format("%s%llu.%02llu%s", sign, whole,
                                         static_cast<unsigned long long>(remainder * 100 / 1024),
                                         kSizeUnits[unit]);
    char* buffer = NextSizeBuffer();
    // Leaves the last of the 32 characters for the terminator.
    const size_t length = std::min<size_t>(text.size(), 31);
    std::copy_n(text.begin(), length, buffer);
    buffer[length] = '\0';
    return buffer;
}

}  // namespace

const char* format_byte_size(std::uint64_t bytes) {
    return WriteByteSize(bytes, "");
}

const char* format_byte_size_signed(std::int64_t bytes) {
    if (bytes >= 0) return WriteByteSize(static_cast<std::uint64_t>(bytes), "");
    // Negates in unsigned arithmetic because the lowest 64-bit value has no positive counterpart;
    // it comes out as "-8.00EB".
    return WriteByteSize(0 - static_cast<std::uint64_t>(bytes), "-");
}
