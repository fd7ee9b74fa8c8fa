// The scenario's utility functions for scripts on a real Lua host: variable
// arguments, printable text, number classes, loose files and folders, and
// the text input through the main window's dialog.
#include "scenario/player/script_utility_functions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/dialog_box_mode.h"
#include "app/input_text_dialog.h"
#include "app/tests/shell_fakes.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_messages.h"
#include "script/tests/script_fixture.h"

namespace {

class ScriptUtilityFunctionsTest : public script_testing::ScriptFixture {
protected:
    // The base class has to open the Lua host first, because the registration needs its state.
    void SetUp() override {
        ScriptFixture::SetUp();
        RegisterScenarioLuaFunctions(L());
    }
    // The dialog test leaves a posted request behind, so the pending text, the dialog state and
    // the queue are emptied before the Lua host is closed.
    void TearDown() override {
        reset_script_utility_functions_for_testing();
        app::reset_dialog_box_mode_for_testing();
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        ScriptFixture::TearDown();
    }
    // Every result of `call`, joined by commas ("" for none).
    std::string All(const std::string& call) {
        // `select('#', ...)` counts nils as well, so a trailing nil shows as "nil" where `#` on a
        // table could lose it. The call stands as the last argument, which makes Lua pass on all
        // its results and not just the first.
        return Eval(
            "table.concat((function(...)\n"
            "  local t = {} for i = 1, select('#', ...) do t[i] = tostring(select(i, ...)) end\n"
            "  return t end)(" +
            call + "), ',')");
    }
};

// The first argument of `_argv` and `_reduce` is a position. `_argv` counts from 1 at the front or
// from -1 at the end and gives nil outside the list. `_reduce` drops that many values from the
// front, or from the end if negative: -1 on a, b, c leaves a, b. Dropping more than there are
// leaves no result, while 0 keeps a trailing nil. `_nil_coalescing` skips nil but not false.
TEST_F(ScriptUtilityFunctionsTest, ArgumentFunctionsPickAndDropValues) {
    const struct {
        const char* call;
        const char* expected;
    } cases[] = {
        {"_argc(1, nil, 3)", "3"},
        {"_argc()", "0"},
        {"_argv(2, 'a', 'b', 'c')", "b"},
        {"_argv(-1, 'a', 'b', 'c')", "c"},
        {"_argv(0, 'a')", "nil"},
        {"_argv(5, 'a')", "nil"},
        {"_argv(-9, 'a')", "nil"},
        {"_argv()", "nil"},
        {"_reduce(1, 'a', 'b', 'c')", "b,c"},
        {"_reduce(-1, 'a', 'b', 'c')", "a,b"},
        {"_reduce(-5, 'a', 'b')", ""},
        {"_reduce(7, 'a', 'b')", ""},
        {"_reduce(0, 'a', nil)", "a,nil"},
        {"_nil_coalescing(nil, nil, 3, 4)", "3"},
        {"_nil_coalescing(false, 1)", "false"},
    };
    for (const auto& c : cases) EXPECT_EQ(All(c.call), c.expected) << c.call;
    // With no position at all `_reduce` raises an error, whereas `_argv()` above answers nil.
    EXPECT_EQ(ErrorOf("_reduce()"), "There is nothing in the arguments.");
    EXPECT_EQ(ErrorOf("_nil_coalescing(nil, nil)"), "There is no non-nil arguments.");
    EXPECT_EQ(ErrorOf("_nil_coalescing()"), "There is no non-nil arguments.");
}

// Strings are not converted, so '1' belongs to no class although Lua arithmetic would accept it.
// The empty entry makes a call without arguments, which must answer false and not raise an error.
TEST_F(ScriptUtilityFunctionsTest, NumberClassesAnswerFalseForWhatIsNoNumber) {
    const struct {
        const char* argument;
        const char* finite_infinite_nan;
    } cases[] = {
        {"1.5", "true,false,false"},  {"1/0", "false,true,false"},  {"-1/0", "false,true,false"},
        {"0/0", "false,false,true"},  {"'1'", "false,false,false"}, {"'nan'", "false,false,false"},
        {"nil", "false,false,false"}, {"", "false,false,false"},
    };
    for (const auto& c : cases) {
        const std::string a = c.argument;
        EXPECT_EQ(All("IsFinite(" + a + "), IsInfinite(" + a + "), IsNaN(" + a + ")"),
                  c.finite_infinite_nan)
            << a;
    }
}

TEST_F(ScriptUtilityFunctionsTest, PrintableTextLosesControlsCommandsAndTags) {
    // "@" is one command and "&+x" another, so both go from the front, and the tags "[b]" and
    // "{12}" go as well. Without the strip option the leading commands stay and the tags are still
    // removed.
    EXPECT_EQ(All("_remove_no_print_char('@&+xHello[b]{12}', true)"), "Hello");
    EXPECT_EQ(All("_remove_no_print_char('@&+xHello[b]{12}', false)"), "@&+xHello");
    EXPECT_EQ(All("_remove_no_print_char(nil)"), "");
    // Tags are removed in a single pass. "[[b]]" loses "[b]" and leaves "[]", which is not looked
    // at again although "[]" is itself removed where it stands in the text.
    const struct {
        const wchar_t* text;
        bool strip;
        const wchar_t* expected;
    } cases[] = {
        {L"a\x01\tb\x7f\x85\x9f\u00a0c", false, L"ab\u00a0c"},  // only category Cc goes
        {L"*!+@&-ab", true, L"b"},                              // "&-a" is one command
        {L"&+", true, L""},                                     // "&" then "+" at the end
        {L"&", true, L"&"},                                     // "&" alone is none
        {L"\n*a", true, L"a"},                                  // controls go first
        {L"a*b", true, L"a*b"},                                 // only a leading run
        {L"[x y][]{Z9}[\u3042]{", false, L"[x y][\u3042]{"},    // letters and digits only
        {L"[[b]]", false, L"[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveNoPrintChar(c.text, c.strip), c.expected) << c.strip;
    // Long runs are walked, not recursed into.
    const std::wstring commands(1'000'000, L'@');
    EXPECT_EQ(RemoveNoPrintChar(commands + L"x", true), L"x");
    std::wstring tags;
    // Each round adds a complete tag and a brace that is never closed. The tag goes and the brace
    // stays, so 100,000 braces are left.
    for (int i = 0; i < 100'000; ++i) tags += L"[a]{";
    EXPECT_EQ(RemoveNoPrintChar(tags, false), std::wstring(100'000, L'{'));
}

// Names that begin with a dot count as hidden for files and folders alike. The folders are created
// as b, then a, but are expected in name order.
TEST_F(ScriptUtilityFunctionsTest, FindingListsVisibleFilesOrFoldersOnly) {
    for (const char* folder : {"dirs/b", "dirs/a", "dirs/.hidden"})
        std::filesystem::create_directories(program_ / folder);
    AddFile("dirs\\f.txt", "f");
    AddFile("dirs\\.dot.txt", "hidden");
    // The doubled escapes pass through C++ and then Lua, so the function receives a single
    // backslash before the star.
    EXPECT_EQ(All("unpack(_find_dir('dirs\\\\*'))"), "a,b");
    EXPECT_EQ(All("unpack(_find_file('x', 'dirs\\\\*'))"), "f.txt") << "the last argument";
    // Without a pattern the program folder itself is searched, and it holds just this one folder.
    EXPECT_EQ(All("unpack(_find_dir())"), "dirs");
    // A missing folder gives an empty table; a nil result would make `#` raise an error.
    EXPECT_EQ(All("#_find_file('missing\\\\*')"), "0");
    EXPECT_NE(ErrorOf("_find_dir({})"), "");
}

TEST_F(ScriptUtilityFunctionsTest, TheEnteredTextIsTakenOnceAfterTheDialog) {
    EXPECT_EQ(All("_inputed_text()"), "-2");
    // A key press that waits before the request must be dropped, or it could act on the dialog
    // that opens next. The first message found in the queue afterwards is therefore the request.
    win::PostMessage(nullptr, win::kWmKeyDown, 'A', 0);
    ASSERT_EQ(All("_input_text('Name?', 'Taro')"), "");
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, app::kMessageInputText) << "the key pressed before is gone";
    app_testing::ScriptedUser user(
        [](win::Hwnd dialog) { win::SetDlgItemTextA(dialog, app::kInputTextEdit, "Jiro"); });
    // The request travels in the message's `lparam`, and showing it runs the dialog with the
    // scripted user typing into it.
    ASSERT_TRUE(app::ShowInputTextRequest(msg.lparam, &app::InputTextDialog));
    // The first result is the state and the second the text. Reading an answer uses it up, so the
    // next call gives -2 again, the same as before a request was made.
    EXPECT_EQ(All("_inputed_text()"), "1,Jiro");
    EXPECT_EQ(All("_inputed_text()"), "-2");

    // Taken before the dialog: not done, with the text as given.
    ASSERT_EQ(All("_input_text(nil, 5)"), "");
    // The default was the number 5 and comes back as text, with state 0 because no dialog has run.
    EXPECT_EQ(All("_inputed_text()"), "0,5");
}

}  // namespace
