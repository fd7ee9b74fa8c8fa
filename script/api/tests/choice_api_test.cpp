// The script functions of choices, branches, save points, the snapshot, the
// curtain, movies, existence queries and screen sizes: their argument checks
// and what they change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_hooks.h"
#include "app/settings_values.h"
#include "scenario/layers/choice_functions.h"
#include "scenario/layers/scene_draw.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/script_controls.h"
#include "script/api/tests/binding_cases.h"
#include "script/api/tests/scenario_api_fixture.h"

namespace {

using script_api_testing::BindingCases;
using script_api_testing::signature_t;
using script_api_testing::WithoutPosition;

// The 20 functions in registration order, with their parameters.
constexpr signature_t kChoiceFunctions[] = {
    {"_select", "nbnssssssssssssssss"},
    {"_param", "sns"},
    {"_branch", "nssssssssssssssss"},
    {"_save", "ssb"},
    {"_saved_label", ""},
    {"_abort_save_point", ""},
    {"_curtain", "bn"},
    {"_playmovie", "s"},
    {"_waitmovie", ""},
    {"_stopmovie", ""},
    {"_is_exist_label", "ss"},
    {"_is_exist", "sn"},
    {"_request_snapshot_for_save", "b"},
    {"_snapshot_for_save", "b"},
    {"_ClientWidth", ""},
    {"_ClientHeight", ""},
    {"_ClientWidthBase", ""},
    {"_ClientHeightBase", ""},
    {"_VisualWidth", ""},
    {"_VisualHeight", ""},
};

// `count` nil arguments, each after a comma.
std::string Nils(int count) {
    // Each nil brings its own comma, so the result goes straight after a written argument and
    // `Nils(0)` adds nothing. The padding is needed because the binding accepts nil for a string
    // but raises an error when the argument is left out: `_branch` takes sixteen labels, so two
    // labels need `Nils(14)`.
    std::string text;
    for (int i = 0; i < count; ++i) text += ", nil";
    return text;
}

// A script whose label functions note each label entered; its loop branches
// to the label numbered by the global "choice".
const std::string kBranchScript =
    "function _br_jump_(l) trace = (trace or '') .. l .. ';' end\n"
    "function _br_loop_(l) if l == 'start' then _branch(choice, 'zero', 'one'" +
    Nils(14) + ") end return nil end\n";

// The functions under test write to global state that outlives the script host, and the tests also
// set that state directly. What a test changes there must be put back in `TearDown`, or the next
// test starts from it.
class ChoiceApiTest : public ScenarioApiTest {
protected:
    // Runs even after a failed ASSERT, so a test that stops halfway still leaves clean globals.
    // The base fixture is taken down last, after this class's own state has been reset.
    void TearDown() override {
        ReleaseMessageTextLayers();
        ReleaseMessageFonts();
        reset_message_windows_for_testing();
        replay_state() = {};
        app::content_rect() = {};
        settings_values() = {};
        ScenarioApiTest::TearDown();
    }
    // The menu that `_param` calls are building up, or null when no entry has been added or the
    // choice was discarded. The pointer is borrowed, so fetch it again after a script call that
    // may discard the menu.
    static CSelectMenu* Prepared() { return choice_state().prepared; }
};

// `BindingCases` turns each signature into calls that must fail. `_is_exist` with "sn" gives
// `_is_exist('s')`, `_is_exist({}, 1)` and `_is_exist('s', 1, 2)`, while a function without
// parameters gets just the call with one argument too many.
TEST_F(ChoiceApiTest, TwentyFunctionsCheckTheirArgumentsAndChangeNothingOnAnError) {
    EXPECT_EQ(std::size(kChoiceFunctions), 20u);
    // A `_save` that ran in spite of its bad arguments would set the counter to 0 and empty the
    // records, so both start with values that would show it.
    replay_state().page_counter = 3;
    replay_state().records = {{1, 2}};
    for (const signature_t& function : kChoiceFunctions) {
        // Checked apart from the errors, because calling an unregistered name also raises an
        // error, only with another text.
        EXPECT_EQ(Eval(std::string("type(") + function.name + ")"), "function") << function.name;
        for (const auto& c : BindingCases(function))
            EXPECT_EQ(WithoutPosition(ErrorOf(c.call)), c.error) << c.call;
    }
    // From here on the checks show that the argument check comes before any effect: no entry was
    // prepared, the replay state kept its starting values and no snapshot was requested.
    EXPECT_EQ(Prepared(), nullptr);
    EXPECT_EQ(replay_state().page_counter, 3u);
    EXPECT_EQ(replay_state().records.size(), 1u);
    EXPECT_FALSE(snapshot_request().pending);
}

TEST_F(ChoiceApiTest, ParamPrefixesMakeTheEntryItsKeysAndTheDefault) {
    // The characters in front of the text are instructions, not part of it. In the first entry '!'
    // makes it the default and '&+1' binds the key 1 and shows it as "(1)"; in the second '&-y'
    // binds Y without showing it. The remaining text gets a space on both sides.
    ASSERT_TRUE(Run("_param('!&+1First', 7, '') _param('&-yYes', 8, 'help')"));
    CSelectMenu* menu = Prepared();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items().size(), 2u);
    EXPECT_EQ(menu->items()[0].text, " First(1) ");
    EXPECT_EQ(menu->items()[0].value, 7u);
    EXPECT_EQ(menu->items()[1].text, " Yes ") << "the key is hidden";
    EXPECT_EQ(menu->items()[1].help, "help");
    EXPECT_EQ(choice_state().default_cursor, 0);
    ASSERT_NE(menu->shortcuts, nullptr);
    EXPECT_EQ(menu->shortcuts->at('1').index, 0);
    // '1' is 0x31, and adding 0x30 gives 0x61, the Windows virtual key code of the keypad's 1. A
    // digit is therefore entered in the shortcuts twice, both times for the same item.
    EXPECT_EQ(menu->shortcuts->at('1' + 0x30).index, 0) << "the keypad's 1";
    // The script wrote a small 'y', but the shortcut is stored under the capital letter, which is
    // also the virtual key code.
    EXPECT_EQ(menu->shortcuts->at('Y').index, 1);
    // The discard also takes back the default: the cursor returns to -1, which stands for no
    // default entry.
    ASSERT_TRUE(Run("_param('', 0, nil)"));
    EXPECT_EQ(Prepared(), nullptr) << "an empty text discards the choice";
    EXPECT_EQ(choice_state().default_cursor, -1);
}

TEST_F(ChoiceApiTest, ReplayedChoicesTakeTheRecordedAnswers) {
    replay_state().replaying = true;
    // A record holds the two answers of one choice: the first number goes to the script variable
    // Result, the second to Code.
    replay_state().records = {{1, 7}};
    const std::string select = "_select(4, false, 0, 'a', 'b'" + Nils(14) + ")";
    // `_param` and `_select` run in one chunk, as in a real script. During a replay the entry is
    // ignored and `_select` answers at once from the record at `choice_index`.
    ASSERT_TRUE(Run("_param('A', 0, '') " + select));
    EXPECT_EQ(Prepared(), nullptr) << "nothing is added while replaying";
    EXPECT_EQ(Eval("GetVar('Result') .. ',' .. GetVar('Code')"), "1,7");
    // The only record is used up, so this choice finds none. That is logged instead of raised as a
    // Lua error, and the index still moves on, from 1 to 2.
    ASSERT_TRUE(Run(select));
    EXPECT_EQ(LogCount(L"Script Loading Error. select(4)"), 1);
    EXPECT_EQ(replay_state().choice_index, 2u);
    // Neither call may open a menu that waits for the player, not even the one without a record.
    EXPECT_FALSE(choice_state().active);
}

TEST_F(ChoiceApiTest, BranchJumpsToItsLabelAndLogsAnIndexPastSixteen) {
    AddFile(CPathTable::Get(path_category::kScript, "br"),
            std::vector<std::uint8_t>(kBranchScript.begin(), kBranchScript.end()));
    // Must be set before the script runs, since the loop function reads it when it enters 'start'.
    // Labels count from zero, so 1 picks the second one, 'one'.
    ASSERT_TRUE(Run("choice = 1"));
    ASSERT_TRUE(host_->ExecScript(CPathTable::Get(path_category::kScript, "br"), "start"));
    host_->RunScript();
    // The jump function notes 'start' first, then the branch taken by the loop notes 'one'. The
    // loop returns nil for 'one', so nothing further is entered.
    EXPECT_EQ(Eval("trace"), "start;one;");
    EXPECT_STREQ(host_->GetCallFrameLabel(0), "one");

    // Valid indexes are 0 to 15, so 16 and -1 are the nearest wrong ones on either side. Index 2
    // is in range but its label is nil: no jump and no log line. None of the three raises a Lua
    // error.
    ASSERT_TRUE(Run("_branch(16, 'a'" + Nils(15) + ") _branch(-1, 'a'" + Nils(15) +
                    ") _branch(2, 'a'" + Nils(15) + ")"));
    // The first 16 in the message is the number of labels, the second the index asked for; the
    // line for -1 tells them apart.
    EXPECT_EQ(LogCount(L"Branch(16): error no. (16)"), 1);
    EXPECT_EQ(LogCount(L"Branch(16): error no. (-1)"), 1);
    EXPECT_STREQ(host_->GetCallFrameLabel(0), "one") << "an empty label goes nowhere";
}

TEST_F(ChoiceApiTest, SavePointStartsTheReplayRecordAfreshAndPreparesTheSave) {
    replay_state().page_counter = 4;
    replay_state().records = {{0, 1}};
    // System flag 1 switches saving on, without which the save data would not be filled. The
    // leading '*' of the caption is dropped before it is stored.
    ASSERT_TRUE(Run("_SetSystemFlag(1, true) _save('*A caption', 'restart', false)"));
    // Answers are replayed from the latest save point, so the page counter and the records
    // gathered before it no longer count.
    EXPECT_EQ(replay_state().page_counter, 0u);
    EXPECT_TRUE(replay_state().records.empty());
    EXPECT_TRUE(save_point_label_given());
    EXPECT_STREQ(main_save_data().header.caption.c_str(), "A caption");
    EXPECT_STREQ(main_save_data().header.label.c_str(), "restart");
    // The label is handed out as a tolua object; a plain Lua string would give "string" here.
    EXPECT_EQ(Eval("tolua.type(_saved_label())"), "const");

    // Longer than the caption can hold: 63 of the 100 characters are kept. The nil label in the
    // same call must clear the mark that a label was given, which the call before had set.
    const std::string long_caption(100, 'c');
    ASSERT_TRUE(Run("_save('" + long_caption + "', nil, false)"));
    EXPECT_EQ(std::string(main_save_data().header.caption.c_str()), long_caption.substr(0, 63));
    EXPECT_FALSE(save_point_label_given());

    // With saving off the point is still made, but nothing is prepared.
    ASSERT_TRUE(Run("_SetSystemFlag(1, false) _save('other', 'x', false)"));
    // The caption is still the one from the call before, so 'other' never reached the save data,
    // while the label 'x' was noted all the same.
    EXPECT_STREQ(main_save_data().header.caption.c_str(), long_caption.substr(0, 63).c_str());
    EXPECT_TRUE(save_point_label_given());

    // During the replay nothing at all.
    replay_state().replaying = true;
    // Any value but 0 will do, as a save point that was made would set the counter to 0.
    replay_state().page_counter = 2;
    ASSERT_TRUE(Run("_save('c', 'l', false)"));
    EXPECT_EQ(replay_state().page_counter, 2u);
}

TEST_F(ChoiceApiTest, SaveFromACalledScriptOnlyWarns) {
    const std::string outer = "function _outer_jump_() end function _outer_loop_() end";
    const std::string inner = "function _inner_jump_() end function _inner_loop_() end";
    AddFile(CPathTable::Get(path_category::kScript, "outer"),
            std::vector<std::uint8_t>(outer.begin(), outer.end()));
    AddFile(CPathTable::Get(path_category::kScript, "inner"),
            std::vector<std::uint8_t>(inner.begin(), inner.end()));
    // `ExecScript` starts the outer script and `EnterScript` puts the inner one on top of it,
    // which gives the nesting depth of 2 that the warning reports.
    ASSERT_TRUE(host_->ExecScript(CPathTable::Get(path_category::kScript, "outer"), "top"));
    ASSERT_TRUE(
        host_->EnterScript(CPathTable::Get(path_category::kScript, "inner"), "sub", "test"));
    replay_state().page_counter = 5;
    ASSERT_TRUE(Run("_save('c', 'l', false)"));
    // The warning names the innermost script and its label first, and the caller follows on a line
    // of its own.
    EXPECT_EQ(LogCount(L"Save: warning. save nest(2) \"inner\" [sub]"), 1)
        << std::string(log_.begin(), log_.end());
    EXPECT_EQ(LogCount(L"                     caller \"outer\" [top]"), 1);
    EXPECT_EQ(replay_state().page_counter, 5u) << "no save point";
}

TEST_F(ChoiceApiTest, AbortSavePointEndsTheReplayAfterThisStep) {
    // Outside a replay the call has no effect, and the counter stays at 0.
    ASSERT_TRUE(Run("_abort_save_point()"));
    EXPECT_EQ(replay_state().page_counter, 0u);
    replay_state().replaying = true;
    replay_state().page_counter = 2;
    replay_state().target = 5;
    // In a replay the counter jumps from 2 to the target 5, so the pages in between are not played
    // back.
    ASSERT_TRUE(Run("_abort_save_point()"));
    EXPECT_EQ(replay_state().page_counter, 5u);
}

TEST_F(ChoiceApiTest, SnapshotRequestsFollowTheAllowedFlagTheLockAndTheBlock) {
    struct Case {
        bool force, allowed, lock, block, pending;  // before
        bool pending_after, allowed_after;
    };
    // The rows follow two rules. A request becomes pending when forced, or when nothing blocks it
    // and it is either allowed or not locked; otherwise pending stays as it was, as in the last
    // row. Afterwards `allowed` is true when the request was forced or there is no lock. In the
    // fourth row the lock is on but an earlier allowance lets one request through and is used up
    // by it.
    const Case cases[] = {
        {true, false, true, true, false, true, true},
        {false, false, false, false, false, true, true},
        {false, false, true, false, false, false, false},
        {false, true, true, false, false, true, false},
        {false, true, false, true, false, false, true},
        {false, false, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        // Assigns the whole state, so nothing is carried over from the row before.
        snapshot_request() = {.pending = c.pending, .allowed = c.allowed, .block = c.block};
        // System flag 11 is the lock. It is set from C++ here, and the Lua function called next
        // sees the same flag.
        _SetSystemFlag(11, c.lock);
        ASSERT_TRUE(
            Run(std::string("_request_snapshot_for_save(") + (c.force ? "true" : "false") + ")"));
        // The difference of the addresses is the row's index, printed when a check fails. It works
        // only because the loop takes `c` by reference.
        EXPECT_EQ(snapshot_request().pending, c.pending_after) << &c - cases;
        EXPECT_EQ(snapshot_request().allowed, c.allowed_after) << &c - cases;
    }
}

TEST_F(ChoiceApiTest, SnapshotIsTakenAtOnceWhenPendingOrForcedOnACalmScene) {
    // The scene text serves as a marker: the text found in the snapshot tells which call took it.
    current_scene_text().text = "page one";
    snapshot_request() = {};
    ASSERT_TRUE(Run("_snapshot_for_save(false)"));
    EXPECT_EQ(save_snapshot().scene_text, "") << "nothing pending";
    snapshot_request().pending = true;
    ASSERT_TRUE(Run("_snapshot_for_save(false)"));
    EXPECT_EQ(save_snapshot().scene_text, "page one");
    // Taking the snapshot uses up the request, so a second unforced call would do nothing.
    EXPECT_FALSE(snapshot_request().pending);

    // Forced past the lock and the block, which come back afterwards.
    current_scene_text().text = "page two";
    // Both obstacles are set at once, and the checks after the call make sure that forcing neither
    // clears the lock nor the block for good.
    _SetSystemFlag(11, true);
    snapshot_request().block = true;
    ASSERT_TRUE(Run("_snapshot_for_save(true)"));
    EXPECT_EQ(save_snapshot().scene_text, "page two");
    EXPECT_TRUE(_GetSystemFlag(11));
    EXPECT_TRUE(snapshot_request().block);

    // A short animation holds it back.
    AddFile(CPathTable::Get(path_category::kPicture, "stand\\s_fa01"),
            Png(std::vector<std::uint32_t>(4 * 4, 0xFFFFFFFFu), 4, 4));
    // Needed for `_stand` to start an animation. The lock and the block are still on, but forcing
    // has just been shown to pass them, so the running animation is what keeps "page two" in the
    // snapshot.
    settings_values().AdvEffectEnable = 1;
    ASSERT_TRUE(Run("_stand('s_fa01', 4, 1.5, 0)"));
    current_scene_text().text = "page three";
    ASSERT_TRUE(Run("_snapshot_for_save(true)"));
    EXPECT_EQ(save_snapshot().scene_text, "page two");
}

TEST_F(ChoiceApiTest, CurtainNeedsAMarginAndEndsTheClickWait) {
    // Both are on beforehand, since the call must end them even when no curtain is drawn. The
    // content rectangle is still empty here, so there is no margin.
    scenario_frame_state().click_wait = true;
    scenario_frame_state().skip_mode = true;
    ASSERT_TRUE(Run("_curtain(true, 1)"));
    EXPECT_EQ(scene_curtain().value, 0.0) << "no margin, no curtain";
    EXPECT_FALSE(scenario_frame_state().click_wait);
    EXPECT_FALSE(scenario_frame_state().skip_mode);

    // Left 160 and right 1120 leave a margin on both sides of the 1280 wide screen, which the
    // curtain needs.
    app::content_rect() = {160, 0, 1120, 720};
    // With this setting on, the curtain no longer ends skip mode, unlike in the first call.
    settings_values().MsgSkipLowCancel = 1;
    scenario_frame_state().skip_mode = true;
    // A negative time stands for the default of 0.5 seconds; other times are taken as given, such
    // as the 0.25 further down.
    ASSERT_TRUE(Run("_curtain(true, -1)"));
    EXPECT_TRUE(scene_curtain().closing);
    EXPECT_EQ(scene_curtain().value, 0.5);
    EXPECT_TRUE(scenario_frame_state().skip_mode);
    // The value is the time left: 0.5 less 0.2 gives 0.3. The next step of 1.0 is longer than what
    // remains and must stop at 0 instead of going below it.
    AdvanceCurtain(0.2);
    EXPECT_DOUBLE_EQ(scene_curtain().value, 0.3);
    AdvanceCurtain(1.0);
    EXPECT_EQ(scene_curtain().value, 0.0);
    ASSERT_TRUE(Run("_curtain(false, 0.25)"));
    EXPECT_FALSE(scene_curtain().closing);
    EXPECT_EQ(scene_curtain().value, 0.25);
    // The visible size comes from the content rectangle: 1120 - 160 = 960 by 720.
    EXPECT_EQ(Eval("_VisualWidth() .. 'x' .. _VisualHeight()"), "960x720");
}

TEST_F(ChoiceApiTest, ExistenceQueriesAndScreenSizes) {
    AddFile(CPathTable::Get(path_category::kPicture, "stand\\s_fa01"),
            Png(std::vector<std::uint32_t>(4 * 4, 0xFFFFFFFFu), 4, 4));
    // The path contains backslashes, so the calls below put it in Lua's long brackets, where they
    // are not read as escapes.
    const std::string file = CPathTable::Get(path_category::kPicture, "stand\\s_fa01");
    ASSERT_TRUE(Run("_stand('s_fa01', 4, 0, 0)"));
    struct Case {
        std::string call;
        const char* result;
    };
    // The second argument chooses what is looked up: 1 a file, 3 a standing picture on the scene
    // by its name. Kind 5 answers false even for a file that exists. No script is running yet, so
    // the label query is false too.
    const Case cases[] = {
        {"_is_exist([[" + file + "]], 1)", "true"},
        {"_is_exist('missing.png', 1)", "false"},
        {"_is_exist('s_fa01', 3)", "true"},
        {"_is_exist('s_fa01', 4)", "false"},
        {"_is_exist('nobody', 3)", "false"},
        {"_is_exist([[" + file + "]], 5)", "false"},
        {"_is_exist_label('top', '*')", "false"},
        {"_ClientWidthBase() .. 'x' .. _ClientHeightBase()", "1280x720"},
        {"_ClientWidth() .. 'x' .. _ClientHeight()", "1280x720"},
        {"_VisualWidth() .. 'x' .. _VisualHeight()", "1280x720"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.result) << c.call;

    // The script answers for its own labels through its `_ex_exist_` function, which knows 'top'
    // alone. An empty script name and 'ex' both reach it while it is running.
    const std::string script =
        "function _ex_jump_() end function _ex_exist_(l) return l == 'top' end";
    AddFile(CPathTable::Get(path_category::kScript, "ex"),
            std::vector<std::uint8_t>(script.begin(), script.end()));
    ASSERT_TRUE(host_->ExecScript(CPathTable::Get(path_category::kScript, "ex"), "top"));
    EXPECT_EQ(Eval("_is_exist_label('top', '') and _is_exist_label('top', 'ex') and "
                   "not _is_exist_label('gone', nil)"),
              "true");
}

TEST_F(ChoiceApiTest, MoviesPlayNothingAndClearTheScene) {
    AddFile(CPathTable::Get(path_category::kPicture, "stand\\s_fa01"),
            Png(std::vector<std::uint32_t>(4 * 4, 0xFFFFFFFFu), 4, 4));
    // Puts a layer on the scene first, so that the empty list after `_playmovie` shows that the
    // call cleared it.
    ASSERT_TRUE(Run("_stand('s_fa01', 4, 0, 0)"));
    EXPECT_EQ(Eval("tostring(_playmovie('op')) .. tostring(_waitmovie())"), "falsefalse");
    EXPECT_TRUE(scenario_layers().empty());
    // `select('#', ...)` counts the results, which tells a function that returns nothing from one
    // that returns nil.
    EXPECT_EQ(Eval("select('#', _stopmovie())"), "0");
}

}  // namespace
