// The sample content's text table, read from the built pack mounted as the
// program mounts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/basic_string_ops.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "tests/support/build_paths.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

using namespace vessik::data;

// Reads names and a message through the global text table from the packed sample content instead
// of a loose file. The pack has to lie in the program directory before MountAll, and the table is
// unloaded afterwards so that the first lookup goes to the mounted pack.
class SampleTextsTest : public vlib_test::VlibTest {
protected:
    void SetUp() override {
        VlibTest::SetUp();
        std::filesystem::copy_file(solvenk::testing::content_pak_path(), program_ / "content.pak");
        ASSERT_TRUE(MountAll());
        text_table().unload();
    }
    void TearDown() override {
        text_table().unload();
        VlibTest::TearDown();
    }
};

TEST_F(SampleTextsTest, PackedTextTableGivesNamesAndMessages) {
    EXPECT_EQ(to_wstring(text_table().get(0, 41)), L"閉じる");
    EXPECT_EQ(to_wstring(text_table().get_variant(1, 100, 1)), L"まるスライムたち");
    // One chain covers the whole path: reduced template, unit name, skill name, narrow result.
    const basic_string_t<char> message =
        text_table().plain(2).set_unit_by_kind(10).set_skill(0x10000001).to_text();
    EXPECT_EQ(to_wstring(message), L"[80ffff]ミサキ[]の[ff80ff]火の玉[]！こうかはばつぐんだ。");
    // The load happened in the lookups above, so any complaint about a missing file or a refused
    // entry would be in the log by now.
    const std::wstring log = Log();
    EXPECT_EQ(log.find(L"btText"), std::wstring::npos) << log;
    EXPECT_EQ(log.find(L"File not found."), std::wstring::npos) << log;
}

}  // namespace
