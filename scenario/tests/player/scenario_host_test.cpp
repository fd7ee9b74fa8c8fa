// The script processes that follow the host's call frames, and the reset,
// restart and sub-calls of the scenario, on a real Lua host.
#include "scenario/player/scenario_host.h"

#include <gtest/gtest.h>

#include "core/process.h"
#include "core/script_requests.h"
#include "data/save/game_data_reset.h"
#include "graphics/device/file_data_cache.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "platform/gpu/image.h"
#include "scenario/layers/links.h"
#include "scenario/layers/touch_areas.h"
#include "scenario/player/read_flags.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/script_process.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "script/prepare_script.h"
#include "script/script_variables.h"
#include "script/tests/script_fixture.h"

namespace {

// Runs the scenario's script host on real Lua scripts and notes in one shared list when each step
// is reached. Spies takes the place of the battle functions, the game data reset and the scene
// effects, and it gives the scripts a function that writes to the same list, so steps in C++ and
// in Lua can be compared in order. The fixture opens no host: PrepareScript, InitVar or
// ResetScenario brings it up. A test therefore fetches the host pointer after such a call, and
// clears the list before the step it wants to see.
std::vector<std::string> g_order;

// The argument must be a string or a number, since lua_tostring gives null for other types and no
// std::string can be made from that. This is why the scripts pass new_game through tostring.
int Spy(lua_State* L) {
    g_order.emplace_back(lua_tostring(L, 1));
    return 0;
}

// The variables the reset cares for, as a text.
int Vars(lua_State* L) {
    const std::string text =
        "a=" + std::to_string(GetScriptVar("a")) + " kept=" + std::to_string(GetScriptVar("Kept"));
    // Lua takes its own copy of the text, so the local string may go out of scope.
    lua_pushstring(L, text.c_str());
    return 1;
}

// Every neighbour the reset reaches, noting when it is reached.
class Spies final : public script_hooks::battle_script_api_i,
                    public vessik::data::camp_reset_i,
                    public vessik::core::scene_effects_i {
public:
    // The functions belong to one Lua state, so a rebuilt host needs them registered anew before
    // its scripts can call them.
    void register_functions(lua_State* state) override {
        lua_register(state, "spy", Spy);
        lua_register(state, "vars", Vars);
    }
    // The first step of the game data reset.
    void drop_scene() override { g_order.emplace_back("reset game data"); }
    void clear_all_effects() override { g_order.emplace_back("clear effects"); }
    void draw_effect_pass(int, int) override {}
    void update_effect_camera() override {}
    void update_all_effects(double) override {}
    void clear_effect_camera_changed() override {}
};

// Notes both the call and the destruction, so a test can see that a process is told of the reset
// before it is released.
class SpyProcess final : public CProcess {
public:
    SpyProcess() : CProcess("Camp") {}
    ~SpyProcess() override { g_order.emplace_back("camp destroyed"); }
    void Reserved() override { g_order.emplace_back("camp told"); }
};

class ScenarioHostTest : public script_testing::ScriptFixture {
protected:
    // The host is the scenario's to create.
    void OpenHost() override {}
    void SetUp() override {
        ScriptFixture::SetUp();
        g_order.clear();
        reset_prepare_script_for_testing();
        register_scenario_services();
        // The spies and both script files must be in place before a test brings up the host,
        // because doing so already runs _global and calls into them.
        script_hooks::set_battle_script_api(&spies_);
        vessik::data::set_camp_reset(&spies_);
        vessik::core::set_scene_effects(&spies_);
        AddFile("script\\_global.scb",
                "function reload() spy('reload') end\n"
                "function init() spy('init') end\n"
                "function initialized(new_game) spy('initialized ' .. tostring(new_game)) end\n");
        // The loop function hands back the global queue and clears it, so a value put there by a
        // test takes effect for a single step.
        AddFile("script\\trial.scb",
                "function _trial_jump_(label) spy('trial ' .. label) end\n"
                "function _trial_loop_(label) local q = queue queue = nil return q end\n");
    }
    // The processes go first, since a SpyProcess still writes to the list as it is destroyed; the
    // list is emptied last for the same reason. Spies is a member, so the pointers to it are set
    // to null before the fixture itself goes.
    void TearDown() override {
        while (!ProcessList().empty()) ReleaseProcess(ProcessList().back());
        vessik::core::set_scene_effects(nullptr);
        vessik::data::set_camp_reset(nullptr);
        unregister_scenario_services();
        ScriptFixture::TearDown();
        reset_scenario_host_for_testing();
        reset_script_variables_for_testing();
        reset_read_flags_for_testing();
        ResetLinks();
        touch_records().clear();
        reset_file_data_cache_for_testing();
        g_order.clear();
    }
    void Prepare() {
        PrepareScript();
        host_ = GetScriptHost();
    }
    // Lists the names from the oldest process to the newest, so the last one is on top.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const CProcess* process : ProcessList()) names.emplace_back(process->Name());
        return names;
    }

    Spies spies_;
};

using Texts = std::vector<std::string>;

TEST_F(ScenarioHostTest, EachCallFrameHasItsScriptProcess) {
    Prepare();
    ASSERT_TRUE(host_->ExecScript(PathOf(path_category::kScript, "trial"), "top"));
    // With null for the script, the name is taken from the frame on top, so this enters trial
    // again at another label.
    ASSERT_TRUE(CallScenarioScript(nullptr, "inner"));
    EXPECT_EQ(Names(), (Texts{"Script", "Script"}));
    EXPECT_STREQ(GetTopFrameLabel(), "inner");
    EXPECT_STREQ(GetFrameScriptName(1), "trial");
    // Two frames are open, so index 1 still names a script while index 2 lies past the end and
    // gives null.
    EXPECT_EQ(GetFrameScriptName(2), nullptr);

    // A process pushed above the inner frame's stays when that frame returns.
    new SpyProcess();
    // The value makes the inner frame's loop function return, and the frame ends in the RunScript
    // below. The newest script process is released with it, although Camp lies above that one in
    // the list.
    ASSERT_TRUE(Run("queue = 'r'"));
    host_->RunScript();
    EXPECT_EQ(Names(), (Texts{"Script", "Camp"}));
    EXPECT_STREQ(GetTopFrameLabel(), "top");

    // With no script process left, the dropped frame releases nothing.
    ReleaseProcess(NewestScriptProcess());
    ASSERT_TRUE(Run("queue = 'r'"));
    host_->RunScript();
    EXPECT_EQ(Names(), (Texts{"Camp"}));
    EXPECT_NE(Log().find("ScriptProcess: no script process to release."), std::string::npos);
}

TEST_F(ScenarioHostTest, ResetRebuildsTheHostInItsOrder) {
    // No host exists yet, so this call also creates one. The init function appears in this list
    // but not in the one after the reset.
    InitVar(/*new_game=*/false, /*keep_game_data=*/false);
    host_ = GetScriptHost();
    EXPECT_EQ(g_order, (Texts{"reload", "init", "initialized false"}));
    ASSERT_TRUE(host_->ExecScript(PathOf(path_category::kScript, "trial"), "top"));
    new SpyProcess();
    SetScriptVar("a", 1);
    scenario_frame_state().skip_mode = true;
    // The reset carries this rest over into wheel_accumulator, checked below as 59, where the
    // other frame fields go back to false.
    scenario_frame_state().wheel_rest = 59;
    scenario_frame_state().restart_requested = true;
    replay_state().records.push_back({1, 2});
    replay_state().page_counter = 4;
    // Every field differs from its value after a reset except loaded, which must stay true while
    // the marks themselves are dropped.
    read_flags_state() = {.loaded = true, .last_page_new = true, .dirty = true, .last_page = 3};
    g_order.clear();

    ResetScenario();
    EXPECT_EQ(g_order, (Texts{"camp told", "camp destroyed", "clear effects", "reset game data",
                              "reload", "initialized true"}));
    EXPECT_TRUE(ProcessList().empty());
    EXPECT_TRUE(script_variables().empty());
    EXPECT_NE(GetScriptHost(), nullptr);
    // The host was built again, so the frame opened by ExecScript above is gone with the old one.
    EXPECT_EQ(GetScriptHost()->frames().size(), 0u);
    EXPECT_FALSE(scenario_frame_state().skip_mode);
    EXPECT_FALSE(scenario_frame_state().restart_requested);
    EXPECT_EQ(read_flags_state().last_page, -1) << "the read marks start afresh";
    EXPECT_FALSE(read_flags_state().last_page_new);
    EXPECT_FALSE(read_flags_state().dirty);
    EXPECT_TRUE(read_flags_state().loaded);
    EXPECT_EQ(scenario_frame_state().wheel_accumulator, 59);
    EXPECT_TRUE(replay_state().records.empty());
    EXPECT_EQ(replay_state().page_counter, 0u);
}

// A reset during a link wait (a load or a return to the title while the
// script waits for a decision) leaves no link, wait count, touch area, text
// position or cached picture of the old scene behind.
TEST_F(ScenarioHostTest, ResetDuringALinkWaitLeavesNothingOfTheScene) {
    // A reference to the global state, so the checks after the reset read the same object.
    link_state_t& links = link_state();
    links.links.push_back({"button", 3, {}});
    links.active = true;
    links.cancel_allowed = true;
    links.hovered = 0;
    links.cancel_link = "button";
    links.wait_count = 1;
    links.wheel_rest = 40;
    touch_records().push_back({"s_fa01", {{"poke", 0, 0, 10, 10}}, {}});
    // The reset puts the largest 32-bit int in both coordinates and not 0, so any ordinary
    // position serves to show the change.
    script_hooks::text_settings().draw_x = 100;
    script_hooks::text_settings().draw_y = 200;
    std::vector<std::uint8_t> png;
    // Sixteen pixels fill the 4 by 4 picture exactly; EncodeImage reads that many from the bare
    // pointer.
    const std::vector<std::uint32_t> pixels(16, 0xFF00FF00u);
    ASSERT_EQ(
        gpu::EncodeImage(gpu::ImageFileFormat::kPng, pixels.data(), 4, 4, /*alpha=*/true, &png),
        gpu::kOk);
    AddFile("a.png", std::string(png.begin(), png.end()));
    std::uint32_t size = 0;
    ASSERT_FALSE(ReadFileData("a.png", /*use_cache=*/true, &size).empty());
    // Confirms that the read left an entry, without which the count of 0 after the reset would
    // prove nothing.
    ASSERT_EQ(file_data_cache_entries(), 1u);

    ResetScenario();
    EXPECT_TRUE(links.links.empty());
    EXPECT_EQ(links.wait_count, 0) << "the frame would never step the script again";
    EXPECT_FALSE(links.active);
    EXPECT_FALSE(links.cancel_allowed);
    EXPECT_EQ(links.hovered, -1);
    EXPECT_TRUE(links.cancel_link.empty());
    EXPECT_EQ(links.wheel_rest, 0);
    EXPECT_TRUE(touch_records().empty());
    EXPECT_EQ(script_hooks::text_settings().draw_x, 2147483647);
    EXPECT_EQ(script_hooks::text_settings().draw_y, 2147483647);
    EXPECT_EQ(file_data_cache_entries(), 0u);
}

TEST_F(ScenarioHostTest, ResetLetsAProcessHeldElsewhereLeaveTheList) {
    CProcess held("Held");
    // One count stands for the list and one for this test. The reset gives up the list's share,
    // leaving 1, so the object on the stack is not deleted.
    held.reference_count = 2;
    ResetScenario();
    EXPECT_TRUE(ProcessList().empty());
    EXPECT_EQ(held.reference_count, 1);
}

TEST_F(ScenarioHostTest, RestartEntersTheStartScriptAtRestart) {
    Prepare();
    EXPECT_FALSE(CallScenarioScript(nullptr, "inner")) << "no frame to take the script from";
    g_order.clear();
    // Works with no frame open, unlike the call above, because the restart picks its script itself
    // and enters it at the label restart.
    EXPECT_TRUE(RestartScenario());
    EXPECT_EQ(g_order.back(), "trial restart");
    EXPECT_EQ(Names(), (Texts{"Script"}));
    EXPECT_FALSE(CallScenarioScript("missing", "top"));
}

TEST_F(ScenarioHostTest, VariableResetKeepsOrResetsTheGameData) {
    struct Case {
        bool new_game;
        bool keep;
        bool reset;
    };
    // The game data is reset for a new game that does not keep it, and in neither of the other
    // rows. The script variables are cleared in all three, and the script is told new_game as it
    // was passed.
    for (const Case c :
         {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        g_order.clear();
        SetScriptVar("a", 1);
        InitVar(c.new_game, c.keep);
        EXPECT_TRUE(script_variables().empty());
        const bool reset =
            std::find(g_order.begin(), g_order.end(), "reset game data") != g_order.end();
        EXPECT_EQ(reset, c.reset) << c.new_game << c.keep;
        EXPECT_EQ(g_order.back(), std::string("initialized ") + (c.new_game ? "true" : "false"));
    }
}

TEST_F(ScenarioHostTest, VariableResetRunsItsStepsInOrder) {
    // Each collection runs the finaliser of the proxy armed before it; the
    // automatic collector stays off so that only the reset collects.
    AddFile("script\\_global.scb",
            "collectgarbage('stop')\n"
            "function arm()\n"
            "  getmetatable(newproxy(true)).__gc = function() spy('gc') end\n"
            "end\n"
            "function reload() spy('reload ' .. vars()) arm() end\n"
            "function initialized(new_game)\n"
            "  spy('initialized ' .. tostring(new_game) .. ' ' .. vars()) arm()\n"
            "end\n");
    // Registers the name as one whose value comes from the memory file. After the reset Kept is
    // therefore 5, as stored below, and neither the 9 set here nor 0.
    _AddMemoryVerName("Kept");
    save_data_t memory;
    memory.header.marker = -1;
    memory.data = WriteScriptVariables({{"Kept", {5, 0}}});
    ASSERT_TRUE(WriteSaveFile(SaveFilePath(kMemoryFile).c_str(), memory, true));
    SetScriptVar("a", 1);
    SetScriptVar("Kept", 9);

    InitVar(/*new_game=*/true, /*keep_game_data=*/false);
    // The reload still sees a=1 and kept=9, so it runs before the variables are cleared. By the
    // time initialized runs, a is gone and the stored 5 has been read back. One collection follows
    // each of the two script calls.
    EXPECT_EQ(g_order, (Texts{"reload a=1 kept=9", "gc", "reset game data",
                              "initialized true a=0 kept=5", "gc"}));

    // A new game that keeps its data still tells the script it is new.
    host_ = GetScriptHost();
    // The last collection used up the proxy armed by initialized, and this time no reload arms
    // another, so without this line the first collection would leave no trace.
    ASSERT_TRUE(Run("arm()"));
    g_order.clear();
    InitVar(/*new_game=*/true, /*keep_game_data=*/true);
    EXPECT_EQ(g_order, (Texts{"gc", "initialized true a=0 kept=5", "gc"}));
}

TEST_F(ScenarioHostTest, GameCoreCallsEnterASubCall) {
    Prepare();
    ASSERT_TRUE(host_->ExecScript(PathOf(path_category::kScript, "trial"), "top"));
    vessik::core::scenario_scripts_i* scripts = vessik::core::scenario_scripts();
    ASSERT_NE(scripts, nullptr);
    // The game core's interface answers with 1 or 0: 1 once the sub-call has been entered, 0 when
    // the script cannot be found.
    EXPECT_EQ(scripts->call_scenario_script("", "camp"), 1);
    EXPECT_EQ(g_order.back(), "trial camp");
    EXPECT_EQ(scripts->call_scenario_script("missing", "camp"), 0);
}

}  // namespace
