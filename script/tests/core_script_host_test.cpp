// The scene core's script requests answered by the running script host.
#include "script/core_script_host.h"

#include <gtest/gtest.h>

#include "core/script_requests.h"
#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;

class CoreScriptHostTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        vessik::script::register_core_script_host();
    }
    // Undoes SetUp in reverse order, so the core has let go of its script host before the fixture
    // is torn down.
    void TearDown() override {
        vessik::script::unregister_core_script_host();
        ScriptFixture::TearDown();
    }
};

TEST_F(CoreScriptHostTest, FramesNamesAndCollectionComeFromTheHost) {
    // An ASSERT, because the next line dereferences the registered host.
    ASSERT_TRUE(vessik::core::script_host_seam().registered());
    vessik::core::script_host_i& host = *vessik::core::script_host();
    EXPECT_TRUE(host.call_frames().empty());

    AddFile("script\\battle.scb", "function _battle_jump_() end");
    const std::string path = PathOf(path_category::kScript, "battle");
    ASSERT_TRUE(host_->ExecScript(path, "top"));
    // The frame carries the bare script name, without directory or extension, and resolve_script
    // turns that name back into the full path.
    EXPECT_EQ(host.call_frames(), std::vector<std::string>{"battle"});
    EXPECT_EQ(host.resolve_script("battle"), path);
    // A queue made now takes its default file from those frames: the path of
    // the script, resolved once.
    EXPECT_EQ(vessik::core::script_requests_t().default_file(), path);

    // The table holds its values weakly and nothing else refers to the inner table, so the entry
    // turns nil once a full collection has run.
    ASSERT_TRUE(Run("garbage = {} setmetatable(garbage, {__mode = 'v'}) garbage[1] = {}"));
    host.collect_garbage();
    EXPECT_EQ(Eval("garbage[1]"), "nil");
}

TEST_F(CoreScriptHostTest, WithoutAStateNothingIsCollectedOrListed) {
    DestroyScriptHost();
    // The pointer would dangle after the destroy. The core's host stays registered and has to cope
    // without a state.
    host_ = nullptr;
    vessik::core::script_host()->collect_garbage();
    EXPECT_TRUE(vessik::core::script_host()->call_frames().empty());
}

}  // namespace
