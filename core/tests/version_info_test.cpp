// The executable's version values, with and without a version resource.
#include "core/version_info.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override { reset_version_info_for_testing(); }
    // The executable's own resource is put back first and the derived values are reset after it,
    // so the next test starts from the real resource.
    void TearDown() override {
        win::ResetVersionResourcesForTesting();
        reset_version_info_for_testing();
    }
};

TEST_F(VersionInfoTest, BuildTimeRecordDescribesTheProgram) {
    EXPECT_EQ(exe_base_name(), L"core_tests");  // no extension: the whole name
    EXPECT_STREQ(app_company_name(), "TarnwickWorks");
    EXPECT_STREQ(app_description(), "solvenk");
    EXPECT_EQ(app_description(), app_description());
    // Must stop the test on null, because the next check reads through the pointer.
    ASSERT_NE(exe_file_version(), nullptr);
    EXPECT_EQ(exe_file_version()->signature, 0xFEEF04BDu);
    const about_version_info_t about = about_version_info();
    EXPECT_EQ(about.description, L"solvenk");
    EXPECT_EQ(about.copyright, L"Copyright (C) TarnwickWorks");
    EXPECT_EQ(about.major, 1);
}

TEST_F(VersionInfoTest, WithoutAResourceTheFallbacksApply) {
    // Stands for an executable that carries no version resource at all.
    win::SetFileVersionResourceForTesting(exe_path(), std::nullopt);
    EXPECT_EQ(exe_file_version(), nullptr);
    // Description and product name fall back to the executable's base name, while the company name
    // has a fixed text.
    EXPECT_STREQ(app_description(), "core_tests");
    EXPECT_STREQ(app_product_name(), "core_tests");
    EXPECT_STREQ(app_company_name(), "TarnwickWorks");
    EXPECT_EQ(version_string(L"ProductName"), L"");
    const about_version_info_t about = about_version_info();
    // The about record does not share those fallbacks: its texts stay empty and its numbers zero.
    EXPECT_EQ(about.description, L"");
    EXPECT_EQ((std::array{about.major, about.minor, about.build}), (std::array{0, 0, 0}));
}

TEST_F(VersionInfoTest, FirstTranslationWithTheEntryAnswers) {
    win::VersionResource resource;
    win::FixedFileInfo fixed;
    // Each value packs two 16-bit numbers, high word first: 0x00020005 is 2 and 5, 0x00070009 is 7
    // and 9. The about record reports 2, 5 and 7 and leaves out the 9.
    fixed.product_version_ms = 0x00020005;
    fixed.product_version_ls = 0x00070009;
    resource.fixed = fixed;
    resource.translations = {{0x0409, 1252}, {0x0411, 1200}};
    // The tables differ on purpose: ProductName only in the second, FileDescription in both,
    // LegalCopyright only in the first, and an empty CompanyName.
    resource.string_tables = {
        {0x0409, 1252, {{L"FileDescription", L"English"}, {L"LegalCopyright", L"(C) one"}}},
        {0x0411,
         1200,
         {{L"ProductName", L"製品"}, {L"FileDescription", L"日本語"}, {L"CompanyName", L""}}}};
    win::SetFileVersionResourceForTesting(exe_path(), resource);

    // The first translation lacks this entry, so the search goes on to the second.
    EXPECT_EQ(version_string(L"ProductName"), L"製品");
    EXPECT_EQ(version_string(L"FileDescription"), L"English");
    EXPECT_STREQ(app_product_name(), "製品");           // code page 932 bytes
    EXPECT_STREQ(app_company_name(), "TarnwickWorks");  // empty entry
    const about_version_info_t about = about_version_info();
    EXPECT_EQ(about.description, L"日本語");  // a later translation replaces an earlier one
    EXPECT_EQ(about.copyright, L"(C) one");
    EXPECT_EQ((std::array{about.major, about.minor, about.build}), (std::array{2, 5, 7}));
}

TEST_F(VersionInfoTest, FileVersionInfoOfOtherFiles) {
    std::vector<win::Byte> buffer;
    std::optional<win::FixedFileInfo> record;
    EXPECT_FALSE(read_file_version_info(L"\\nowhere\\x.exe", &buffer, &record));
    EXPECT_FALSE(record.has_value());

    win::VersionResource texts_only;
    // No fixed record is set, only a translation. Reading still succeeds with a filled buffer, so
    // callers must test the record separately from the return value.
    texts_only.translations = {{0x0411, 1200}};
    win::SetFileVersionResourceForTesting(L"\\game\\tool.exe", texts_only);
    EXPECT_TRUE(read_file_version_info(L"\\game\\tool.exe", &buffer, &record));
    EXPECT_FALSE(record.has_value());
    EXPECT_FALSE(buffer.empty());
}

// Only the last extension goes, so "a.b.c" keeps "a.b"; a name without a dot and an empty path
// pass through.
TEST(FileBaseName, StripsFolderAndLastExtension) {
    EXPECT_EQ(file_base_name(L"\\games\\solvenk.exe"), L"solvenk");
    EXPECT_EQ(file_base_name(L"\\games\\solvenk"), L"solvenk");
    EXPECT_EQ(file_base_name(L"a.b.c"), L"a.b");
    EXPECT_EQ(file_base_name(L""), L"");
}

}  // namespace
