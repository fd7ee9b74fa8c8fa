// The system script functions, the registration frame (user type, constants,
// QuietNaN) and the binding convention's error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "core/version_info.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"
#include "platform/win/window_display.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/title/title_flags.h"
#include "script/api/script_api.h"
#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;
using Message = std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>;

// The messages sent to the main window (its procedure is a plain function).
std::vector<Message> g_sent;

// The subsystems the API reaches that are not built yet, as recording doubles.
class TestScenario final : public script_hooks::scenario_i {
public:
    void init_var(bool reset) override { reset_seen = reset; }
    // A script's nil arrives here as a null pointer, and building a std::string from null is
    // undefined. It is recorded as the text (null), which also keeps it apart from an empty
    // string.
    void backlog_add_entry(const char* a, const char* b, const char* c, const char* d) override {
        for (const char* text : {a, b, c, d}) entries.push_back(text != nullptr ? text : "(null)");
    }
    bool backlog_window_exists() override { return backlog_window; }
    // Appends a mark instead of expanding anything, so a test can tell that text came through
    // here: 'a/b' turns into 'a/b!', and the length of 'abc' becomes 4.
    std::string expand_message_tags(const char* text) override { return std::string(text) + "!"; }
    void show_frame_text_message(const std::string& text, bool flag, std::int32_t x) override {
        shown.push_back(text + (flag ? ",1," : ",0,") + std::to_string(x));
    }
    void disp_debug_msg(const char* text) override {
        debug.push_back(text != nullptr ? text : "(null)");
    }
    void request_snapshot_for_save(bool allowed) override { snapshots.push_back(allowed); }
    void register_lua_functions(lua_State*) override {}

    bool reset_seen = false;
    bool backlog_window = false;
    std::vector<std::string> entries, shown, debug;
    std::vector<bool> snapshots;
};

// Save and load answer differently, true and false, so a test sees that the script gets the answer
// of the right menu. The current slot is 5; where a load command falls back to it, 40200 + 5 =
// 40205 appears.
class TestSaveSlots final : public script_hooks::save_slots_i {
public:
    bool save_menu(int kind, bool flag) override {
        menus.push_back("save" + std::to_string(kind) + (flag ? "t" : "f"));
        return true;
    }
    bool load_menu(int) override { return false; }
    int current_slot() override { return 5; }
    void load_script_data(int command) override { loaded.push_back(command); }

    std::vector<std::string> menus;
    std::vector<int> loaded;
};

class TestMenus final : public script_hooks::menus_i {
public:
    void set_default_frame(const std::string& path) override { frame = path; }
    std::string frame;
};

// Finds the same process on each call, a member of the double, so tests set and read its label and
// flag directly. The case without a process is tested by not installing this double.
class TestScriptProcesses final : public script_hooks::script_processes_i {
public:
    void push_script_process() override {}
    void release_newest_process() override {}
    script_hooks::script_process_t* find_script_process() override { return &process; }
    script_hooks::script_process_t process;
};

class SystemApiTest : public ScriptFixture {
protected:
    void OpenHost() override {
        RegisterScriptApi();
        ScriptFixture::OpenHost();
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        g_sent.clear();
        // Answers each message with 0 and does nothing else, so a close request is only recorded
        // and the window stays usable for the rest of the test.
        window_ = win::CreateWindowHandle(
            [](win::Hwnd, win::Uint m, win::WParam w, win::LParam l) -> win::LResult {
                g_sent.emplace_back(m, w, l);
                return 0;
            });
        app::set_main_window(window_);
        settings_values() = {};
    }
    // The main window is unset before its handle is destroyed, so that nothing reaches a dead
    // handle through it, and the base class closes down before the API's open function is
    // withdrawn. The settings, flags and hooks reset here are global; a value left over would
    // change the results of later tests.
    void TearDown() override {
        app::set_main_window(nullptr);
        win::DestroyWindowHandle(window_);
        settings_values() = {};
        app::windowed_flag() = 1;
        app::reset_shell_queries_for_testing();
        win::ResetVersionResourcesForTesting();
        reset_version_info_for_testing();
        reset_system_flags_for_testing();
        reset_scenario_host_for_testing();
        current_message_window() = 0;
        ScriptFixture::TearDown();
        SetScriptApiOpen(nullptr);
    }

    // The messages posted to the main window since the last call.
    std::vector<Message> Posted() {
        std::vector<Message> posted;
        win::Msg msg;
        // A message is removed as it is read, so two calls do not return it twice. Sent messages
        // do not pass through here; they reach the window procedure directly and land in g_sent.
        while (win::PeekMessage(&msg, window_, 0, 0, win::kPmRemove))
            posted.emplace_back(msg.message, msg.wparam, msg.lparam);
        return posted;
    }

    win::Hwnd window_ = nullptr;
};

// The 46 system functions, in registration order.
const char* const kSystemFunctions[] = {
    "_GetVersion",
    "_GetLoginParam",
    "_IsEffectSkip",
    "_IsHSceneSkip",
    "_IsFullScreen",
    "_ResetSystemFlag",
    "_SetSystemFlag",
    "_GetSystemFlag",
    "_SetMemory",
    "_InitVar",
    "_QuitGame",
    "_FromStartScript",
    "_SaveMenu",
    "_LoadMenu",
    "_ImportMenu",
    "_ExportMenu",
    "_SetImportSource",
    "_ApplyImportData",
    "_ResetImportData",
    "_IsAvailableImport",
    "_IsAvailableExport",
    "_SaveGameFile",
    "_LoadGameFile",
    "_LoadGameData",
    "_OpenConfig",
    "_ChangeScreen",
    "_RecordLog",
    "_Message",
    "_SetEnterCursor",
    "_GetTextFontSizeBase",
    "_GetTextHeightBase",
    "_GetTextFontSize",
    "_GetTextHeight",
    "_SetTextDrawTime",
    "_SetTextDrawPoint",
    "_SetTextColumn",
    "_GetTextColumn",
    "_GetMsgLength",
    "_SetMenuPos",
    "_SetMenuColor",
    "_SetMenuDefaultFrame",
    "_SetCancelLabel",
    "_GetCancelLabel",
    "_IsCancelInput",
    "_DispDebugMsg",
    "GetTimer",
};

TEST_F(SystemApiTest, EveryFunctionIsRegistered) {
    EXPECT_EQ(std::size(kSystemFunctions), 46u);
    for (const char* name : kSystemFunctions)
        EXPECT_EQ(Eval("type(" + std::string(name) + ")"), "function") << name;
}

// The result is major * 256 plus a low byte of minor * 10 + third, each of the two parts capped at
// 255. 1.2.3 gives 256 + 23 = 279; 1.30.5 gives 256 + 255 = 511, since 305 does not fit; major 300
// gives 255 * 256 = 65280. Without a version resource the answer is 256, the same as for 1.0.0.
TEST_F(SystemApiTest, GetVersionPacksMajorMinorAndThird) {
    struct Case {
        std::optional<std::array<win::Dword, 3>> version;  // major, minor, third
        const char* result;
    };
    const Case cases[] = {
        {std::array<win::Dword, 3>{1, 2, 3}, "279"},
        {std::array<win::Dword, 3>{1, 30, 5}, "511"},
        {std::array<win::Dword, 3>{300, 0, 0}, "65280"},
        {std::nullopt, "256"},
    };
    for (const Case& c : cases) {
        reset_version_info_for_testing();
        std::optional<win::VersionResource> resource;
        if (c.version) {
            resource.emplace();
            win::FixedFileInfo fixed;
            fixed.product_version_ms = ((*c.version)[0] << 16) | (*c.version)[1];
            fixed.product_version_ls = (*c.version)[2] << 16;
            resource->fixed = fixed;
        }
        win::SetFileVersionResourceForTesting(exe_path(), resource);
        EXPECT_EQ(Eval("_GetVersion()"), c.result);
    }
}

// A command is the slot number added to 40400 for saving and 40200 for loading, with the second
// argument turned into the high word: 0 leaves it clear, 1 and 7 give 0x7F00, -1 gives 0x7F01. So
// _SaveGameFile(3, -1) posts 40403, which is 0x9DD3, under 0x7F01. Message 0x0111 is WM_COMMAND.
TEST_F(SystemApiTest, SaveAndLoadCommandsArePosted) {
    TestSaveSlots slots;
    script_hooks::set_save_slots(&slots);
    ASSERT_TRUE(Run(
        "_SaveGameFile(3, -1) _SaveGameFile(111, 1) _SaveGameFile(0, 0) _SaveGameFile(110, 7)"));
    ASSERT_TRUE(Run("_LoadGameFile(-1, 0) _LoadGameFile(-2, -1) _LoadGameFile(4, 1)"));
    // Save slot 110 is still accepted, while 111 posts a low word of 0 rather than nothing; so
    // does load slot -2. Load slot -1 stands for the current slot, here 5, giving 40205.
    const std::vector<Message> expected = {
        {0x0111, 0x7F019DD3, 0}, {0x0111, 0x7F000000, 0}, {0x0111, 40400, 0},
        {0x0111, 0x7F009E3E, 0}, {0x0111, 40205, 0},      {0x0111, 0x7F010000, 0},
        {0x0111, 0x7F009D0C, 0},
    };
    EXPECT_EQ(Posted(), expected);
    // _LoadGameData calls the save slots directly instead of posting. -3 takes the current slot 5
    // and 7 is used as it is, while 111 is dropped without a call.
    ASSERT_TRUE(Run("_LoadGameData(-3) _LoadGameData(7) _LoadGameData(111)"));
    EXPECT_EQ(slots.loaded, (std::vector<int>{40205, 40207}));
}

TEST_F(SystemApiTest, QuitGameSendsCloseOrQuitConfirmed) {
    ASSERT_TRUE(Run("_QuitGame(false) _QuitGame(true) _QuitGame(nil)"));
    // 0x0010 is WM_CLOSE. Only true sends 1034; nil counts as false. The messages are sent, not
    // posted, so they are recorded by the time Run returns.
    EXPECT_EQ(g_sent, (std::vector<Message>{{0x0010, 0, 0}, {1034, 0, 0}, {0x0010, 0, 0}}));
}

TEST_F(SystemApiTest, TextSettings) {
    auto& settings = script_hooks::text_settings();
    ASSERT_TRUE(Run("_SetTextDrawPoint(-20000, 5)"));
    // A coordinate below -10000 is replaced by the largest 32-bit integer, 2147483647, each axis
    // on its own; -10000 itself is still accepted.
    EXPECT_EQ(settings.draw_x, 2147483647);
    EXPECT_EQ(settings.draw_y, 5);
    ASSERT_TRUE(Run("_SetTextDrawPoint(-10000, -10001)"));
    EXPECT_EQ(settings.draw_x, -10000);
    EXPECT_EQ(settings.draw_y, 2147483647);
    ASSERT_TRUE(Run("_SetTextColumn(0)"));
    EXPECT_EQ(settings.column_count, 28);
    ASSERT_TRUE(Run("_SetTextColumn('12')"));
    EXPECT_EQ(settings.column_count, 12);
    EXPECT_EQ(Eval("_GetTextColumn()"), "12");
    TestScenario scenario;
    scenario.backlog_window = true;
    script_hooks::set_scenario(&scenario);
    // An open backlog window overrides the column setting: the answer is 28 although 12 was set.
    EXPECT_EQ(Eval("_GetTextColumn()"), "28");
    ASSERT_TRUE(Run("_SetTextDrawTime(0.25) _SetEnterCursor(false, true, nil) _FromStartScript()"));
    EXPECT_EQ(settings.draw_time, 0.25);
    EXPECT_EQ(settings.enter_cursor, (std::array<std::uint8_t, 3>{0, 1, 0}));
    EXPECT_EQ(settings.from_start_script, 1);
    script_hooks::reset_text_settings();
    EXPECT_EQ(settings.column_count, 28);
    EXPECT_EQ(settings.draw_time, -1.0);
}

TEST_F(SystemApiTest, TextSizes) {
    // The font size is the base size plus 2 and the height adds 9 more: 20 gives 22 and 31. Until
    // layer sizes are set, the plain functions answer like their Base variants.
    script_hooks::text_settings().base_font_size = 20;
    EXPECT_EQ(Eval("_GetTextFontSizeBase()"), "22");
    EXPECT_EQ(Eval("_GetTextHeightBase()"), "31");
    EXPECT_EQ(Eval("_GetTextFontSize()"), "22");
    EXPECT_EQ(Eval("_GetTextHeight()"), "31");
    // Layer sizes take over from the base size and are used without the extra 2: 30 gives a height
    // of 39. Flag 17 switches from the first entry to the second, 40.
    script_hooks::text_settings().layer_font_sizes = {30, 40};
    EXPECT_EQ(Eval("_GetTextHeight()"), "39");
    ASSERT_TRUE(Run("_SetSystemFlag(17, true)"));
    EXPECT_EQ(Eval("_GetTextFontSize()"), "40");
}

TEST_F(SystemApiTest, MenuDefaults) {
    ASSERT_TRUE(Run("_SetMenuColor(255, 1, 2, 3)"));
    EXPECT_EQ(script_hooks::menu_defaults().color, 0xFF010203u);
    ASSERT_TRUE(Run("_SetMenuColor(-1, 256, 257, 2147483648)"));
    // Each component keeps only its low byte: -1 becomes FF, 256 becomes 00, 257 becomes 01 and
    // 2147483648 becomes 00. The first argument fills the top byte.
    EXPECT_EQ(script_hooks::menu_defaults().color, 0xFF000100u);
    ASSERT_TRUE(Run("_SetMenuPos(0.1, 1e300)"));
    EXPECT_EQ(script_hooks::menu_defaults().x, 0.1f);
    EXPECT_TRUE(std::isinf(script_hooks::menu_defaults().y));
    TestMenus menus;
    script_hooks::set_menus(&menus);
    ASSERT_TRUE(Run("_SetMenuDefaultFrame('frame')"));
    EXPECT_EQ(menus.frame, PathOf(path_category::kPicture, "frame"));
    EXPECT_NE(menus.frame.find("bmp\\frame."), std::string::npos) << menus.frame;
}

TEST_F(SystemApiTest, SystemFlagsAndTheirReset) {
    // _SetSystemFlag returns the value from before the call, so the first answer is false and the
    // second true. 27 is not a flag: setting it has no effect and reading it gives false.
    EXPECT_EQ(Eval("_SetSystemFlag(5, true)"), "false");
    EXPECT_EQ(Eval("_SetSystemFlag(5, true)"), "true");
    EXPECT_EQ(Eval("_SetSystemFlag(27, true)"), "false");
    EXPECT_EQ(Eval("_GetSystemFlag(27)"), "false");
    // Flag 22 only reads the voice wait state; its reset clears it.
    scenario_frame_state().voice_wait_state = -1;
    ASSERT_TRUE(
        Run("_SetSystemFlag(2, false) _SetSystemFlag(9, true) _SetSystemFlag(22, false) "
            "_SetSystemFlag(3, true)"));
    // Still true after being set to false, because the answer comes from the wait state, where -1
    // counts as waiting.
    EXPECT_EQ(Eval("_GetSystemFlag(22)"), "true");
    // A reset does not simply mean false: flag 2 was switched off and comes back on, while 3 and 5
    // were on and go off. The numbers 27 and -1 are ignored without an error.
    ASSERT_TRUE(
        Run("_ResetSystemFlag(2) _ResetSystemFlag(9) _ResetSystemFlag(22) _ResetSystemFlag(3) "
            "_ResetSystemFlag(5) _ResetSystemFlag(27) _ResetSystemFlag(-1)"));
    EXPECT_EQ(Eval("_GetSystemFlag(2)"), "true");
    EXPECT_EQ(Eval("_GetSystemFlag(9)"), "true");
    EXPECT_EQ(scenario_frame_state().voice_wait_state, 0);
    EXPECT_EQ(Eval("_GetSystemFlag(3)"), "false");
    EXPECT_EQ(Eval("_GetSystemFlag(5)"), "false");
}

TEST_F(SystemApiTest, FlagTwentySixSwitchesTheLog) {
    ASSERT_TRUE(Run("_SetSystemFlag(26, false)"));
    EXPECT_EQ(log_enabled, 0);
    // Cleared first, so that a line written earlier cannot be taken for a report about the missing
    // function called next.
    writes_.clear();
    host_->CallGlobalFunction("missing", nullptr, 0, nullptr);
    EXPECT_TRUE(writes_.empty());
    ASSERT_TRUE(Run("_ResetSystemFlag(26)"));
    EXPECT_EQ(log_enabled, 1);
}

TEST_F(SystemApiTest, SettingsQueries) {
    // Two of the three queries invert their source: effects are skipped when AdvEffectEnable is 0,
    // and full screen means a windowed flag of 0. HSceneSkip is passed on as it is.
    settings_values().AdvEffectEnable = 1;
    settings_values().HSceneSkip = 0;
    app::windowed_flag() = 1;
    EXPECT_EQ(
        Eval("tostring(_IsEffectSkip()) .. tostring(_IsHSceneSkip()) .. tostring(_IsFullScreen())"),
        "falsefalsefalse");
    settings_values().AdvEffectEnable = 0;
    settings_values().HSceneSkip = 1;
    app::windowed_flag() = 0;
    EXPECT_EQ(
        Eval("tostring(_IsEffectSkip()) .. tostring(_IsHSceneSkip()) .. tostring(_IsFullScreen())"),
        "truetruetrue");
    settings_values().AdvEffectEnable = 1;
    script_hooks::text_settings().skip_active = true;
    EXPECT_EQ(Eval("_IsEffectSkip()"), "true");
    EXPECT_EQ(Eval("_GetLoginParam('id')"), "nil");
    app::set_login_params({{"ID", "player"}});
    // The parameter is stored as ID and asked for as id, so the lookup ignores case.
    EXPECT_EQ(Eval("_GetLoginParam('id')"), "player");
    EXPECT_EQ(Eval("GetTimer() >= 0 and GetTimer() <= GetTimer()"), "true");
}

TEST_F(SystemApiTest, ImportAndExportAreAbsent) {
    EXPECT_EQ(
        Eval(
            "tostring(_ImportMenu()) .. tostring(_ExportMenu()) .. tostring(_ApplyImportData()) .. "
            "tostring(_IsAvailableImport()) .. tostring(_IsAvailableExport())"),
        "falsefalsefalsefalsefalse");
    EXPECT_TRUE(Run("_SetImportSource('a', 'b', 1, 2) _ResetImportData()"));
}

TEST_F(SystemApiTest, CancelLabelOfTheScriptProcess) {
    // With no script process to hold a label, reading gives nil and false, and setting is accepted
    // without an error.
    EXPECT_EQ(Eval("_GetCancelLabel()"), "nil");
    EXPECT_EQ(Eval("_IsCancelInput()"), "false");
    EXPECT_TRUE(Run("_SetCancelLabel('x')"));
    TestScriptProcesses processes;
    script_hooks::set_script_processes(&processes);
    script_hooks::script_process_t& process = processes.process;
    ASSERT_TRUE(Run("_SetCancelLabel('cancel')"));
    EXPECT_EQ(Eval("_GetCancelLabel()"), "cancel");
    process.cancel_flag = 1;
    EXPECT_EQ(Eval("_IsCancelInput()"), "true");
    ASSERT_TRUE(Run("_SetCancelLabel('other')"));
    // Replacing a label leaves a raised cancel flag alone, whereas nil clears the flag together
    // with the label. An empty label is read back as nil.
    EXPECT_EQ(process.cancel_flag, 1);
    ASSERT_TRUE(Run("_SetCancelLabel(nil)"));
    EXPECT_EQ(process.cancel_label, "");
    EXPECT_EQ(process.cancel_flag, 0);
    EXPECT_EQ(Eval("_GetCancelLabel()"), "nil");
}

TEST_F(SystemApiTest, MessageBoxAndBacklog) {
    TestScenario scenario;
    script_hooks::set_scenario(&scenario);
    // Windowed, the client area is the base screen size; in full screen the
    // frameless window over its monitor.
    const app::screen_size_t saved = app::base_screen_size();
    // The last argument of _Message is a fraction of the width in use: windowed 0.5 * 1600 = 800,
    // in full screen 0.25 * 1920 = 480. The two widths differ so that a mix-up shows in the
    // result.
    app::base_screen_size() = {1600, 900};
    app::windowed_flag() = 1;
    ASSERT_TRUE(Run("_Message('a/b', true, 0.5)"));
    app::windowed_flag() = 0;
    ASSERT_TRUE(win::MoveWindow(window_, {0, 0, 1920, 1080}));
    ASSERT_TRUE(Run("_Message('full', false, 0.25)"));
    app::base_screen_size() = saved;
    // With commands disabled the message is dropped whole: no text is shown and no snapshot is
    // requested, which is why both lists below have two entries.
    script_hooks::text_settings().commands_disabled = true;
    ASSERT_TRUE(Run("_Message('c', false, 0)"));
    EXPECT_EQ(scenario.shown, (std::vector<std::string>{"a/b!,1,800", "full!,0,480"}));
    EXPECT_EQ(scenario.snapshots, (std::vector<bool>{false, false}));
    EXPECT_EQ(Eval("_GetMsgLength('abc')"), "4");

    ASSERT_TRUE(Run("_RecordLog('1', nil, 3, '4')"));
    EXPECT_EQ(scenario.entries, (std::vector<std::string>{"1", "(null)", "3", "4"}));
}

TEST_F(SystemApiTest, MemoryMenusAndDebugMessages) {
    TestSaveSlots slots;
    script_hooks::set_save_slots(&slots);
    TestScenario scenario;
    script_hooks::set_scenario(&scenario);
    AddFile("script\\scene.scb", "function _scene_jump_() end");
    ASSERT_TRUE(host_->ExecScript("script\\scene.scb", "top"));
    // The title's flag items: an empty name marks the current script.
    title_flags().items = {"part+scene", "other"};
    // An item's byte holds one bit per name: part+scene has two parts, so 'part' sets bit 0 and
    // the current script's name, scene, sets bit 1, making 1 | 2 = 3.
    title_flags().bytes = {0, 0};
    ASSERT_TRUE(Run("_SetMemory('part')"));
    EXPECT_EQ(title_flags().bytes[0], 1);
    ASSERT_TRUE(Run("_SetMemory(nil) _SetMemory('')"));
    EXPECT_EQ(title_flags().bytes[0], 3);
    // Two calls marked the current script, yet scene is listed once: a name already seen is not
    // added again. The names share one byte array, each ended by a zero.
    EXPECT_EQ(title_flags().seen_names,
              (std::vector<std::uint8_t>{'p', 'a', 'r', 't', 0, 's', 'c', 'e', 'n', 'e', 0}));
    reset_title_flags_for_testing();

    EXPECT_EQ(Eval("_SaveMenu(true)"), "true");
    EXPECT_EQ(Eval("_LoadMenu()"), "false");
    EXPECT_EQ(slots.menus, (std::vector<std::string>{"save1t"}));

    ASSERT_TRUE(Run("_DispDebugMsg(nil) _DispDebugMsg('m')"));
    EXPECT_EQ(scenario.debug, (std::vector<std::string>{"(null)", "m"}));
}

TEST_F(SystemApiTest, InitVarCallsInitialized) {
    ASSERT_TRUE(Run("count = 0 function initialized() count = count + 1 end"));
    // The script's initialized function runs even with no scenario installed; the reset flag is
    // checked separately below, once there is one to receive it.
    ASSERT_TRUE(Run("_InitVar(true)"));
    EXPECT_EQ(Eval("count"), "1");
    TestScenario scenario;
    script_hooks::set_scenario(&scenario);
    ASSERT_TRUE(Run("_InitVar(1 == 1)"));
    EXPECT_TRUE(scenario.reset_seen);
}

TEST_F(SystemApiTest, ArgumentErrorsUseTheBindingTexts) {
    struct Case {
        const char* call;
        const char* error;
    };
    // The text '[no object]' appears on both sides: as the found type when an argument is missing,
    // and as the expected one when there is one too many.
    const Case cases[] = {
        {"_SetTextColumn(nil)",
         "error in function '_SetTextColumn'.\n     argument #1 is 'nil'; 'number' expected.\n"},
        {"_GetVersion(1)",
         "error in function '_GetVersion'.\n     argument #1 is 'number'; '[no object]' "
         "expected.\n"},
        {"_DispDebugMsg()",
         "error in function '_DispDebugMsg'.\n     argument #1 is '[no object]'; 'string' "
         "expected.\n"},
        {"_SetTextColumn(icon)",
         "error in function '_SetTextColumn'.\n     argument #1 is 'USERICONINF'; 'number' "
         "expected.\n"},
        {"_SaveGameFile(1)",
         "error in function '_SaveGameFile'.\n     argument #2 is '[no object]'; 'number' "
         "expected.\n"},
        {"_Message('t', 1, 0)",
         "error in function '_Message'.\n     argument #2 is 'number'; 'boolean' expected.\n"},
        {"_SetMemory({})",
         "error in function '_SetMemory'.\n     argument #1 is 'table'; 'string' expected.\n"},
        {"_SetMenuDefaultFrame({})",
         "error in function '_SetMenuDefaultFrame'.\n     argument #1 is 'table'; 'string' "
         "expected.\n"},
        {"_SetCancelLabel({})",
         "error in function '_SetCancelLabel'.\n     argument #1 is 'table'; 'string' "
         "expected.\n"},
        {"GetTimer(1)",
         "error in function 'GetTimer'.\n     argument #1 is 'number'; '[no object]' "
         "expected.\n"},
    };
    push_usericoninf(L(), USERICONINF{1, 2, 3});
    lua_setglobal(L(), "icon");
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.call), std::string("[string \"") + c.call + "\"]:1: " + c.error)
            << c.call;
    }
    // Through the host, the error is reported with the call stack.
    writes_.clear();
    EXPECT_FALSE(Run("_SetTextColumn(nil)"));
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_NE(writes_[0].find("SCRIPT RUNTIME ERROR : [string \"chunk"), std::string::npos);
    EXPECT_NE(
        writes_[0].find(
            "error in function '_SetTextColumn'.\n     argument #1 is 'nil'; 'number' expected.\n"
            "\r\n-- Lua call stack\r\n"),
        std::string::npos)
        << writes_[0];
}

TEST_F(SystemApiTest, UserIconInfoFieldsAndErrors) {
    push_usericoninf(L(), USERICONINF{16, 8, 32});
    lua_setglobal(L(), "icon");
    EXPECT_EQ(Eval("icon.div_x .. ',' .. icon.div_y .. ',' .. icon.size"), "16,8,32");
    // The fields hold integers: 4.7 loses its fraction and becomes 4, while the negative size is
    // kept.
    ASSERT_TRUE(Run("icon.div_x = 4.7 icon.size = -1"));
    EXPECT_EQ(Eval("icon.div_x .. ',' .. icon.size"), "4,-1");
    // Raised from the class's assignment event, a native function, so without a script position.
    EXPECT_EQ(ErrorOf("icon.div_x = 'x'"),
              "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n");
    EXPECT_EQ(Eval("tolua.type(icon)"), "USERICONINF");
    // Collected by Lua (the leak check of the sanitizer build sees a missing delete).
    ASSERT_TRUE(Run("icon = nil collectgarbage('collect')"));
}

TEST_F(SystemApiTest, ConstantsAndQuietNaN) {
    // The five values run together: 1, 0, 1, 2 and 99. The tags below read the same way as -1, -10
    // and -20.
    EXPECT_EQ(Eval("EFFTEST_H .. EFFRSL_NONE .. EFFRSL_MENU .. EFFRSL_EVENT .. EFFRSL_DEBUG"),
              "101299");
    EXPECT_EQ(Eval("TAG_Map .. TAG_Player .. TAG_Camera"), "-1-10-20");
    // NaN is the one number value unequal to itself, so this holds only for a real NaN.
    EXPECT_EQ(Eval("QuietNaN ~= QuietNaN"), "true");
    ASSERT_TRUE(Run("new_global = 5"));
    EXPECT_EQ(Eval("new_global"), "5");
}

// Every registered function with arguments of every kind: each call returns
// or raises the binding's error, and nothing crashes.
TEST_F(SystemApiTest, WrongArgumentKindsNeverCrash) {
    const char* const argument_lists[] = {
        "",
        "nil",
        "1",
        "'s'",
        "{}",
        "true",
        "1e300",
        "0/0",
        "-1, -1",
        "'x', 'y'",
        "{}, {}",
        "nil, nil, nil",
        "1, 2, 3, 4",
        "'a', 'b', 1, 2",
        "'t', true, 0.5",
        "print, print",
        "1, 2, 3, 4, 5",
    };
    // 46 names times 17 lists make 782 calls on one script state and window. The test installs
    // none of the doubles above, and state left by one call carries over to the next.
    for (const char* name : kSystemFunctions) {
        for (const char* args : argument_lists) {
            const std::string call = std::string(name) + "(" + args + ")";
            const std::string error = ErrorOf(call);
            // An empty text means the call returned normally, which is allowed; for a raised error
            // the check is that it names the function called.
            if (!error.empty()) {
                EXPECT_NE(error.find("error in function '" + std::string(name) + "'."),
                          std::string::npos)
                    << call << ": " << error;
            }
        }
    }
}

}  // namespace
