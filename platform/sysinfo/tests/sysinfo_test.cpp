// Host facts: os-release, meminfo, locale names and the /sys topology.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sysinfo/drives.h"
#include "platform/sysinfo/memory_status.h"
#include "platform/sysinfo/os_version.h"
#include "platform/sysinfo/processor_topology.h"
#include "platform/sysinfo/user_language.h"
#include "tests/support/temp_home.h"

namespace {

// Checks the host-fact readers mainly on fixed inputs, so the expected values can be worked out by
// hand. The os-release, kernel release, meminfo and locale tests hand literal texts straight to
// the parsers. The topology test builds a small processor tree under the temporary home and counts
// in that. The drive test asks the running host instead, so it checks how the sizes relate and not
// what they are.
TEST(OsVersion, CaptionPrefersPrettyNameAndUnquotes) {
    EXPECT_EQ(sysinfo::CaptionFromOsRelease(
                  "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                  "(bookworm)\"\nVERSION=\"12\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(sysinfo::CaptionFromOsRelease("NAME=Arch\nVERSION='rolling'\n"), "Arch rolling");
    EXPECT_EQ(sysinfo::CaptionFromOsRelease("# nothing\n"), "");
}

TEST(OsVersion, ReleaseNumbersStopAtTheFirstNonNumber) {
    int major, minor, build;
    sysinfo::ParseReleaseNumbers("6.1.0-18-amd64", &major, &minor, &build);
    EXPECT_EQ((std::array{major, minor, build}), (std::array{6, 1, 0}));
    // Two numbers come before the dash, so the build is 0; the 1 of "rc1" must not be taken for
    // it.
    sysinfo::ParseReleaseNumbers("5.15-rc1", &major, &minor, &build);
    EXPECT_EQ((std::array{major, minor, build}), (std::array{5, 15, 0}));
    // The variables still hold 5 and 15 from the call above, so an empty text has to overwrite
    // them with zeros.
    sysinfo::ParseReleaseNumbers("", &major, &minor, &build);
    EXPECT_EQ((std::array{major, minor, build}), (std::array{0, 0, 0}));
}

TEST(MemoryStatus, MeminfoFillsPhysicalAndPageFileFigures) {
    sysinfo::MemoryStatus status;
    ASSERT_TRUE(
        sysinfo::ParseMeminfo("MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    "
                              "4000000 kB\nSwapTotal: 1000 kB\n"
                              "SwapFree: 500 kB\n",
                              &status));
    EXPECT_EQ(status.total_phys, 16000000ull * 1024);
    // The available figure follows MemAvailable; MemFree is set to a far smaller 100 kB so that a
    // mix-up would show.
    EXPECT_EQ(status.avail_phys, 4000000ull * 1024);
    // 12000000 of 16000000 kB are in use, which is 75 percent.
    EXPECT_EQ(status.memory_load, 75u);
    // The page-file figures add swap to memory: 16000000 + 1000 kB in total and 4000000 + 500 kB
    // available.
    EXPECT_EQ(status.total_page_file, 16001000ull * 1024);
    EXPECT_EQ(status.avail_page_file, 4000500ull * 1024);
    EXPECT_FALSE(sysinfo::ParseMeminfo("garbage", &status));
}

TEST(UserLanguage, LocaleTextsGiveSystemNames) {
    EXPECT_EQ(sysinfo::LanguageNameOfLocale("ja_JP.UTF-8"), "Japanese");
    EXPECT_EQ(sysinfo::LanguageNameOfLocale("en_GB.UTF-8"), "English (United Kingdom)");
    // No row exists for en_NZ, so the bare "en" row answers.
    EXPECT_EQ(sysinfo::LanguageNameOfLocale("en_NZ"), "English (United States)");
    EXPECT_EQ(sysinfo::LanguageNameOfLocale("C.UTF-8"), "Language Neutral");
    EXPECT_EQ(sysinfo::LanguageNameOfLocale("xx_YY"), "xx");
}

TEST(ProcessorTopology, CountsDistinctCoresOfOnlineProcessors) {
    const std::filesystem::path root = solvenk::testing::TempHome() / "cpu";
    auto add = [&root](const char* cpu, const char* package, const char* core, const char* online) {
        std::filesystem::create_directories(root / cpu / "topology");
        std::ofstream(root / cpu / "topology" / "physical_package_id") << package << "\n";
        std::ofstream(root / cpu / "topology" / "core_id") << core << "\n";
        if (online != nullptr) std::ofstream(root / cpu / "online") << online << "\n";
    };
    // A processor without an "online" file counts as online.
    add("cpu0", "0", "0", nullptr);
    add("cpu1", "0", "1", "1");
    add("cpu2", "0", "0", "1");  // second thread of core 0
    add("cpu3", "1", "0", "1");  // another package
    add("cpu4", "1", "1", "0");  // offline
    // A folder whose name starts with "cpu" but which is no processor must not disturb the count.
    std::filesystem::create_directories(root / "cpufreq");
    // The pairs left are 0:0, 0:1 and 1:0; cpu2 repeats 0:0, and cpu4 would add 1:1 if it were
    // online.
    EXPECT_EQ(sysinfo::CountPhysicalCores(root.c_str()), 3);
    EXPECT_EQ(sysinfo::CountPhysicalCores("/no/such/folder"), 0);
}

TEST(Drives, OnlyTheRootFileSystemIsPresentAsC) {
    // Bit 0 stands for A, so C is bit 2.
    EXPECT_EQ(sysinfo::GetLogicalDrives(), 1u << 2);
    sysinfo::DriveDescription drive;
    ASSERT_TRUE(sysinfo::DescribeDrive('C', &drive));
    EXPECT_EQ(drive.type, sysinfo::kDriveFixed);
    EXPECT_GT(drive.total_bytes, 0u);
    EXPECT_LE(drive.free_bytes, drive.total_bytes);
    EXPECT_FALSE(sysinfo::DescribeDrive('D', &drive));
}

}  // namespace
