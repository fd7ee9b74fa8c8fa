// The scenario state dump, line by line, on a real Lua host.
#include "scenario/player/scenario_dump.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/process.h"
#include "scenario/messages/backlog.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_slot_file.h"
#include "script/tests/script_fixture.h"
#include "ui/frame_menu.h"

namespace {

// Compares the text that DumpScenarioState logs with exact lines, after a test has filled the
// global save header, flags, process list, menu or backlog itself. The fixture's Dump empties the
// captured log first, so what the setup logged does not count. That state outlives a test, so
// TearDown puts it back before the next dump is taken. The processes here need just a name, and
// constructing one puts it on the process list.
class NamedProcess final : public CProcess {
public:
    explicit NamedProcess(const char* name) : CProcess(name) {}
};

class ScenarioDumpTest : public script_testing::ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        AddFile("script\\trial.scb", "function _trial_jump_(label) end\n");
    }
    // Processes made with a bare new belong to the process list, so they are released from its
    // newest end before the base fixture goes.
    void TearDown() override {
        while (!ProcessList().empty()) ReleaseProcess(ProcessList().back());
        GetBacklog().ClearBacklog();
        main_save_data() = {};
        replay_state() = {};
        scenario_frame_state() = {};
        reset_system_flags_for_testing();
        ScriptFixture::TearDown();
    }
    std::string Dump() {
        writes_.clear();
        DumpScenarioState();
        return Log();
    }
};

TEST_F(ScenarioDumpTest, WritesTheHeaderFlagsProcessesAndBacklogInOrder) {
    SaveHeader& header = main_save_data().header;
    header.marker = -1;
    header.caption = "Auto 1";
    // The bytes 01 and 02 and the trailing 0003 print as 1.2.3.
    header.program_version = 0x01020003;
    header.product_code = "solvenk_1";
    header.script = "trial";
    header.label = "top";
    _SetSystemFlag(1, true);
    scenario_frame_state().auto_mode = true;
    scenario_frame_state().skipping = true;
    new NamedProcess("Title");
    new NamedProcess("Script");
    // The call frame opened here gives ScriptStack its 1, and its script and label are printed
    // after the process named Script. ProcessStack stays at the two processes made above.
    ASSERT_TRUE(host_->ExecScript(PathOf(path_category::kScript, "trial"), "top"));
    GetBacklog().RecordMessage("one", "Me", "v01", nullptr);

    EXPECT_EQ(Dump(),
              "\r\n"
              "AutoSave   : Auto 1\r\n"
              "--------------------------------------------\r\n"
              "size       : 208\r\n"
              "version    : 5\r\n"
              "ProductVer : 1.2.3\r\n"
              "ProductName: solvenk_1\r\n"
              "filename   : trial\r\n"
              "label      : top\r\n"
              "Flags      : LoadEnable SaveEnable RestartEnable MsgAutoMode MsgSkipFlag "
              "DebugMsgFlag\r\n"
              "\r\n"
              "ProcessStack: 2\r\n"
              "ScriptStack: 1\r\n"
              "--------------------------------------------\r\n"
              "|- Title\r\n"
              "  |- Script \"trial\" [top]\r\n"
              "\r\n"
              "ScreenInfo\r\n"
              "--------------------------------------------\r\n"
              " name  : Me\r\n"
              " voice : v01\r\n"
              " msg   : one\r\n"
              "\r\n");
}

TEST_F(ScenarioDumpTest, AReplayAndAnOpenChoiceAreNamed) {
    replay_state().replaying = true;
    CMenu menu;
    CMenu::Item item;
    item.text = " First ";
    menu.AddItem(item);
    // The item is reused, so AddItem must keep its own copy of the text; the dump shows both,
    // spaces included.
    item.text = " Second ";
    menu.AddItem(item);
    CMenu::Activate(&menu);
    const std::string dump = Dump();
    EXPECT_NE(dump.find("Flags      : LoadEnable RestartEnable DebugMsgFlag Loading\r\n\r\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("ScreenInfo\r\n--------------------------------------------\r\n<none>\r\n"
                        "<select>\r\n First \r\n Second \r\n\r\n"),
              std::string::npos)
        << dump;
    // The menu lives on this test's stack and must not stay active after it.
    menu.Deactivate();
}

TEST_F(ScenarioDumpTest, WritesNothingWithTheLogSwitchOff) {
    // Turning the flag on again with nothing else changed shows that the silence came from the
    // switch.
    _SetSystemFlag(26, false);
    EXPECT_EQ(Dump(), "");
    _SetSystemFlag(26, true);
    EXPECT_NE(Dump(), "");
}

}  // namespace
