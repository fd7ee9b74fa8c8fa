// The host: loading scripts, error reports with the Lua call stack, print,
// coroutine_resume and calls by name.
#include "script/lua_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/win/message_queue.h"
#include "script/lua_error_report.h"
#include "script/tests/script_fixture.h"

namespace {

using script_testing::ScriptFixture;

class LuaScriptTest : public ScriptFixture {
protected:
    // Counts log writes that contain `part`, not occurrences: a write with the text in it twice
    // counts once.
    int CountWrites(const std::string& part) const {
        int count = 0;
        for (const std::string& write : writes_)
            count += write.find(part) != std::string::npos ? 1 : 0;
        return count;
    }
    const std::string* FindWrite(const std::string& part) const {
        for (const std::string& write : writes_) {
            if (write.find(part) != std::string::npos) return &write;
        }
        return nullptr;
    }
};

// A C function that calls a missing global by name, as game code called from
// a script might.
int CallMissing(lua_State*) {
    // The failure is reported by the host and the result is ignored here, so Lua sees a normal
    // return. The tests use this to check that the outer call or load still notices the nested
    // error.
    GetScriptHost()->CallGlobalFunction("no_such_function", nullptr, 0, nullptr);
    return 0;
}

// The script adds 1 to `n` at each run, so `n` counts the runs. A loaded script is remembered by
// its exact path string: the repeated load succeeds without running, while the same path in other
// case is a new one and runs, which makes 2.
TEST_F(LuaScriptTest, LoadScriptRunsEachPathStringOnce) {
    AddFile("script\\count.scb", "n = (n or 0) + 1");
    AddFile("SCRIPT\\count.scb", "n = (n or 0) + 1");
    EXPECT_TRUE(host_->LoadScript("script\\count.scb"));
    EXPECT_TRUE(host_->LoadScript("script\\count.scb"));
    EXPECT_EQ(Eval("n"), "1");
    EXPECT_TRUE(host_->LoadScript("SCRIPT\\count.scb"));
    EXPECT_EQ(Eval("n"), "2");
}

TEST_F(LuaScriptTest, MissingOrEmptyScriptLogsAndKeepsErrorCount) {
    AddFile("script\\empty.scb", "");
    // Starts at a value other than 0, so that both a reset and an increment would show.
    script_error_count = 3;
    const int top = lua_gettop(L());
    EXPECT_FALSE(host_->LoadScript("script\\none.scb"));
    EXPECT_FALSE(host_->LoadScript("script\\empty.scb"));
    EXPECT_EQ(script_error_count, 3);
    EXPECT_EQ(lua_gettop(L()), top);
    // Both failures end in the same "script is not found" line; the line before it tells a missing
    // file from an empty one.
    EXPECT_EQ(Log(),
              "File not found. \"script\\none.scb\"\r\n"
              "error: LoadScript: script is not found. script\\none.scb\r\n"
              "LoadScript: the file is empty. script\\empty.scb\r\n"
              "error: LoadScript: script is not found. script\\empty.scb\r\n");
}

TEST_F(LuaScriptTest, LoadingIntoAClosedHostSaysSo) {
    AddFile("script\\trial.scb", "x = 1");
    // The file exists, so the failure can come only from the closed host, and the log must say so
    // instead of blaming the file.
    host_->Close();
    EXPECT_FALSE(host_->LoadScript("script\\trial.scb"));
    EXPECT_EQ(Log(), "error: LoadScript: the script host is not open. script\\trial.scb\r\n");
}

// A script that never returns would hold the frame, and with it the
// shut-down, for ever: once the program is to end it is stopped with an error.
TEST_F(LuaScriptTest, EndlessLoopStopsWithAnErrorOnceTheProgramIsToEnd) {
    ASSERT_TRUE(Run("function spin() while true do end end"));
    // While the program runs, a long loop is left alone.
    ASSERT_TRUE(Run("for i = 1, 10 * " + std::to_string(kInstructionsPerEndCheck) + " do end"));
    // A deadline already past, so the next check made while the script runs stops it and the test
    // does not wait.
    win::SetQuitDeadline(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
    // The stop surfaces as an ordinary runtime error: the call returns false, the count goes up
    // and a report is written.
    EXPECT_FALSE(host_->CallGlobalFunction("spin", nullptr, 0, nullptr));
    EXPECT_EQ(script_error_count, 1);
    EXPECT_EQ(CountWrites("calling function<spin> : SCRIPT RUNTIME ERROR : "), 1);
    EXPECT_EQ(CountWrites("the program is ending"), 1);
}

TEST_F(LuaScriptTest, AScriptPastTheMemoryLimitGetsAMemoryError) {
    // Leaves 4 MiB above what the state uses now. `grow` doubles a one-byte string, so after 22
    // doublings the string alone would take 4 MiB and the allocation has to fail by then.
    host_->set_memory_limit_for_testing(host_->memory_used() + (std::size_t{4} << 20));
    ASSERT_TRUE(Run("function grow() local s = 'x' while true do s = s .. s end end"));
    EXPECT_FALSE(host_->CallGlobalFunction("grow", nullptr, 0, nullptr));
    // Lua does not run the error handler for a memory error, so the report has its own heading and
    // the bare message.
    EXPECT_EQ(CountWrites("calling function<grow> : SCRIPT MEMORY ERROR : not enough memory"), 1);
    // The state stays usable once the garbage is gone.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(LuaScriptTest, SyntaxErrorIsReportedAndNotRemembered) {
    AddFile("script\\bad.scb", "x = = 1");
    const int top = lua_gettop(L());
    EXPECT_FALSE(host_->LoadScript("script\\bad.scb"));
    EXPECT_EQ(lua_gettop(L()), top);
    ASSERT_EQ(writes_.size(), 1u);
    // rfind with position 0 can match only at the very start, so this checks what the line begins
    // with.
    EXPECT_EQ(writes_[0].rfind("script/LuaScript : loading buffer : SCRIPT SYNTAX ERROR : [string "
                               "\"script\\bad.scb\"]:1:",
                               0),
              0u)
        << writes_[0];
    EXPECT_EQ(script_error_count, 1);
    // Not remembered: a mended file loads.
    AddFile("script\\bad.scb", "x = 1");
    EXPECT_TRUE(host_->LoadScript("script\\bad.scb"));
    EXPECT_EQ(script_error_count, 0);
}

TEST_F(LuaScriptTest, RuntimeErrorGivesOneReportLineWithCallStack) {
    const std::string chunk =
        "local function inner(x)\n"
        "  local _hidden = 1\n"
        "  local shown = 'v'\n"
        "  error('boom/here')\n"
        "end\n"
        "inner(5)\n";
    const int top = lua_gettop(L());
    EXPECT_FALSE(host_->LoadScriptBuffer("script/err.lua", chunk.data(), chunk.size()));
    EXPECT_EQ(lua_gettop(L()), top);
    ASSERT_EQ(writes_.size(), 1u);
    const std::string& line = writes_[0];
    EXPECT_EQ(line.rfind("script/LuaScript : executing buffer : SCRIPT RUNTIME ERROR : "
                         "[string \"script\\err.lua\"]:4: boom\\here\r\n"
                         "-- Lua call stack\r\n"
                         "\"[string \"script/err.lua\"]\"(4): inner() x=5 shown=\"v\"\r\n"
                         "\"[string \"script/err.lua\"]\"(6): inner=fun(",
                         0),
              0u)
        << line;
    // The last seven characters: the bracket closing the dumped function value, the two dashes
    // that end the call stack, and two line ends.
    EXPECT_EQ(line.substr(line.size() - 7), ")--\r\n\r\n") << line;
    // Locals whose names begin with an underscore are left out of the dump.
    EXPECT_EQ(line.find("_hidden"), std::string::npos);
    // Lua's name for stack slots that belong to no named local; they are left out too.
    EXPECT_EQ(line.find("(*temporary)"), std::string::npos);
    EXPECT_EQ(script_error_count, 1);
}

// `t` contains itself and `deep` is nested 100 levels, so a dump that followed tables without a
// bound would not end, or would run very deep. Met again inside itself, `t` is shown by an address
// instead of its contents.
TEST_F(LuaScriptTest, CyclicAndNestedTablesDumpAndEnd) {
    EXPECT_FALSE(
        Run("local t = {1, 'two'}\n"
            "t.self = t\n"
            "local deep = {} local d = deep for i = 1, 100 do d.next = {} d = d.next end\n"
            "error('cycle')\n"));
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_NE(writes_[0].find(" t={1,\"two\", \"self\"={0x"), std::string::npos) << writes_[0];
    EXPECT_NE(writes_[0].find(" deep={\"next\"={\"next\"="), std::string::npos);
}

// newproxy(true) makes a userdata with a metatable of its own, which is how a script can give it a
// __tostring. The dump must show that function's text.
TEST_F(LuaScriptTest, UserdataWithToStringIsDumpedThroughIt) {
    EXPECT_FALSE(
        Run("local u = newproxy(true)\n"
            "getmetatable(u).__tostring = function() return 'named' end\n"
            "error('x')\n"));
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_NE(writes_[0].find(",0,named>"), std::string::npos) << writes_[0];
}

// The chunk itself runs to its end, but the call nested in it reported an error, so the load
// returns false. The log holds just the nested report; the load adds none of its own.
TEST_F(LuaScriptTest, NestedReportedErrorFailsTheLoadWithoutOwnReport) {
    lua_register(L(), "call_missing", CallMissing);
    const int top = lua_gettop(L());
    EXPECT_FALSE(Run("call_missing()"));
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(
        Log(),
        "script/LuaScript : calling function<no_such_function> : the function not found.\r\n");
}

TEST_F(LuaScriptTest, PrintWritesTabSeparatedValues) {
    EXPECT_TRUE(Run("print('a', 1, nil)"));
    EXPECT_EQ(Log(), "a\t1\tnil\r\n");
}

// The first resume passes a = 1 and gets 2 from the yield, the second makes b = 5 and gets 10 as
// the return value, and the third finds the coroutine dead. Failures come back as false and a
// text, so the chunk that resumes still succeeds.
TEST_F(LuaScriptTest, CoroutineResumeResultsAndErrors) {
    EXPECT_TRUE(
        Run("co = coroutine.create(function(a) local b = coroutine.yield(a + 1) return b * 2 end)\n"
            "ok1, v1 = coroutine_resume(co, 1)\n"
            "ok2, v2 = coroutine_resume(co, 5)\n"
            "ok3, v3 = coroutine_resume(co)\n"));
    EXPECT_EQ(Eval("tostring(ok1) .. v1"), "true2");
    EXPECT_EQ(Eval("tostring(ok2) .. v2"), "true10");
    EXPECT_EQ(Eval("tostring(ok3) .. v3"), "falsecannot resume dead coroutine");

    EXPECT_TRUE(
        Run("bad = coroutine.create(function() local inside = 7 error('bad') end)\n"
            "okb, vb = coroutine_resume(bad)\n"));
    EXPECT_EQ(Eval("okb"), "false");
    const std::string message = Eval("vb");
    EXPECT_NE(message.find("bad\r\n-- Lua call stack\r\n"), std::string::npos) << message;
    // The call stack is that of the failed coroutine, with its locals, not that of the chunk that
    // resumed it.
    EXPECT_NE(message.find("inside=7"), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.size() - 4), "--\r\n");

    // A wrong argument type is different: it raises an error in the caller instead of returning
    // false.
    EXPECT_NE(ErrorOf("coroutine_resume(1)")
                  .find("bad argument #1 to 'coroutine_resume' (coroutine expected)"),
              std::string::npos);
}

// A plain table cannot be called, so it is reported just like a missing name, and the stack must
// be left as it was.
TEST_F(LuaScriptTest, CallGlobalFunctionOnTableLogsNotFound) {
    EXPECT_TRUE(Run("t = {}"));
    writes_.clear();
    const int top = lua_gettop(L());
    EXPECT_FALSE(host_->CallGlobalFunction("t", nullptr, 0, nullptr));
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(script_error_count, 1);
    EXPECT_EQ(Log(), "script/LuaScript : calling function<t> : the function not found.\r\n");
}

// The results are added behind "kept". The returned table has no entry type of its own and is
// stored as nil, so the values after it keep their positions: 6 at 1, nil at 2 and "true" .. "s"
// at 3.
TEST_F(LuaScriptTest, CallGlobalFunctionCollectsResultsAfterExistingEntries) {
    EXPECT_TRUE(Run("function f(a, b, c) return a + 1, {}, tostring(b) .. tostring(c) end"));
    ScriptValueList args;
    args.AddNumber(5);
    args.AddBoolean(true);
    args.AddString("s");
    ScriptValueList results;
    results.AddString("kept");
    const int top = lua_gettop(L());
    EXPECT_TRUE(host_->CallGlobalFunction("f", &results, 3, &args));
    EXPECT_EQ(lua_gettop(L()), top);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_STREQ(results.GetString(0), "kept");
    EXPECT_EQ(results.entries()[1].type, ScriptValueList::kNumber);
    EXPECT_EQ(results.entries()[1].number, 6.0);
    EXPECT_EQ(results.entries()[2].type, ScriptValueList::kNil);
    EXPECT_STREQ(results.GetString(3), "trues");
    // GetString gives null for an entry that is not a string as well as for an index past the end,
    // so callers must check before using the text.
    EXPECT_EQ(results.GetString(1), nullptr);
    EXPECT_EQ(results.GetString(9), nullptr);
}

TEST_F(LuaScriptTest, CallGlobalFunctionFailurePathsKeepStackAndCount) {
    lua_register(L(), "call_missing", CallMissing);
    EXPECT_TRUE(
        Run("function fails() local y = 2 error('no') end\n"
            "function outer() call_missing() return 1 end\n"));
    const int top = lua_gettop(L());
    writes_.clear();
    EXPECT_FALSE(host_->CallGlobalFunction("fails", nullptr, 1, nullptr));
    EXPECT_EQ(lua_gettop(L()), top);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(
        writes_[0].rfind("script/LuaScript : calling function<fails> : SCRIPT RUNTIME ERROR : ", 0),
        0u);
    // The stack has a single frame, and the dashes that end the report follow its one local
    // directly.
    EXPECT_NE(writes_[0].find("\"(1): y=2--"), std::string::npos) << writes_[0];
    EXPECT_EQ(script_error_count, 1);

    // Lua returned normally, but a nested call reported an error.
    EXPECT_FALSE(host_->CallGlobalFunction("outer", nullptr, 1, nullptr));
    EXPECT_EQ(lua_gettop(L()), top);
    // Still 1 and not 2: the error of the earlier call is not carried over into this one.
    EXPECT_EQ(script_error_count, 1);

    // A successful call resets the count.
    EXPECT_TRUE(Run("function ok() end"));
    EXPECT_TRUE(host_->CallGlobalFunction("ok", nullptr, 0, nullptr));
    EXPECT_EQ(script_error_count, 0);
}

TEST_F(LuaScriptTest, LongFunctionNameContextIsCut) {
    const std::string name(400, 'n');
    EXPECT_FALSE(host_->CallGlobalFunction(name.c_str(), nullptr, 0, nullptr));
    ASSERT_EQ(writes_.size(), 1u);
    // The context is cut to 299 characters. "calling function<" takes 17 of them, so 282 of the
    // 400 letters remain and the closing bracket is lost, while the message after the context is
    // written whole.
    EXPECT_EQ(writes_[0], "script/LuaScript : calling function<" + std::string(299 - 17, 'n') +
                              " : the function not found.\r\n");
}

TEST_F(LuaScriptTest, LongReportTextIsCut) {
    EXPECT_FALSE(Run("error(string.rep('m', 6000))"));
    ASSERT_EQ(writes_.size(), 1u);
    const std::string prefix = "script/LuaScript : executing buffer : ";
    // The limit of 4095 covers the report text without the prefix; the 2 is the line end added
    // after the cut. The 6000 letters fill that space, so the call stack no longer fits.
    EXPECT_EQ(writes_[0].size(), prefix.size() + 4095 + 2);
    EXPECT_EQ(writes_[0].rfind(prefix + "SCRIPT RUNTIME ERROR : [string \"chunk1\"]:1: mmm", 0),
              0u);
}

// After Close the state is null, and both calls must return false without touching it.
TEST_F(LuaScriptTest, ClosedHostFailsQuietly) {
    host_->Close();
    EXPECT_EQ(L(), nullptr);
    EXPECT_FALSE(host_->CallGlobalFunction("f", nullptr, 0, nullptr));
    EXPECT_FALSE(host_->LoadScriptBuffer("x", "x=1", 3));
}

// Open on a host that is already open replaces its state: earlier globals are gone, and the host's
// own tables and functions are registered anew.
TEST_F(LuaScriptTest, OpenStartsFreshStateWithGlobals) {
    EXPECT_TRUE(Run("leftover = 1"));
    host_->Open();
    EXPECT_EQ(Eval("leftover"), "nil");
    EXPECT_EQ(Eval("type(bit32) .. type(flag32) .. type(coroutine_resume) .. type(print)"),
              "tabletablefunctionfunction");
    EXPECT_TRUE(host_->notify_all());
}

TEST(NormalizePathSeparatorsTest, SlashesAndSlashBackslashPairsBecomeOneBackslash) {
    // A slash directly followed by a backslash gives one backslash, but two slashes give two, so
    // "d//e" keeps a double separator.
    EXPECT_EQ(NormalizePathSeparators("a/b/\\c\\d//e"), "a\\b\\c\\d\\\\e");
    // A trail byte 0x5C of a double-byte character stays.
    EXPECT_EQ(NormalizePathSeparators("\x95\x5C/x"), "\x95\x5C\\x");
}

}  // namespace
