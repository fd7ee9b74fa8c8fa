// The game data's value functions and the latest battle outcome, driven from
// Lua: registration, argument checks and the conversions of numbers.
#include <gtest/gtest.h>

#include <string>

#include "data/rules/game_style.h"
#include "script/api/tests/data_api_fixture.h"

namespace {

// Only names, without signatures: the shared check calls each function with ten numbers, so a new
// function just needs its name added here.
const char* const kFunctions[] = {
    "DAT_GetSigned", "DAT_GetUnsigned", "DAT_SetSigned", "DAT_SetUnsigned", "DAT_GetReal",
    "DAT_SetReal", "DAT_GetString", "DAT_SetString", "DAT_IsMazeLike", "DAT_GetMazeRank",
    "DAT_ToName", "_DAT_GetEquipName",
    // The latest battle outcome.
    "BTL_IsSacrifice", "BTL_GetLatestResult", "BTL_GetLatestValue", "BTL_GetLatestFlags",
    "BTL_SetLatestResult", "BTL_SetLatestValue", "BTL_SetLatestFlags"};

class GameValueApiTest : public script_testing::DataApiFixture {
protected:
    // The last step of the variables test sets a game style, and the base fixture does not reset
    // it, so it is done here before the base takes down the rest.
    void TearDown() override {
        vessik::data::reset_game_style();
        DataApiFixture::TearDown();
    }
};

TEST_F(GameValueApiTest, EveryFunctionIsRegisteredAndChecksItsArguments) {
    ExpectRegisteredAndChecked(kFunctions);
    // The shared check only looks for the function's name in the error. These three calls also pin
    // the argument's position and the types, for a missing argument, a number in place of a
    // boolean and one argument too many.
    EXPECT_NE(ErrorOf("DAT_SetString(1)").find("argument #2 is '[no object]'; 'string' expected"),
              std::string::npos);
    EXPECT_NE(ErrorOf("_DAT_GetEquipName(1, 7, 1, nil)").find("argument #3 is 'number'; 'boolean'"),
              std::string::npos);
    EXPECT_NE(ErrorOf("DAT_IsMazeLike(1)").find("argument #1 is 'number'; '[no object]'"),
              std::string::npos);
}

// Variable numbers and unsigned values convert to unsigned 32 bits (-1 or
// less and 2^32 or more give 4294967295, which no write may use); signed
// values outside the 32-bit range give -2147483648.
TEST_F(GameValueApiTest, ScriptsKeepNumberedVariablesInTheGameData) {
    struct Case {
        const char* chunk;
        const char* expression;
        const char* value;
    };
    // The rows run in order on one data store, so a later row can build on an earlier one: setting
    // nil empties the 'aa' stored just before. Fractions are cut towards zero, so -0.5 writes
    // variable 0 and 3.9 writes variable 3. Both views share the same 32 bits: 3000000000 read as
    // signed is 3000000000 - 4294967296 = -1294967296. Names that are not found come back as empty
    // strings, not nil.
    const Case cases[] = {
        {"DAT_SetSigned(5, -1)", "DAT_GetUnsigned(5) .. ',' .. DAT_GetSigned(5)", "4294967295,-1"},
        {"DAT_SetSigned(-1, 9) DAT_SetSigned(2^32, 9)", "DAT_GetSigned(-1) .. DAT_GetSigned(2^32)",
         "00"},
        {"DAT_SetSigned(-0.5, 4)", "DAT_GetSigned(0)", "4"},
        {"DAT_SetSigned(3.9, 3e9)", "DAT_GetSigned(3)", "-2147483648"},
        {"DAT_SetUnsigned(2, 3000000000)", "DAT_GetUnsigned(2) .. ',' .. DAT_GetSigned(2)",
         "3000000000,-1294967296"},
        {"DAT_SetUnsigned(2, -5)", "DAT_GetSigned(2)", "-1"},
        {"DAT_SetUnsigned(2, 0/0)", "DAT_GetUnsigned(2)", "4294967295"},
        {"DAT_SetReal(4, 2.5)", "DAT_GetReal(4) .. ',' .. DAT_GetReal(9)", "2.5,0"},
        {"DAT_SetString(1, 'aa')", "DAT_GetString(1) .. '|' .. DAT_GetString(7) .. '|'", "aa||"},
        {"DAT_SetString(1, nil)", "DAT_GetString(1) .. '|'", "|"},
        {"", "type(DAT_ToName(5)) .. DAT_ToName(5) .. '|'", "string|"},
        {"", "_DAT_GetEquipName(5, 7, false, nil) .. '|'", "|"},
        {"", "tostring(DAT_IsMazeLike()) .. DAT_GetMazeRank()", "false0"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
    // The second argument is the rank read back below. The style is set from C++ and seen by the
    // next Lua call, after the table's last row found "false0" without one.
    vessik::data::set_game_style(0, 2, 0, false);
    EXPECT_EQ(Eval("tostring(DAT_IsMazeLike()) .. DAT_GetMazeRank()"), "true2");
}

TEST_F(GameValueApiTest, TheLatestOutcomeReadsBackAsScriptsSetIt) {
    struct Case {
        const char* chunk;
        const char* expression;
        const char* value;
    };
    // The first row must stay first, as it reads the outcome before anything is written. A result
    // of 0 is not kept and reads back as -1, while 2.7 is cut to 2 and -7.9 to -7. Flags follow
    // the unsigned rule above, so -3 becomes 4294967295.
    const Case cases[] = {
        {"", "BTL_GetLatestResult() .. tostring(BTL_IsSacrifice())", "-1false"},
        {"BTL_SetLatestFlags(4294967295)", "BTL_GetLatestFlags() .. tostring(BTL_IsSacrifice())",
         "4294967295true"},
        {"BTL_SetLatestFlags(-3)", "BTL_GetLatestFlags()", "4294967295"},
        {"BTL_SetLatestResult(0)", "BTL_GetLatestResult()", "-1"},
        {"BTL_SetLatestResult(2.7) BTL_SetLatestValue(-7.9)",
         "BTL_GetLatestResult() .. ',' .. BTL_GetLatestValue()", "2,-7"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
}

}  // namespace
