// Scripts reach the host through the file layer: the path tables and whole
// loose files or pack entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win/folders.h"
#include "script/tests/script_fixture.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace {

using script_testing::ScriptFixture;

class ScriptFilesTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        folder_ = solvenk::testing::TempHome() / "program";
        std::filesystem::create_directories(folder_ / "script");
        win::OverrideProgramFolder(folder_);
        reset_path_tables_for_testing();
        CPathTable::Init(L"TarnwickWorks\\solvenk_1_trial");
        // Back to the file layer.
        script_hooks::files() = {};
        script_hooks::reset_script_hooks_for_testing();
    }
    void TearDown() override {
        reset_path_tables_for_testing();
        ScriptFixture::TearDown();
    }
    std::filesystem::path folder_;
};

TEST_F(ScriptFilesTest, ScriptOfCategorySixLoadsFromTheProgramFolder) {
    std::ofstream(folder_ / "script" / "real.scb") << "function _real_jump_(l) entered = l end";
    const std::string path = script_hooks::files().path(script_hooks::kCategoryScript, "real");
    EXPECT_NE(path.find("script\\real.scb"), std::string::npos) << path;
    ASSERT_TRUE(host_->ExecScript(path, "top"));
    EXPECT_EQ(Global("entered"), "top");
    EXPECT_STREQ(host_->GetCallFrameScript(0), "real");
}

TEST_F(ScriptFilesTest, MissingScriptIsLoggedByBothLayers) {
    const std::string path = script_hooks::files().path(script_hooks::kCategoryScript, "absent");
    EXPECT_FALSE(host_->LoadScript(path));
    EXPECT_NE(Log().find("File not found."), std::string::npos) << Log();
    EXPECT_NE(Log().find("error: LoadScript: script is not found. " + path + "\r\n"),
              std::string::npos)
        << Log();
}

}  // namespace
