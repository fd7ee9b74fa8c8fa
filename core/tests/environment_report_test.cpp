// The report probed on this machine and written to the log.
#include "core/environment_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"

namespace {

// Decodes the log as little-endian UTF-16: it skips the two bytes in front of the text, then joins
// pairs, low byte first, so 43 00 becomes L'C'. The unsigned char casts keep bytes from 0x80 up
// from being sign-extended. A missing file gives an empty text, and an odd last byte is dropped.
std::wstring ReadLog() {
    std::ifstream in(win::ToHostPath(std::wstring_view(log_file_path())), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return text;
}

class EnvironmentReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_log_for_testing();
        reset_environment_report_for_testing();
        // A directory that already exists is no error, so repeated runs work.
        std::filesystem::create_directories(
            win::ToHostPath(std::wstring_view(log_file_path())).parent_path());
    }
    // Log and report state outlive a single test, so they are cleared at both ends.
    void TearDown() override {
        reset_environment_report_for_testing();
        reset_log_for_testing();
    }
};

TEST_F(EnvironmentReportTest, WritesTheReportOnceAndKeepsTheRecord) {
    const system_information_t* record = environment_report();
    ASSERT_NE(record, nullptr);
    const std::wstring log = ReadLog();
    // Position 0 means that nothing was logged before the report, whose first line is empty.
    EXPECT_EQ(log.find(L"\r\n[Information]\r\nCPU Vendor:      "), 0u)
        << std::string(log.begin(), log.end());
    EXPECT_NE(log.find(L"\r\nCPU Detected:    "), std::wstring::npos);
    EXPECT_NE(log.find(L"\r\nOS:              "), std::wstring::npos);
    EXPECT_NE(log.find(L"\r\nMemory:          "), std::wstring::npos);
    EXPECT_NE(log.find(L"\r\nDrive List:      C: HDD "), std::wstring::npos);
    EXPECT_EQ(log.find(L"DirectX"), std::wstring::npos);

    EXPECT_EQ(record->size, 600u);
    EXPECT_GE(record->physical_cores, 1u);
    EXPECT_GE(record->logical_threads, record->physical_cores);
    EXPECT_GT(record->frequency, 0u);
    // Masked first, because the bits of lower versions may be set as well.
    EXPECT_EQ(record->windows_version & kWindows10OrLater, kWindows10OrLater);
    EXPECT_GT(record->memory.total_phys, 0u);
    EXPECT_EQ(record->memory.total_phys, total_physical_memory());
    // Drives are indexed by letter from A, so 2 is C: and 3 is D:.
    EXPECT_EQ(record->drives[2].present, 1);
    EXPECT_EQ(record->drives[2].flags, kDriveFlagFixed | kDriveFlagSystem | kDriveFlagTemporary);
    EXPECT_EQ(record->drives[3].present, 0);
    EXPECT_NE(record->os_name[0], '\0');

    EXPECT_EQ(environment_report(), record);
    EXPECT_EQ(ReadLog(), log);  // the second call writes nothing
}

}  // namespace
