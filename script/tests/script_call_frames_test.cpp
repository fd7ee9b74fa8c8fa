// Call frames: the loop-result protocol, notify events, log lines, the error
// halt, labels and frame names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/script_call_frame.h"
#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;
using Events = std::vector<std::pair<int, int>>;

// A script whose label functions record their calls in `trace` and whose loop
// function answers with the next entry of `queue` ({few = x} answers x alone).
std::string FrameScript(const std::string& name) {
    // The name is pasted into Lua identifiers, so it must already be in symbol form, such as "a__"
    // for a file with a double-byte name. The `or` defaults keep trace and queue when a second
    // script loads into the same state in the middle of a step. An empty queue makes table.remove
    // give nil, so the loop answers nil and the frame stays.
    return "trace = trace or ''\n"
           "queue = queue or {}\n"
           "function _" +
           name + "_jump_(l) trace = trace .. 'j" + name +
           ":' .. l .. ';' end\n"
           "function _" +
           name +
           "_loop_(l)\n"
           "  trace = trace .. 'l" +
           name +
           ":' .. l .. ';'\n"
           "  local r = table.remove(queue, 1)\n"
           "  if r == nil then return nil end\n"
           "  if r.few then return r.few end\n"
           "  return r[1], r[2], r[3]\n"
           "end\n"
           "function _" +
           name + "_exist_(l) return l == 'top' or l == 'L' end\n";
}

// What the notify callback saw, as (event, ok) pairs in order of arrival.
struct Recorder {
    Events events;
    // The answer given to FRAME_RETURNED alone; 0 stops the frame below from being entered again.
    int returned_answer = 1;
};

// The user value carries the Recorder's address, so the recorder has to live as long as the host
// may notify. It is a fixture member, and TearDown destroys the host before the fixture goes away.
int RecordNotify(CLuaScript*, int event, int ok, std::uintptr_t user) {
    auto* recorder = reinterpret_cast<Recorder*>(user);
    recorder->events.emplace_back(event, ok);
    return event == FRAME_RETURNED ? recorder->returned_answer : 1;
}

class ScriptCallFramesTest : public ScriptFixture {
protected:
    // The files are only written here; a script's functions exist once the host has loaded it. The
    // callback is set after the base SetUp because that creates the host.
    void SetUp() override {
        ScriptFixture::SetUp();
        AddFile("script\\a.scb", FrameScript("a"));
        AddFile("script\\B.scb", FrameScript("B"));
        host_->SetNotify(RecordNotify, reinterpret_cast<std::uintptr_t>(&recorder_));
    }

    // Frames bottom to top as "base:label".
    std::vector<std::string> Frames() const {
        std::vector<std::string> frames;
        for (const ScriptCallFrame& frame : host_->frames())
            frames.push_back(frame.base_name + ":" + frame.label);
        return frames;
    }

    // A script's path as the path tables give it, as the game names scripts.
    static std::string Script(const char* name) { return PathOf(path_category::kScript, name); }

    // `text` with each "script\\" path put under the program folder.
    static std::string InProgram(const std::string& text) {
        // The folder goes in front of each match and the scan moves on in the input, so inserted
        // text is never searched again. Log texts with "script/LuaScript" have a forward slash and
        // stay as they are.
        const std::string folder = PathOf(path_category::kProgramFile, "");
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 7, "script\\") == 0) out += folder;
            out += text[i];
        }
        return out;
    }

    // Drops what the set-up steps left behind, so that expectations cover only the step under
    // test. The frames and the queue are not touched.
    void ClearRecords() {
        recorder_.events.clear();
        writes_.clear();
        Run("trace = ''");
    }

    Recorder recorder_;
};

// One step of RunScript: the queue and notify answer it starts from, and everything it should
// leave behind.
struct FrameCase {
    const char* name;
    bool two_frames;  // B entered at "L" above a
    // Lua source of the table assigned to `queue`; each loop call takes one entry from the front.
    const char* queue;
    int returned_answer;
    bool result;
    std::vector<std::string> frames;
    Events events;
    const char* trace;
    // Written with bare "script\\" paths; InProgram adds the folder before the comparison.
    const char* log;
};

// A step goes on until a loop answers nil, a return is refused, no frame is left or an error
// occurs. In CallThenReturnInOneStep, a's loop answers 'c', so B is entered at L and its loop runs
// at once; that answers 'r', B is dropped, a is dropped and entered again, and its loop finds the
// queue empty. An empty script name or label means the current one, but only when all three
// results are given: 'c' alone looks for a script with no name and fails. Failed steps keep their
// frame and send no events.
const FrameCase kFrameCases[] = {
    {"StayOnNil", false, "{ {} }", 1, true, {"a:top"}, {}, "la:top;", ""},
    {"CallSameScript",
     false,
     "{ {'c', '', ''} }",
     1,
     true,
     {"a:top", "a:top"},
     {{FRAME_ENTERED, 1}, {ENTER_DONE, 1}},
     "la:top;ja:top;la:top;",
     ""},
    {"ExecOtherScript",
     false,
     "{ {'e', 'B', 'L'} }",
     1,
     true,
     {"B:L"},
     {{FRAME_DROPPED, 0}, {FRAME_ENTERED, 1}, {EXEC_DONE, 1}},
     "la:top;jB:L;lB:L;",
     ""},
    {"JumpSameLabel",
     false,
     "{ {'j', nil, ''} }",
     1,
     true,
     {"a:top"},
     {{FRAME_DROPPED, 0}, {FRAME_ENTERED, 1}, {JUMP_DONE, 1}},
     "la:top;ja:top;la:top;",
     ""},
    {"JumpOtherLabel",
     false,
     "{ {'jump', nil, 'next'} }",
     1,
     true,
     {"a:next"},
     {{FRAME_DROPPED, 0}, {FRAME_ENTERED, 1}, {JUMP_DONE, 1}},
     "la:top;ja:next;la:next;",
     ""},
    {"ReturnOnOneFrame",
     false,
     "{ {'r'} }",
     1,
     true,
     {},
     {{FRAME_DROPPED, 0}, {FRAME_RETURNED, 0}},
     "la:top;",
     ""},
    {"ReturnOnTwoFrames",
     true,
     "{ {'r'} }",
     1,
     true,
     {"a:top"},
     {{FRAME_DROPPED, 0}, {FRAME_RETURNED, 0}, {FRAME_DROPPED, 0}, {FRAME_ENTERED, 1}},
     "lB:L;ja:top;la:top;",
     ""},
    {"ReturnRefusedByNotify",
     true,
     "{ {'r'} }",
     0,
     true,
     {"a:top"},
     {{FRAME_DROPPED, 0}, {FRAME_RETURNED, 0}},
     "lB:L;",
     ""},
    {"CallThenReturnInOneStep",
     false,
     "{ {'c', 'B', 'L'}, {'r'} }",
     1,
     true,
     {"a:top"},
     {{FRAME_ENTERED, 1},
      {ENTER_DONE, 1},
      {FRAME_DROPPED, 0},
      {FRAME_RETURNED, 0},
      {FRAME_DROPPED, 0},
      {FRAME_ENTERED, 1}},
     "la:top;jB:L;lB:L;ja:top;la:top;",
     ""},
    {"UnknownCode",
     false,
     "{ {'x'} }",
     1,
     false,
     {"a:top"},
     {},
     "la:top;",
     "error: RunScript: result code error. x\r\n"
     "x\r\n"
     "-- Script call stack\r\n"
     "script\\a.scb[top]:\r\n"
     "--\r\n"},
    {"FewerThanThreeResults",
     false,
     "{ {few = 'c'} }",
     1,
     false,
     {"a:top"},
     {},
     "la:top;",
     "File not found. \"\"\r\n"
     "error: LoadScript: script is not found. \r\n"
     "error: CallScript: script is not found. []\r\n"
     "-- Script call stack\r\n"
     "script\\a.scb[top]:\r\n"
     "--\r\n"},
    {"NumberAsCode",
     false,
     "{ {5} }",
     1,
     false,
     {"a:top"},
     {},
     "la:top;",
     "error: RunScript: result code error. ?\r\n"
     "(not a string)\r\n"
     "-- Script call stack\r\n"
     "script\\a.scb[top]:\r\n"
     "--\r\n"},
};

// Googletest finds this by argument-dependent lookup, so it must stay in FrameCase's namespace.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameProtocolTest : public ScriptCallFramesTest,
                          public ::testing::WithParamInterface<FrameCase> {};

// The order of the set-up matters: entering frames already records events and trace entries, so
// the records are cleared after that, and the queue is filled last.
TEST_P(FrameProtocolTest, LoopResultDrivesFramesEventsAndLog) {
    const FrameCase& c = GetParam();
    ASSERT_TRUE(host_->ExecScript(Script("a"), "top"));
    if (c.two_frames) {
        ASSERT_TRUE(host_->EnterScript(Script("B"), "L", ": CallScript:"));
    }
    ClearRecords();
    recorder_.returned_answer = c.returned_answer;
    ASSERT_TRUE(Run(std::string("queue = ") + c.queue));
    // Taken before the step to show that RunScript leaves the Lua stack balanced, on failed steps
    // as well.
    const int top = lua_gettop(L());

    EXPECT_EQ(host_->RunScript(), c.result);
    EXPECT_EQ(Frames(), c.frames);
    EXPECT_EQ(recorder_.events, c.events);
    EXPECT_EQ(Global("trace"), c.trace);
    EXPECT_EQ(Log(), InProgram(c.log));
    EXPECT_EQ(lua_gettop(L()), top);
    // A failed step counts as one error, even where it logs several error lines, as in
    // FewerThanThreeResults.
    EXPECT_EQ(script_error_count, c.result ? 0 : 1);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, FrameProtocolTest, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no earlier frame there is no FRAME_DROPPED. The trace holds only the jump function: the
// loop function waits for RunScript.
TEST_F(ScriptCallFramesTest, ExecScriptFromNothingNotifiesEnterAndExec) {
    EXPECT_TRUE(host_->ExecScript(Script("a"), "top"));
    EXPECT_EQ(recorder_.events, (Events{{FRAME_ENTERED, 1}, {EXEC_DONE, 1}}));
    EXPECT_EQ(Global("trace"), "ja:top;");
}

// After the bad code 'x' the two later steps fail without calling the loop, so the trace holds a
// single entry and two answers remain in the queue.
TEST_F(ScriptCallFramesTest, ErrorHaltsSteppingUntilACallByName) {
    ASSERT_TRUE(host_->ExecScript(Script("a"), "top"));
    ClearRecords();
    ASSERT_TRUE(Run("queue = { {'x'}, {}, {} }"));
    EXPECT_FALSE(host_->RunScript());
    EXPECT_FALSE(host_->RunScript());
    EXPECT_FALSE(host_->RunScript());
    EXPECT_EQ(Global("trace"), "la:top;");

    // A call by name lifts the halt. collectgarbage serves because Lua's base library provides it,
    // and the next step then takes one of the waiting answers.
    EXPECT_TRUE(host_->CallGlobalFunction("collectgarbage", nullptr, 0, nullptr));
    EXPECT_TRUE(host_->RunScript());
    EXPECT_EQ(Global("trace"), "la:top;la:top;");
}

TEST_F(ScriptCallFramesTest, LoopFunctionErrorIsReportedAndHalts) {
    // The functions are defined by hand and c.scb sets only x, so loading it does not replace
    // them.
    ASSERT_TRUE(Run("function _c_jump_() end function _c_loop_() error('in loop') end"));
    AddFile("script\\c.scb", "x = 1");
    ASSERT_TRUE(host_->ExecScript(Script("c"), "top"));
    writes_.clear();
    EXPECT_FALSE(host_->RunScript());
    ASSERT_EQ(writes_.size(), 1u);
    // Searching backwards from position 0 tests the start only; Lua's own message follows and is
    // not compared.
    EXPECT_EQ(writes_[0].rfind(
                  "script/LuaScript : calling function<_c_loop_> : SCRIPT RUNTIME ERROR : ", 0),
              0u);
    // One for the report, one for the failed step.
    EXPECT_EQ(script_error_count, 2);
}

// Stands in for game code: it fetches the host through GetScriptHost and gives Lua no results.
int ExecFromLoop(lua_State*) {
    GetScriptHost()->ExecScript(CPathTable::Get(path_category::kScript, "B"), "L");
    return 0;
}

// Game code reached from a loop function may replace the frame being stepped.
TEST_F(ScriptCallFramesTest, LoopFunctionThatReplacesItsFrame) {
    // The new _a_loop_ is defined after ExecScript because loading a.scb defines that function
    // too. During the call exec_b replaces a with B:L, yet the answer 'c' with empty names still
    // means the frame that was being stepped, so a:top is pushed above B:L. `done` makes the
    // second loop call answer nothing, which ends the step.
    lua_register(L(), "exec_b", ExecFromLoop);
    ASSERT_TRUE(host_->ExecScript(Script("a"), "top"));
    ASSERT_TRUE(Run(
        "function _a_loop_(l) if not done then done = true exec_b() return 'c', '', '' end end"));
    ClearRecords();
    EXPECT_TRUE(host_->RunScript());
    EXPECT_EQ(Frames(), (std::vector<std::string>{"B:L", "a:top"}));
    EXPECT_EQ(Global("trace"), "jB:L;ja:top;");
}

// The first step returns from the only frame. Stepping an empty stack then counts as success, with
// no event and no Lua call.
TEST_F(ScriptCallFramesTest, EmptiedStackStepsDoNothing) {
    ASSERT_TRUE(host_->ExecScript(Script("a"), "top"));
    ASSERT_TRUE(Run("queue = { {'r'} }"));
    EXPECT_TRUE(host_->RunScript());
    ClearRecords();
    EXPECT_TRUE(host_->RunScript());
    EXPECT_EQ(Global("trace"), "");
    EXPECT_TRUE(recorder_.events.empty());
}

// A jump without a frame logs one line and notifies nobody. A missing script is logged by the file
// layer, by LoadScript and by ExecScript, followed by an empty call stack, and sends EXEC_DONE
// with 0.
TEST_F(ScriptCallFramesTest, MissingScriptsAndJumpsWithoutFrames) {
    EXPECT_FALSE(host_->JumpScript("top"));
    EXPECT_FALSE(host_->ExecScript(Script("none"), "top"));
    EXPECT_TRUE(host_->frames().empty());
    EXPECT_EQ(Log(), InProgram("error: JumpScript: script is not found. [top]\r\n"
                               "File not found. \"script\\none.scb\"\r\n"
                               "error: LoadScript: script is not found. script\\none.scb\r\n"
                               "error: ExecScript: script is not found. script\\none.scb[top]\r\n"
                               "-- Script call stack\r\n"
                               "--\r\n"));
    EXPECT_EQ(recorder_.events, (Events{{EXEC_DONE, 0}}));
}

// The frame is pushed before its jump function is called, so a missing function leaves it in place
// and both events carry 0.
TEST_F(ScriptCallFramesTest, FailedJumpFunctionKeepsTheFrame) {
    AddFile("script\\nojump.scb", "x = 1");
    writes_.clear();
    EXPECT_FALSE(host_->EnterScript(Script("nojump"), "top", ": CallScript:"));
    ASSERT_EQ(host_->frames().size(), 1u);
    EXPECT_EQ(recorder_.events, (Events{{FRAME_ENTERED, 0}, {ENTER_DONE, 0}}));
    EXPECT_EQ(Log(),
              "script/LuaScript : calling function<_nojump_jump_> : the function not found.\r\n");
}

// Without a frame the answer is false even for a label that a.scb has. Once a frame exists, a null
// script means the current one, and a script not yet run, such as B, is loaded to be asked. Frame
// indexes outside the stack, negative ones included, give null.
TEST_F(ScriptCallFramesTest, HasScriptLabelAndFrameQueries) {
    EXPECT_FALSE(host_->HasScriptLabel(Script("a").c_str(), "top"));
    EXPECT_EQ(host_->GetCallFrameScript(0), nullptr);
    ASSERT_TRUE(host_->ExecScript(Script("a"), "top"));
    EXPECT_TRUE(host_->HasScriptLabel(nullptr, "top"));
    EXPECT_FALSE(host_->HasScriptLabel(nullptr, "other"));
    EXPECT_TRUE(host_->HasScriptLabel(Script("B").c_str(), "L"));
    EXPECT_FALSE(host_->HasScriptLabel(Script("none").c_str(), "L"));
    EXPECT_STREQ(host_->GetCallFrameScript(0), "a");
    EXPECT_STREQ(host_->GetCallFrameLabel(0), "top");
    EXPECT_EQ(host_->GetCallFrameScript(1), nullptr);
    EXPECT_EQ(host_->GetCallFrameLabel(-1), nullptr);
}

// "\x83\x5C" is a double-byte character whose trail byte is a backslash's
// byte: the name splits at the real backslash only.
TEST_F(ScriptCallFramesTest, AScriptNamedWithATrailByteBackslashRunsItsOwnLabelFunctions) {
    // Splitting at the last 0x5C byte would leave only ".scb" as the name. The frame keeps the raw
    // bytes, while the function names use "a__", one underscore for each of the two bytes.
    const std::string path = "script\\a\x83\x5C.scb";
    AddFile(path, FrameScript("a__"));
    ASSERT_TRUE(host_->ExecScript(path, "top"));
    EXPECT_TRUE(host_->RunScript());
    EXPECT_EQ(Frames(), (std::vector<std::string>{"a\x83\x5C:top"}));
    EXPECT_EQ(Global("trace"), "ja__:top;la__:top;");
    EXPECT_TRUE(host_->HasScriptLabel(path.c_str(), "L"));
}

TEST(ScriptCallFrameNamesTest, BaseNameAndSymbol) {
    // Both kinds of slash separate folders, and only the last extension is removed.
    EXPECT_EQ(ScriptBaseName("script\\sub/name.ext.scb"), "name.ext");
    EXPECT_EQ(ScriptBaseName("plain"), "plain");
    EXPECT_EQ(ScriptBaseName(std::string(300, 'n') + ".scb").size(), 255u);
    EXPECT_EQ(ScriptSymbol("a-b c_9"), "a_b_c_9");
    // A double-byte character (lead 0x83) becomes "__"; a lone lead byte "_".
    EXPECT_EQ(ScriptSymbol("\x83\x41x"), "__x");
    EXPECT_EQ(ScriptSymbol("ab\x83"), "ab_");
    // A single-byte katakana is one odd byte.
    EXPECT_EQ(ScriptSymbol("\xB1"), "_");
    EXPECT_EQ(ScriptLabelFunction("_%s_loop_", "a"), "_a_loop_");
    // The full name would take 307 characters (1 + 300 + 6); the result is held to 255.
    EXPECT_EQ(ScriptLabelFunction("_%s_loop_", std::string(300, 's')).size(), 255u);
}

}  // namespace
