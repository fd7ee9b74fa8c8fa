// Preparing the host and the script processes that follow its frames.
#include "script/prepare_script.h"

#include <gtest/gtest.h>

#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;

class PrepareScriptTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        reset_prepare_script_for_testing();
    }
};

int g_battle_registrations = 0;

TEST_F(PrepareScriptTest, LoadsGlobalScriptAndCallsInitOnlyOnce) {
    AddFile("script\\_global.scb",
            "reloads = (reloads or 0) + 1\n"
            "function reload() reloaded = true end\n"
            "function init() inits = (inits or 0) + 1 end\n");
    script_hooks::scenario().register_lua_functions = [](lua_State* state) {
        lua_pushboolean(state, 1);
        lua_setglobal(state, "scenario_functions");
    };
    g_battle_registrations = 0;
    script_hooks::scenario().register_battle_script_api = [](lua_State*) {
        ++g_battle_registrations;
    };

    PrepareScript();
    EXPECT_EQ(GetScriptHost(), host_);
    EXPECT_EQ(Eval("reloaded"), "true");
    EXPECT_EQ(Eval("inits"), "1");
    EXPECT_EQ(Eval("scenario_functions"), "true");
    EXPECT_EQ(g_battle_registrations, 1);

    PrepareScript();
    EXPECT_EQ(Eval("reloaded"), "true");
    EXPECT_EQ(Eval("inits"), "nil");
    EXPECT_EQ(g_battle_registrations, 2);
    EXPECT_TRUE(writes_.empty());
}

TEST_F(PrepareScriptTest, FramesCreateAndReleaseScriptProcesses) {
    int processes = 0;
    script_hooks::processes().push_script_process = [&processes] { ++processes; };
    script_hooks::processes().release_newest_process = [&processes] { --processes; };
    script_hooks::processes().newest_is_script = [&processes] { return processes > 0; };
    AddFile("script\\s.scb", "function _s_jump_() end function _s_loop_() return queue end");
    PrepareScript();

    ASSERT_TRUE(host_->ExecScript("script\\s.scb", "top"));
    ASSERT_TRUE(host_->EnterScript("script\\s.scb", "two", ": CallScript:"));
    EXPECT_EQ(processes, 2);
    ASSERT_TRUE(Run("queue = 'r'"));
    // The return leaves one process, the script process, so the frame below is re-entered.
    ASSERT_TRUE(Run("function _s_loop_() local q = queue queue = nil return q end"));
    EXPECT_TRUE(host_->RunScript());
    EXPECT_EQ(host_->frames().size(), 1u);
    EXPECT_EQ(processes, 1);
    EXPECT_EQ(ScriptNotify(host_, EXEC_DONE, 1, 0), 1);
}

}  // namespace
