// Choices: entries with their marks and shortcuts, showing, deciding,
// cancelling and replaying them.
#include "scenario/layers/choice_functions.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "app/tests/shell_fakes.h"
#include "core/tests/scene_fakes.h"
#include "graphics/text/font_preset.h"
#include "platform/win/window_keys.h"
#include "scenario/layers/select_menu.h"
#include "scenario/messages/backlog.h"
#include "scenario/messages/message_layout.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/tests/log_capture.h"
#include "scenario/tests/scenario_menu_fixture.h"
#include "script/script_variables.h"

namespace {

// Drives choices from their entries to the answer. _param adds entries to one prepared menu,
// _select shows that menu or builds one from its texts, and a key, a cancel or a replay record
// answers it. The answer is read back from the script variables Result (the entry's position) and
// Code (the entry's value), from the replay records, the sounds and the backlog. These are shared
// by the whole process, so TearDown resets the menus and variables before the base fixture ends.
class ChoiceTest : public ScenarioMenuTest {
protected:
    void TearDown() override {
        ResetChoiceMenus();
        script_variables().clear();
        ReleaseMessageTextLayers();
        for (int window : {0, 1}) message_text_layer(window).top = 0;
        ScenarioMenuTest::TearDown();
    }
    // One menu frame with `key` held (0 none).
    void Step(int key) {
        // The key is written after the poll, so it is the state that UpdateAll sees in this frame.
        input_.poll();
        input_.keys = {};
        if (key != 0) input_.keys[key] = 0x80;
        CMenu::UpdateAll(1.0 / 60);
    }
    static CMenu* Shown() { return CMenu::Active(); }

    // played_ must stand before sound_, which holds its address: it is then built first and
    // destroyed last.
    std::vector<std::string> played_;
    app_testing::RecordingSound sound_{&played_};
};

TEST_F(ChoiceTest, ShortcutEntriesShowTheirKeyAndAPressDecidesTheirEntry) {
    // The letter after & becomes the shortcut and is shown in brackets behind the text; the marks
    // themselves are not shown.
    _param("!&yYes", 1, "");
    _param("&nNo", 2, "");
    _select(/*choice_id=*/5, /*cancel_allowed=*/false, /*cursor=*/0, {});
    CMenu* menu = Shown();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(*menu), (std::vector<std::string>{" Yes(y) ", " No(n) "}));
    EXPECT_EQ(menu->selection, 0);
    EXPECT_TRUE(choice_state().active);
    // An idle frame comes first, so that N changes from up to down between two frames.
    Step(0);
    Step('N');
    EXPECT_TRUE(CMenu::List().empty()) << "the decided menu removes itself";
    EXPECT_FALSE(choice_state().active);
    // Result is the position of the entry, counted from 0, while Code is the value that _param was
    // given: No is entry 1 with value 2.
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(GetScriptVar("Code"), 2);
    EXPECT_EQ(replay_state().records, (std::vector<replay_record_t>{{1, 2}}));
    EXPECT_EQ(played_, std::vector<std::string>{"se001"});
    ASSERT_FALSE(GetBacklog().history().empty());
    EXPECT_EQ(GetBacklog().history().back().name, "選択");
}

TEST_F(ChoiceTest, MarksGiveStateColourAndKeys) {
    struct Case {
        const char* text;
        std::uint32_t state;
        std::uint32_t colour;
        const char* shown;
        std::vector<std::uint8_t> keys;
    };
    // The marks * and @ change both state and colour, while + changes just the state. After &, a
    // minus keeps the key out of the shown text, and a plus before a digit adds the numeric pad
    // key: '1' is 0x31, and 0x31 + 0x30 = 0x61. A letter is stored as its upper-case key code.
    const Case cases[] = {
        {"*Skip", 0x08, 0xFF0090FF, " Skip ", {}},
        {"@Mark", 0x10, 0xFF0090FF, " Mark ", {}},
        {"+Plus", 0x04, 0xFFFFFFFF, " Plus ", {}},
        {"&-xHidden", 0, 0xFFFFFFFF, " Hidden ", {'X'}},
        {"&+1One", 0, 0xFFFFFFFF, " One(1) ", {'1', '1' + 0x30}},
        {"\x82\xA0", 0, 0xFFFFFFFF, " \x82\xA0 ", {}},
    };
    for (const Case& c : cases) {
        _param(c.text, 7, "help");
        CSelectMenu* menu = choice_state().prepared;
        ASSERT_NE(menu, nullptr) << c.text;
        const CMenu::Item& item = menu->items().back();
        EXPECT_EQ(item.flags, c.state) << c.text;
        EXPECT_EQ(item.colour, c.colour) << c.text;
        EXPECT_EQ(item.text, c.shown) << c.text;
        EXPECT_EQ(item.help, "help");
        EXPECT_EQ(item.value, 7u);
        std::vector<std::uint8_t> keys;
        // The shortcuts may be absent; the list then stays empty, as the cases without & expect.
        if (menu->shortcuts)
            for (const auto& [key, shortcut] : *menu->shortcuts) keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.text;
        // A prepared menu gathers entries over several _param calls. Without closing it here, the
        // shortcuts of one case would still be there in the next.
        CloseChoiceMenu();
    }
}

TEST_F(ChoiceTest, NothingAfterTheMarksDiscardsThePreparedMenu) {
    // A text ending in "&" has no key to read past its end.
    for (const char* text : {"", "!", "&", "!&+", "&-"}) {
        // A good entry goes in first, so that there is a menu to lose: a text with nothing left
        // after its marks drops the earlier entries too.
        _param("Kept", 1, "");
        ASSERT_NE(choice_state().prepared, nullptr);
        _param(text, 2, "");
        EXPECT_EQ(choice_state().prepared, nullptr) << text;
        EXPECT_TRUE(CMenu::List().empty()) << text;
    }
}

TEST_F(ChoiceTest, SelectTextsAreCodedByPositionUpToTheFirstEmptyOne) {
    // The third text is empty and ends the list, leaving two entries whose values are their
    // positions, 0 and 1.
    _select(3, true, 0, {"A", "B", ""});
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Texts(*Shown()), (std::vector<std::string>{" A ", " B "}));
    EXPECT_EQ(Shown()->items()[1].value, 1u);
    ResetChoiceMenus();

    // A first text that starts with $ names the hover callback and takes no position, so cursor 2
    // lands on D.
    _select(3, true, 2, {"$onmove", "A", "B", "D"});
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Texts(*Shown()), (std::vector<std::string>{" A ", " B ", " D "}));
    EXPECT_EQ(choice_state().hover_callback, "onmove");
    EXPECT_EQ(Shown()->selection, 2);
}

TEST_F(ChoiceTest, CancelAnswersMinusOneOnlyWhenAllowed) {
    for (const bool allowed : {false, true}) {
        // The 9 is a marker: a refused cancel must leave it in place.
        SetScriptVar("Result", 9);
        _select(1, allowed, 0, {"A"});
        CMenu* menu = Shown();
        ASSERT_NE(menu, nullptr);
        const int refreshes = input_.refreshes;
        EXPECT_EQ(SelectMenuEvent(menu, CMenu::kEventCancel, 0, 0), allowed ? 1 : 0);
        EXPECT_EQ(GetScriptVar("Result"), allowed ? -1 : 9);
        EXPECT_EQ(CMenu::List().empty(), allowed);
        // The cancelling key is read again so that it does not act below.
        EXPECT_EQ(input_.refreshes > refreshes, allowed);
        ResetChoiceMenus();
    }
    // These checks cover both rounds together. One record and one sound mean that the refused
    // cancel left neither.
    EXPECT_EQ(GetScriptVar("Code"), -1);
    EXPECT_EQ(replay_state().records, (std::vector<replay_record_t>{{-1, -1}}));
    EXPECT_EQ(played_, std::vector<std::string>{"se002"});
}

// The menu takes the current window's font at the window's font size, and
// draws the text of an unavailable entry grey.
TEST_F(ChoiceTest, TheMenuTakesTheWindowsFontAndGreysUnavailableEntries) {
    message_window_t& window = message_window(0);
    window.font = MessageFontDescription();
    std::strcpy(window.font.log_font.face_name, "Window face");
    window.font.log_font.italic = 1;
    // A height unlike the window's font size shows that the menu takes face and italics from the
    // window's font but not its height.
    window.font.log_font.height = 99;
    window.font_follows_default = false;
    _param("*Away", 1, "");
    _param("Back", 2, "");
    _select(1, false, 0, {});
    CMenu* menu = Shown();
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->font_description().log_font.face_name, "Window face");
    EXPECT_EQ(menu->font_description().log_font.italic, 1);
    EXPECT_EQ(menu->font_description().log_font.height, CurrentMessageGeometry().font_size());

    for (int index : {0, 1}) {
        menu->item_font_flags = 0x5;  // the framework's low bits start clear for a row
        // The row travels to the event as an integer made from its address, so it must live until
        // the call returns.
        const CMenu::RowDraw row{index, {}, &menu->items()[static_cast<std::size_t>(index)]};
        EXPECT_EQ(
            SelectMenuEvent(menu, CMenu::kEventDrawRow, reinterpret_cast<std::intptr_t>(&row), 0),
            0)
            << "the framework draws the row";
        // The starting 0x5 is gone in both rows: entry 0, marked with *, ends with just the grey
        // bit 0x800, and entry 1 with 0.
        EXPECT_EQ(menu->item_font_flags, index == 0 ? 0x800u : 0u) << index;
    }
    // The grey bit and the low bits are both set here, and the event after drawing must clear them
    // all, so nothing carries over to later drawing.
    menu->item_font_flags = 0x807;
    SelectMenuEvent(menu, CMenu::kEventAfterDraw, 0, 0);
    EXPECT_EQ(menu->item_font_flags, 0u);

    // A decision destroys the menu and reads the input again.
    const int refreshes = input_.refreshes;
    // The menu pointer is good up to the decision below and must not be used after it.
    menu->selection = 1;
    EXPECT_EQ(SelectMenuEvent(menu, CMenu::kEventDecide, 1, 0), 1);
    EXPECT_GT(input_.refreshes, refreshes);
}

TEST_F(ChoiceTest, AShortcutToAnUnavailableEntryIsIgnored) {
    // The shortcut may come before the state mark: a is the key, and * still makes the entry
    // unavailable.
    _param("&a*Away", 1, "");
    _param("&bBack", 2, "");
    _select(1, false, 0, {});
    Step(0);
    Step('A');
    EXPECT_FALSE(CMenu::List().empty());
    // The idle frame lets go of A, so that both keys go down together in the next one.
    Step(0);
    // Both keys in one frame: the lower key code wins.
    input_.poll();
    // The keys are set by hand because Step can hold just one.
    input_.keys = {};
    input_.keys['B'] = input_.keys['A'] = 0x80;
    CMenu::UpdateAll(1.0 / 60);
    // Code 2 is the value of Back: A's entry is unavailable, so B still decides.
    EXPECT_EQ(GetScriptVar("Code"), 2);
}

TEST_F(ChoiceTest, AReplayAnswersFromTheRecordedChoicesAndLogsWhenNoneIsLeft) {
    LogCapture log;
    replay_state_t& replay = replay_state();
    replay.replaying = true;
    // One record for two _select calls: the first is answered with entry 1 and value 5, the second
    // finds nothing.
    replay.records = {{1, 5}};
    _param("Skipped while replaying", 1, "");
    _select(9, false, 0, {"A", "B"});
    EXPECT_EQ(GetScriptVar("Result"), 1);
    EXPECT_EQ(GetScriptVar("Code"), 5);
    _select(9, false, 0, {"A", "B"});
    EXPECT_NE(log.text().find("Script Loading Error. select(9)"), std::string::npos);
    EXPECT_EQ(GetScriptVar("Code"), 5) << "the variables keep their values";
    // The index moves on even when no record is left: one step for the answered choice and one for
    // the failed one.
    EXPECT_EQ(replay.choice_index, 2u);
    EXPECT_TRUE(CMenu::List().empty());
    // Running to the next interaction stops at the choice and shows it.
    replay.to_interaction = true;
    _select(10, false, 0, {"A"});
    EXPECT_TRUE(replay.interaction_reached);
    EXPECT_NE(Shown(), nullptr);
}

}  // namespace
