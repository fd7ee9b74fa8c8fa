// The variable script functions over the stores.
#include <gtest/gtest.h>

#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "script/api/script_api.h"
#include "script/script_variables.h"
#include "script/tests/script_fixture.h"

namespace {

class VariableApiTest : public script_testing::ScriptFixture {
protected:
    void OpenHost() override {
        // Registering comes first, because the base class opens the Lua state and the script
        // functions have to be known by then.
        RegisterScriptApi();
        ScriptFixture::OpenHost();
    }
    void TearDown() override {
        // The state is closed before the opening hook is cleared and the variables are emptied, so
        // no script can use them in between. Without the last reset the variables would carry over
        // into the next test.
        ScriptFixture::TearDown();
        SetScriptApiOpen(nullptr);
        reset_script_variables_for_testing();
    }
};

TEST_F(VariableApiTest, ScriptFunctionsReadAndWriteTheViews) {
    struct Case {
        const char* chunk;
        const char* expression;
        const char* value;
    };
    // All rows run in one state and the stores are not emptied in between, so their order matters:
    // the last row reads the 1 that the row before it put into the script variable 'g'. Whole
    // numbers drop the fraction towards zero, and values that do not fit an int, such as 0/0 and
    // 3e10, become -2147483648. The two halves of a variable share the 8 bytes of its real value,
    // so 0.5, whose low half is zero, reads as 0.
    const Case cases[] = {
        {"SetVar('a', 1.9)", "GetVar('a')", "1"},
        {"SetVar('a', -1.9)", "GetVar('a')", "-1"},
        {"SetVar('a', 0/0)", "GetVar('a')", "-2147483648"},
        {"SetVar('a', 3e10)", "GetVar('a')", "-2147483648"},
        {"SetVarF('b', 0.5)", "GetVar('b')", "0"},
        {"SetVarF('b', 0.5)", "GetVarF('b')", "0.5"},
        // The real view of an integer cell: the smallest subnormal double.
        {"SetVar('x', 1)", "GetVarF('x') == 4.9406564584124654e-324", "true"},
        {"_SetVarB('p', 3, -4)",
         "_GetVarB1st('p') .. ',' .. _GetVarB2nd('p') .. ',' .. GetVar('p')", "3,-4,3"},
        {"SetVar('Flag', 1)", "GetVar('flag')", "0"},
        {"SetVar('h', 0)", "HasVar('h')", "true"},
        {"SetVar('h', 0) EraseVar('h') EraseVar('none')", "HasVar('h')", "false"},
        // The global store is separate and survives the script store's reset.
        {"SetVar('g', 1) SetGlobalVar('g', 2.5)", "GetVar('g') .. GetGlobalVar('g')", "12"},
        {"SetGlobalVar('g', 2) InitGlobalVar()", "tostring(HasGlobalVar('g')) .. GetVar('g')",
         "false1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
    // Adding a name twice keeps one entry.
    ASSERT_TRUE(Run("_AddMemoryVerName('m') _AddMemoryVerName('m')"));
    EXPECT_EQ(memory_var_names(), std::vector<std::string>{"m"});
}

// The script function writes the variable's value into the system memory
// file; a name starting with "*" writes every memory variable.
TEST_F(VariableApiTest, RedefinitionMemoryVarWritesTheSystemMemoryFile) {
    const std::wstring path = SaveFilePath(kMemoryFile);
    save_data_t memory;
    memory.header.marker = -1;
    // The file starts with a value for 'Kept' that differs from the one the script sets, which
    // shows whether a call rewrote it.
    memory.data = WriteScriptVariables({{"Kept", {1, 0}}});
    ASSERT_TRUE(WriteSaveFile(path.c_str(), memory, true));
    // Reads the file again on each call, so the checks see what was saved and not what is in
    // memory.
    const auto file_cells = [&] {
        save_data_t read;
        script_var_map_t cells;
        EXPECT_TRUE(ReadSaveFile(path.c_str(), read));
        EXPECT_TRUE(LoadScriptVariables(cells, read.data));
        return cells;
    };
    // Only 'Single' is written, although it was never added as a memory name. 'Kept' stays at 1 in
    // the file while the script already has 5, and 'Other' is not in the file yet.
    ASSERT_TRUE(
        Run("_AddMemoryVerName('Kept') _AddMemoryVerName('Other') "
            "SetVar('Kept', 5) SetVar('Other', 6) SetVar('Single', 7) "
            "_RedefinitionMemoryVar('Single')"));
    EXPECT_EQ(file_cells(), (script_var_map_t{{"Kept", {1, 0}}, {"Single", {7, 0}}}));
    // Now the registered names go out with their current values, 5 and 6. 'Single' is not
    // registered, so the file keeps the earlier 7 and not the new 8; entries outside the list are
    // preserved.
    ASSERT_TRUE(Run("SetVar('Single', 8) _RedefinitionMemoryVar('*all')"));
    EXPECT_EQ(file_cells(),
              (script_var_map_t{{"Kept", {5, 0}}, {"Other", {6, 0}}, {"Single", {7, 0}}}));
    ASSERT_TRUE(Run("_RedefinitionMemoryVar('')"));
    EXPECT_EQ(file_cells().size(), 3u);
}

TEST_F(VariableApiTest, WrongArgumentsRaiseTheBindingError) {
    EXPECT_NE(ErrorOf("SetVar('a')").find("error in function 'SetVar'."), std::string::npos);
    EXPECT_NE(ErrorOf("GetVar('a', 1)").find("error in function 'GetVar'."), std::string::npos);
    // The arguments are checked before the store is touched, so a refused call does not create the
    // variable.
    EXPECT_FALSE(script_variables().contains("a"));
}

TEST_F(VariableApiTest, IncludeRunsAScriptFileOrAnswersFalse) {
    // The file is added under the script path of the bare name "more", the name the script gives.
    // Its code runs in the same state, so the global it sets can be read afterwards, and a missing
    // file answers false without raising an error.
    AddFile(PathOf(path_category::kScript, "more"), "included = 7");
    EXPECT_EQ(Eval("_include('more')"), "true");
    EXPECT_EQ(Global("included"), "7");
    EXPECT_EQ(Eval("_include('absent')"), "false");
}

}  // namespace
