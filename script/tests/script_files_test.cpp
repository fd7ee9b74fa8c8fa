// Scripts reach the host through the file layer: the path tables and whole
// loose files or pack entries.
#include <gtest/gtest.h>

#include "script/tests/script_fixture.h"
#include "tools/pack_builder.h"

namespace {

using script_testing::ScriptFixture;

using ScriptFilesTest = ScriptFixture;

// The program folder differs from run to run, so only the tail of the path is checked. `entered`
// shows that the label reaches the jump function as its argument.
TEST_F(ScriptFilesTest, AScriptLoadsFromTheProgramFolder) {
    AddFile("script\\real.scb", "function _real_jump_(l) entered = l end");
    const std::string path = PathOf(path_category::kScript, "real");
    EXPECT_NE(path.find("script\\real.scb"), std::string::npos) << path;
    ASSERT_TRUE(host_->ExecScript(path, "top"));
    EXPECT_EQ(Global("entered"), "top");
    EXPECT_STREQ(host_->GetCallFrameScript(0), "real");
}

// The pack holds the same folder layout as loose files, a "script" directory with the file inside,
// so the path from the path tables fits both.
TEST_F(ScriptFilesTest, AScriptLoadsFromAPack) {
    tools::PackItem file;
    file.name = "packed.scb";
    const std::string text = "packed = 'yes'";
    file.data.assign(text.begin(), text.end());
    tools::PackItem folder;
    folder.name = "script";
    folder.directory = true;
    folder.children.push_back(file);
    std::string error;
    ASSERT_TRUE(tools::WritePack({folder}, program_ / "a.pak", {}, &error)) << error;
    // The pack was written into the base folder, where this wildcard picks it up.
    ASSERT_TRUE(MountPacks((GetBaseFolder(0) + L"*.pak").c_str()));
    const std::vector<win::Event*> events = pack_events();
    // The script is loaded only after this wait on the pack events, which lasts at most a minute;
    // with no events there is nothing to wait for.
    if (!events.empty()) win::WaitForMultipleObjects(events, /*wait_all=*/true, 60000);
    ASSERT_TRUE(host_->LoadScript(PathOf(path_category::kScript, "packed")));
    EXPECT_EQ(Global("packed"), "yes");
}

// The file layer writes its own line before the host's, so each text is searched for within the
// whole log.
TEST_F(ScriptFilesTest, MissingScriptIsLoggedByBothLayers) {
    const std::string path = PathOf(path_category::kScript, "absent");
    EXPECT_FALSE(host_->LoadScript(path));
    EXPECT_NE(Log().find("File not found."), std::string::npos) << Log();
    EXPECT_NE(Log().find("error: LoadScript: script is not found. " + path + "\r\n"),
              std::string::npos)
        << Log();
}

}  // namespace
