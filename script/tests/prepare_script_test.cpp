// Preparing the host and the script processes that follow its frames.
#include "script/prepare_script.h"

#include <gtest/gtest.h>

#include "core/process.h"
#include "script/script_variables.h"
#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;

// A scenario player that marks its own functions, and a battle that counts
// its registrations.
class TestScenario final : public script_hooks::scenario_i {
public:
    void init_var(bool) override {}
    void backlog_add_entry(const char*, const char*, const char*, const char*) override {}
    bool backlog_window_exists() override { return false; }
    std::string expand_message_tags(const char* text) override { return text; }
    void show_frame_text_message(const std::string&, bool, std::int32_t) override {}
    void disp_debug_msg(const char*) override {}
    void request_snapshot_for_save(bool) override {}
    void register_lua_functions(lua_State* state) override {
        lua_pushboolean(state, 1);
        lua_setglobal(state, "scenario_functions");
    }
};

class TestBattle final : public script_hooks::battle_script_api_i {
public:
    void register_functions(lua_State*) override { ++registrations; }
    int registrations = 0;
};

// Script processes as real entries of the process list.
class TestScriptProcesses final : public script_hooks::script_processes_i {
public:
    void push_script_process() override { new CProcess("Script"); }
    void release_newest_process() override {
        if (!ProcessList().empty()) ReleaseProcess(ProcessList().back());
    }
    script_hooks::script_process_t* find_script_process() override { return nullptr; }
};

class PrepareScriptTest : public ScriptFixture {
protected:
    // The host is PrepareScript's to create.
    void OpenHost() override {}
    void Prepare() {
        EXPECT_TRUE(PrepareScript());
        host_ = GetScriptHost();
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        reset_prepare_script_for_testing();
    }
    void TearDown() override {
        while (!ProcessList().empty()) ReleaseProcess(ProcessList().back());
        ScriptFixture::TearDown();
        reset_script_variables_for_testing();
    }
};

TEST_F(PrepareScriptTest, LoadsGlobalScriptAndCallsInitOnlyOnce) {
    AddFile("script\\_global.scb",
            "reloads = (reloads or 0) + 1\n"
            "function reload() reloaded = true end\n"
            "function init() inits = (inits or 0) + 1 end\n");
    TestScenario scenario;
    TestBattle battle;
    script_hooks::set_scenario(&scenario);
    script_hooks::set_battle_script_api(&battle);

    Prepare();
    ASSERT_NE(host_, nullptr);
    EXPECT_EQ(Eval("reloaded"), "true");
    EXPECT_EQ(Eval("inits"), "1");
    EXPECT_EQ(Eval("scenario_functions"), "true");
    EXPECT_EQ(battle.registrations, 1);
    EXPECT_EQ(memory_var_names(),
              (std::vector<std::string>{"SystemFlag", "CompleteFlag", "MazeClear", "MazeID"}));

    // While the host exists the state is kept as it is.
    ASSERT_TRUE(Run("reloaded = false"));
    Prepare();
    EXPECT_EQ(Eval("reloaded"), "false");
    EXPECT_EQ(battle.registrations, 1);

    // A new host runs "reload" again but not "init"; destroying the host
    // empties the script variables.
    SetScriptVar("kept", 1);
    DestroyScriptHost();
    EXPECT_TRUE(script_variables().empty());
    Prepare();
    EXPECT_EQ(Eval("reloaded"), "true");
    EXPECT_EQ(Eval("inits"), "nil");
    EXPECT_EQ(battle.registrations, 2);
    EXPECT_EQ(memory_var_names().size(), 4u);
    EXPECT_TRUE(writes_.empty());
}

TEST_F(PrepareScriptTest, FramesCreateAndReleaseScriptProcesses) {
    TestScriptProcesses processes;
    script_hooks::set_script_processes(&processes);
    AddFile("script\\s.scb", "function _s_jump_() end function _s_loop_() return queue end");
    Prepare();

    ASSERT_TRUE(host_->ExecScript("script\\s.scb", "top"));
    ASSERT_TRUE(host_->EnterScript("script\\s.scb", "two", ": CallScript:"));
    EXPECT_EQ(ProcessList().size(), 2u);
    ASSERT_TRUE(Run("queue = 'r'"));
    // The return leaves one process, the script process, so the frame below is re-entered.
    ASSERT_TRUE(Run("function _s_loop_() local q = queue queue = nil return q end"));
    EXPECT_TRUE(host_->RunScript());
    EXPECT_EQ(host_->frames().size(), 1u);
    EXPECT_EQ(ProcessList().size(), 1u);
    EXPECT_EQ(ScriptNotify(host_, EXEC_DONE, 1, 0), 1);
}

}  // namespace
