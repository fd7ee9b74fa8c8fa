// Version blocks: building and querying them, and per-path resources.
#include "platform/sysinfo/version_resource.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/folders.h"

namespace {

// Builds version blocks from a two-language resource and queries them, whole and cut short, then
// checks which resource a path gets. This helper turns a found UTF-16LE value back into wide text;
// it leaves out the closing zero that the length counts, and gives an empty text for length 0.
// Overrides set for a path are shared by the whole process, so a test that sets them has to reset
// them before it ends.
std::wstring TextAt(const win::Byte* value, win::Uint length) {
    std::wstring text;
    for (win::Uint i = 0; i + 1 < length; ++i)
        text.push_back(static_cast<wchar_t>(value[2 * i] | value[2 * i + 1] << 8));
    return text;
}

win::VersionResource TwoTables() {
    win::VersionResource r;
    win::FixedFileInfo fixed;
    // The high word is the major number and the low word the minor one, so this is 2.3.
    fixed.product_version_ms = 0x00020003;
    r.fixed = fixed;
    r.translations = {{0x0409, 1252}, {0x0411, 1200}};
    r.string_tables = {
        {0x0409, 1252, {{L"FileDescription", L"first"}}},
        {0x0411, 1200, {{L"ProductName", L"日本語の名前"}, {L"FileDescription", L"second"}}}};
    return r;
}

TEST(VersionResource, QueriesFixedRecordTranslationsAndTexts) {
    const std::vector<win::Byte> block = win::BuildVersionBlock(TwoTables());
    const win::Byte* value = nullptr;
    win::Uint length = 0;
    ASSERT_TRUE(win::VerQueryValue(block.data(), block.size(), L"\\", &value, &length));
    ASSERT_EQ(length, win::kFixedFileInfoSize);
    EXPECT_EQ(win::ReadFixedFileInfo(value).signature, 0xFEEF04BDu);
    EXPECT_EQ(win::ReadFixedFileInfo(value).product_version_ms, 0x00020003u);

    // Two translations of two 16-bit words each make 8 bytes; bytes 6 and 7 hold the second code
    // page.
    ASSERT_TRUE(win::VerQueryValue(block.data(), block.size(), L"\\VarFileInfo\\Translation",
                                   &value, &length));
    ASSERT_EQ(length, 8u);
    EXPECT_EQ(value[0] | value[1] << 8, 0x0409);
    EXPECT_EQ(value[6] | value[7] << 8, 1200);

    // The table key is the language and code page in hexadecimal: 0x0411, then 1200 as 04b0.
    ASSERT_TRUE(win::VerQueryValue(block.data(), block.size(),
                                   L"\\StringFileInfo\\041104b0\\ProductName", &value, &length));
    EXPECT_EQ(TextAt(value, length), L"日本語の名前");
    // Table 040904e4 exists (1252 is 0x04e4) but holds only a FileDescription, so the lookup fails
    // at the last step and not at the table.
    EXPECT_FALSE(win::VerQueryValue(block.data(), block.size(),
                                    L"\\StringFileInfo\\040904e4\\ProductName", &value, &length));
}

TEST(VersionResource, TruncatedBlocksFailWithoutReadingPastThem) {
    const std::vector<win::Byte> block = win::BuildVersionBlock(TwoTables());
    const win::Byte* value = nullptr;
    win::Uint length = 0;
    // Steps of 7 also cut at odd and unaligned offsets. Each cut is copied to a vector of its own
    // size so that a memory checker can notice an overread; the answers themselves are not
    // checked.
    for (size_t size = 0; size < block.size(); size += 7) {
        std::vector<win::Byte> cut(block.begin(),
                                   block.begin() + static_cast<std::ptrdiff_t>(size));
        win::VerQueryValue(cut.data(), static_cast<win::Dword>(cut.size()),
                           L"\\StringFileInfo\\041104b0\\FileDescription", &value, &length);
    }
    // Five bytes cannot hold the three 16-bit words of a node header.
    EXPECT_FALSE(win::VerQueryValue(block.data(), 5, L"\\", &value, &length));
}

TEST(VersionResource, ExecutableHasTheBuildTimeRecord) {
    const std::wstring exe = win::GetModuleFileName();
    const win::Dword size = win::GetFileVersionInfoSize(exe);
    ASSERT_GT(size, 0u);
    std::vector<win::Byte> block(size);
    ASSERT_TRUE(win::GetFileVersionInfo(exe, size, block.data()));
    const win::Byte* value = nullptr;
    win::Uint length = 0;
    ASSERT_TRUE(win::VerQueryValue(block.data(), size, L"\\StringFileInfo\\041104b0\\CompanyName",
                                   &value, &length));
    EXPECT_EQ(TextAt(value, length), L"TarnwickWorks");
    EXPECT_EQ(win::GetFileVersionInfoSize(L"\\no\\such\\file.exe"), 0u);
}

TEST(VersionResource, TestsCanGiveOrTakeAResource) {
    win::SetFileVersionResourceForTesting(L"\\game\\other.exe", TwoTables());
    EXPECT_GT(win::GetFileVersionInfoSize(L"\\game\\other.exe"), 0u);
    // An override of nullopt hides even the executable's own generated record.
    win::SetFileVersionResourceForTesting(win::GetModuleFileName(), std::nullopt);
    EXPECT_EQ(win::GetFileVersionInfoSize(win::GetModuleFileName()), 0u);
    // Clearing the overrides brings the generated record back, which the test of the executable's
    // record depends on.
    win::ResetVersionResourcesForTesting();
    EXPECT_GT(win::GetFileVersionInfoSize(win::GetModuleFileName()), 0u);
}

}  // namespace
