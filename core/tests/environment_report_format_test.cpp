// Report lines as functions of injected register values, counts and sizes.
#include "core/environment_report_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// In both register pairs the ecx word comes before the edx word. Signature, brand and leaf1_ebx
// are not set here; a test that needs them assigns them afterwards.
cpuid_record_t Cpu(const char* vendor, std::uint32_t ecx, std::uint32_t edx,
                   std::uint32_t extended_ecx = 0, std::uint32_t extended_edx = 0,
                   std::uint32_t leaf7_ebx = 0) {
    cpuid_record_t cpu;
    cpu.vendor = vendor;
    cpu.leaf1_ecx = ecx;
    cpu.leaf1_edx = edx;
    cpu.extended_ecx = extended_ecx;
    cpu.extended_edx = extended_edx;
    cpu.leaf7_ebx = leaf7_ebx;
    return cpu;
}

// Valid for bits 0 to 31. The unsigned literal matters for B(31), where shifting a signed 1 would
// leave the range of int.
constexpr std::uint32_t B(int bit) {
    return 1u << bit;
}

TEST(EnvironmentReportFormat, FeatureLineNamesOnlyTheHighestLevels) {
    struct Case {
        const char* name;
        cpuid_record_t cpu;
        const char* line;
    };
    const std::uint32_t sse_all = B(0) | B(9) | B(19);  // SSE3, SSSE3, SSE4.1
    // Leaf 1 edx bits: FPU, time stamp counter, MMX, SSE and SSE2.
    const std::uint32_t base = B(0) | B(4) | B(23) | B(25) | B(26);
    // Each printed name ends in a blank, so the expected lines do too. Only the top level of a
    // family is shown: "intel modern" sets BMI1 and BMI2 (leaf 7 bits 3 and 8) but prints BMI2,
    // and its SSE bits shrink to SSE4.2. Some extended bits depend on the vendor: edx bit 29 reads
    // Intel64, AMD64 or x86-64, and ecx bit 6 gives SSE4A only for AuthenticAMD.
    const Case cases[] = {
        {"amd with SSE4A and no SSE4.1", Cpu("AuthenticAMD", B(0) | B(9), base, B(6)),
         "CPU Feature:     FPU TimeStamp MMX SSE4A "},
        {"intel never shows SSE4A", Cpu("GenuineIntel", B(0) | B(9), base, B(6)),
         "CPU Feature:     FPU TimeStamp MMX SSSE3 "},
        {"intel modern",
         Cpu("GenuineIntel", sse_all | B(20) | B(28) | B(12), base, 0, B(29), B(5) | B(3) | B(8)),
         "CPU Feature:     FPU TimeStamp MMX SSE4.2 AVX2 BMI2 FMA Intel64 "},
        {"amd extensions",
         Cpu("AuthenticAMD", B(28), base, B(16) | B(8), B(22) | B(29) | B(30) | B(31), B(16)),
         "CPU Feature:     FPU TimeStamp MMX(AMD) SSE2 AVX-512 FMA4 3DNow!(Ex) 3DNowPrefetch "
         "AMD64 "},
        {"amd plain 3DNow", Cpu("AuthenticAMD", 0, B(25), 0, B(31)),
         "CPU Feature:     SSE 3DNow! "},
        {"other vendor", Cpu("CentaurHauls", 0, B(23), B(6), B(29) | B(22)),
         "CPU Feature:     MMX x86-64 "},
        {"nothing", Cpu("GenuineIntel", 0, 0), "CPU Feature:     "},
    };
    for (const Case& c : cases) EXPECT_EQ(cpu_feature_line(c.cpu), c.line) << c.name;
}

TEST(EnvironmentReportFormat, CountLinesLineUpTheirValues) {
    EXPECT_EQ(cpu_count_lines(4, 8, affinity_run_length(0xFF)),
              (std::vector<std::string>{"CPU Number of    Physical cores:     4",
                                        "                 Logical threads:    8",
                                        "                 Logical processors: 8"}));
    // A count of 1 gets no line, and the first line that is printed takes the heading, here the
    // threads line.
    EXPECT_EQ(cpu_count_lines(1, 2, 1),
              (std::vector<std::string>{"CPU Number of    Logical threads:    2"}));
    EXPECT_TRUE(cpu_count_lines(1, 1, 1).empty());
    // An empty mask still counts as one processor.
    EXPECT_EQ(affinity_run_length(0), 1);
    EXPECT_EQ(affinity_run_length(0x0F0F), 4);  // only the bottom run counts
    EXPECT_EQ(affinity_run_length(0xFFFFFFFF), 32);
}

TEST(EnvironmentReportFormat, FrequencyAndByteSizeTexts) {
    // The argument counts units of 10 kHz: 99999 / 100 is 999.99 MHz. From 100000 on the text is
    // in GHz, so 360000 / 100000 gives 3.60.
    EXPECT_EQ(cpu_frequency_line(99999), "CPU Frequency:   999.99MHz");
    EXPECT_EQ(cpu_frequency_line(360000), "CPU Frequency:   3.60GHz");
    EXPECT_EQ(cpu_frequency_line(100000), "CPU Frequency:   1.00GHz");
    EXPECT_EQ(cpu_frequency_line(5), "CPU Frequency:   0.05MHz");

    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    // Bytes and KB are whole numbers with the rest cut off, so 1536 reads 1KB. From MB on there
    // are two decimals, also cut: ~0ull is one byte short of 16 EB and reads 15.99EB.
    const Case cases[] = {
        {0, "0byte"},        {512, "512byte"},    {1023, "1023byte"},     {1536, "1KB"},
        {17 * 1024, "17KB"}, {1572864, "1.50MB"}, {1073741824, "1.00GB"}, {~0ull, "15.99EB"},
    };
    for (const Case& c : cases) EXPECT_STREQ(format_byte_size(c.bytes), c.text) << c.bytes;
    EXPECT_STREQ(format_byte_size_signed(-1572864), "-1.50MB");
    // The magnitude, 2^63, does not fit a signed 64-bit integer, so plain negation would overflow;
    // 2^63 / 2^60 is 8 EB.
    EXPECT_STREQ(format_byte_size_signed(INT64_MIN), "-8.00EB");
    EXPECT_STREQ(format_byte_size_signed(2048), "2KB");
}

TEST(EnvironmentReportFormat, ByteSizeTextsRotateThroughFourBuffers) {
    // The pointer refers to a shared buffer. Three more calls leave the text alone and the fourth
    // writes over it, so a caller that keeps it longer has to copy it.
    const char* first = format_byte_size(1);
    format_byte_size(2);
    format_byte_size(3);
    format_byte_size(4);
    EXPECT_STREQ(first, "1byte");
    format_byte_size(5);
    EXPECT_STREQ(first, "5byte");
}

TEST(EnvironmentReportFormat, BrandStringsLoseTheirRunsOfBlanks) {
    EXPECT_EQ(clean_brand_string("   Intel(R)  Core(TM)   i7-8700 CPU @ 3.20GHz   "),
              "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    // The explicit length, 11 characters plus 4 NULs, keeps the NULs in the string; without it the
    // constructor would stop at the first one.
    EXPECT_EQ(clean_brand_string(std::string("AMD Ryzen 5\0\0\0\0", 15)), "AMD Ryzen 5");
    EXPECT_EQ(clean_brand_string("     "), "");
}

// The name comes from the cleaned brand string, else from the brand index in leaf1_ebx, else from
// vendor and signature. One record is changed step by step, so each check depends on the
// assignments before it.
TEST(EnvironmentReportFormat, ProcessorNameFallsBackToTheTables) {
    cpuid_record_t cpu;
    cpu.brand = "  Brand  Name ";
    EXPECT_EQ(processor_name(cpu), "Brand Name");

    cpu.brand.clear();
    cpu.vendor = "GenuineIntel";
    // From the lowest hex digit up the signature holds stepping, model and family, then the type
    // in bits 12 and 13.
    cpu.signature = 0x0000F12;  // family 15, model 1
    EXPECT_EQ(processor_name(cpu), "Intel Pentium4 Processor");
    cpu.signature = 0x0002652;  // type 2, family 6, model 5
    EXPECT_EQ(processor_name(cpu), "Intel PentiumII or Celeron or Xeon Dual Processor");
    cpu.leaf1_ebx = 7;  // the brand table wins
    EXPECT_EQ(processor_name(cpu), "Intel Celeron mobile Dual Processor");
    // The signature is still 0x2652, which was named above, yet the empty entry ends the search
    // instead of falling back to it.
    cpu.leaf1_ebx = 5;  // an empty brand entry: no name
    EXPECT_EQ(processor_name(cpu), "Intel  Unknown Processor (Type:02 Family:6, Model:5)");

    cpu.leaf1_ebx = 0;
    cpu.vendor = "AuthenticAMD";
    cpu.signature = 0x0000F00;  // AMD family 15: not in the table
    EXPECT_EQ(processor_name(cpu), "AMD  Unknown Processor (Type:00 Family:15, Model:0)");
    cpu.vendor = "SomeoneElse!";
    cpu.signature = 0;
    EXPECT_EQ(processor_name(cpu), "Unknown Processor");
    // The fields are hexadecimal here, so family 10 is 0a, while the unknown-processor text above
    // gives family 15 in decimal.
    EXPECT_EQ(cpu_id_line(0x00002A7B), "CPU ID:          Type:02 Family:0a Model:07 Stepping:0b");
}

TEST(EnvironmentReportFormat, OsNamesFromPropertiesAndFromVersions) {
    // The output order is fixed, whatever the order of the pairs. Values are trimmed, and a blank
    // one adds neither text nor separator.
    EXPECT_EQ(os_name_from_properties({{"Version", " 6.1.0 "},
                                       {"Caption", "Debian GNU/Linux 12"},
                                       {"OSArchitecture", "x86_64"},
                                       {"CSDVersion", "  "}}),
              "Debian GNU/Linux 12 (x86_64) 6.1.0");
    EXPECT_EQ(os_name_from_properties({{"Version", "10.0.19045"}}), "10.0.19045");
    EXPECT_EQ(os_name_from_properties({}), "");

    struct Case {
        os_version_t version;
        const char* name;
    };
    // Fields are platform, major, minor, build, service pack and architecture. Platform 2 is NT, 1
    // the Windows 95 family, 0 Win32s. An empty service pack still leaves its blank at the end,
    // except in the Win32s text. For the 98SE row only the low word of the build is printed:
    // 0x04102222 gives 0x2222, which is 8738.
    const Case cases[] = {
        {{2, 10, 0, 19045, "", 9}, "Microsoft Windows 10 (x64) 10.0.19045 "},
        {{2, 6, 1, 7601, "Service Pack 1", 0}, "Microsoft Windows 7 6.1.7601 Service Pack 1"},
        {{2, 6, 3, 9600, "", 10}, "Microsoft Windows 8.1 (WOW64) 6.3.9600 "},
        {{2, 5, 1, 2600, "Service Pack 3", 0}, "Microsoft Windows XP 5.1.2600 Service Pack 3"},
        {{2, 6, 4, 1, "", 5}, "Microsoft Windows NT (ARM) 6.4.1 "},
        {{2, 11, 0, 1, "", 6}, "Microsoft Windows ??? (IA64) 11.0.1 "},
        {{2, 4, 0, 1381, "", 0}, "Microsoft Windows NT 4.0.1381 "},
        {{1, 4, 10, 0x04102222, "A", 0}, "Microsoft Windows98SE 4.10.8738 A"},
        {{1, 4, 10, 1998, "", 0}, "Microsoft Windows98 4.10.1998 "},
        {{1, 4, 0, 950, "", 0}, "Microsoft Windows95 4.0.950 "},
        {{1, 4, 90, 3000, "", 0}, "Microsoft WindowsMe 4.90.3000 "},
        {{0, 3, 11, 0, "", 0}, "Microsoft Windows 3.11 with Win32s"},
        {{3, 6, 1, 0, "", 0}, "Unknown OS Version 6.1.0 "},
    };
    for (const Case& c : cases) EXPECT_EQ(os_name_from_version(c.version), c.name);
}

// Because lower bits are included, one mask answers "this version or later". 6.4 and 7.0 lie
// between 6.3 and 10.0 and keep the set of 6.3.
TEST(EnvironmentReportFormat, VersionFlagsImplyTheLowerOnes) {
    EXPECT_EQ(windows_version_flags(5, 1), 0u);
    EXPECT_EQ(windows_version_flags(6, 0), 0x01u);
    EXPECT_EQ(windows_version_flags(6, 1), 0x03u);
    EXPECT_EQ(windows_version_flags(6, 3), 0x0Fu);
    EXPECT_EQ(windows_version_flags(6, 4), 0x0Fu);
    EXPECT_EQ(windows_version_flags(10, 0), 0x1Fu);
    EXPECT_EQ(windows_version_flags(7, 0), 0x0Fu);
}

TEST(EnvironmentReportFormat, DriveLinesContinueTheListText) {
    // Fields are letter, type, free bytes, total bytes, label, file system and flags; free comes
    // before total, the reverse of the printed order. Type 2 reads FDD for A: but Removable for E:
    // below.
    drive_entry_t floppy{'A', 2, 0, 0, "", "", 0};
    drive_entry_t disk{'C',
                       3,
                       1572864,
                       1073741824,
                       "root",
                       "ext4",
                       kDriveFlagFixed | kDriveFlagSystem | kDriveFlagTemporary};
    drive_entry_t remote{'Z', 4, 0, 0, "", "", kDriveFlagPagefile};
    EXPECT_EQ(drive_lines({floppy, disk, remote}),
              (std::vector<std::string>{
                  "Drive List:      A: FDD",
                  "                 C: HDD ext4 [root] 1.00GB(free: 1.50MB), system, temporary",
                  "                 Z: Remote Drive, pagefile",
              }));
    drive_entry_t ram{'R', 6, 0, 2048, "", "tmpfs", kDriveFlagFixed};
    drive_entry_t usb{'E', 2, 0, 0, "", "", 0};
    drive_entry_t optical{'Q', 5, 0, 0, "", "", 0};
    drive_entry_t odd{'X', 1, 0, 0, "", "", 0};
    EXPECT_EQ(drive_lines({ram, usb, optical, odd}),
              (std::vector<std::string>{"Drive List:      R: RAM Drive tmpfs [] 2KB(free: 0byte)",
                                        "                 E: Removable", "                 Q: ODD",
                                        "                 X: Unknown Drive"}));
    // The heading alone is one blank shorter, because the last blank comes with the first entry.
    EXPECT_EQ(drive_lines({}), (std::vector<std::string>{"Drive List:     "}));
}

TEST(EnvironmentReportFormat, ReportHasItsSectionsInOrder) {
    environment_facts_t facts;
    facts.has_cpuid = true;
    facts.cpu = Cpu("GenuineIntel", 0, B(4));
    facts.cpu.brand = "Test CPU";
    facts.frequency = 360000;
    facts.physical_cores = 4;
    facts.logical_threads = 8;
    facts.logical_processors = 8;
    facts.os_name = "Test OS";
    facts.user_language = "Japanese";
    facts.total_physical_memory = 1572864;
    EXPECT_EQ(
        environment_report_lines(facts),
        (std::vector<std::string>{
            "", "[Information]", "CPU Vendor:      GenuineIntel", "CPU Feature:     TimeStamp ",
            "CPU ID:          Type:00 Family:00 Model:00 Stepping:00", "CPU Detected:    Test CPU",
            "CPU Frequency:   3.60GHz", "CPU Number of    Physical cores:     4",
            "                 Logical threads:    8", "                 Logical processors: 8",
            "OS:              Test OS", "User Language:   Japanese", "Memory:          1.50MB",
            "Drive List:     "}));
    // This drops the eight CPU lines, frequency and counts included, although their values are
    // still set: 14 - 8 = 6.
    facts.has_cpuid = false;
    EXPECT_EQ(environment_report_lines(facts).size(), 6u);
}

}  // namespace
