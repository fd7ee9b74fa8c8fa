// The party, valet, youkon, youriki and shortcut script functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "script/api/tests/data_api_fixture.h"

namespace {

// Names the functions whose registration and argument checks are tested. A name added here also
// needs the count in the first test raised.
const char* const kFunctions[] = {
    "_BTL_ResetStatus", "BTL_ResetItem", "BTL_ResetGameData", "BTL_TestLatestValetLevel",
    "_BTL_TestStatus", "_BTL_TestStatus2", "_BTL_TestPoint", "_BTL_SetBogy", "BTL_NormalizeSpoofer",
    "BTL_IsExistPlayer", "BTL_EnterPlayer", "BTL_LeavePlayer", "BTL_GetActivePlayer",
    "_BTL_SetActivePlayer", "BTL_NextActivePlayer", "BTL_PrevActivePlayer", "BTL_IsPlayerAlive",
    "BTL_IsBossAlive", "BTL_GetPlayerLevel", "BTL_GetPlayerBestLevel", "BTL_GetPlayerExp",
    "BTL_SetPlayerLevel", "BTL_SetPlayerExp", "_BTL_IsValetAlive", "BTL_IsValetExist",
    "BTL_IsValetActive", "BTL_GetValetLevel", "BTL_GetValetExp", "BTL_GetValetMinLevel",
    "_BTL_GetValetMaxLevel", "BTL_GetRemainExp", "BTL_GetTenderExp", "BTL_GetValetCount",
    "BTL_SetValetActive", "BTL_SetValetLevel", "BTL_SetValetExp", "BTL_AddValetExp",
    "BTL_BuildUpValet", "BTL_EraseValet", "BTL_ResetActiveValets", "BTL_OnChangeMP",
    "BTL_OnInitializedFloor",
    // Youkon, youriki and shortcuts.
    "BTL_GetYoukon", "BTL_GetYoukonLimit", "BTL_SetYoukon", "BTL_AddYoukon", "_BTL_GetValetYoukon",
    "_BTL_GetValetYoukonLimit", "BTL_SetValetYoukon", "BTL_AddValetYoukon",
    "BTL_ComputeSetYoukonCost", "BTL_ComputeAddYoukonCost", "BTL_GetValetYourikiLimit",
    "BTL_GetValetYouriki", "BTL_SetValetYouriki", "BTL_AddValetYouriki", "_BTL_IsActiveYouriki",
    "BTL_CheckYouriki", "BTL_ActivateYouriki", "BTL_InactivateYouriki", "BTL_GetValetYourikiRank",
    "BTL_GetValetYourikiRankLimit", "BTL_GetValetYourikiRankSkill", "BTL_SetValetYourikiRank",
    "BTL_AddValetYourikiRank", "_BTL_SetShortcut", "BTL_IsDemoMode"};

// Puts the new-game engine back last, after the fixture has finished, so that what one test did
// with it does not reach the next.
class PartyApiTest : public script_testing::DataApiFixture {
protected:
    void TearDown() override {
        DataApiFixture::TearDown();
        vessik::data::reset_new_game_engine_for_testing();
    }
};

TEST_F(PartyApiTest, EveryFunctionIsRegisteredAndChecksItsArguments) {
    // Guards the table itself: a line lost by mistake would otherwise just go untested.
    EXPECT_EQ(std::size(kFunctions), 67u);
    ExpectRegisteredAndChecked(kFunctions);
    // Three ways to fail: a wrong type in first place, a wrong type after a valid argument, and an
    // argument to a function that takes none, where the expected type reads '[no object]'. Only
    // part of the message is searched for, as other text surrounds it.
    EXPECT_NE(ErrorOf("BTL_SetPlayerLevel('x')").find("argument #1 is 'string'; 'number' expected"),
              std::string::npos);
    EXPECT_NE(
        ErrorOf("BTL_SetValetActive(1, 2)").find("argument #2 is 'number'; 'boolean' expected"),
        std::string::npos);
    EXPECT_NE(
        ErrorOf("BTL_GetPlayerExp(1)").find("argument #1 is 'number'; '[no object]' expected"),
        std::string::npos);
}

TEST_F(PartyApiTest, ScriptsChangeThePartyThroughTheGameData) {
    struct Case {
        const char* chunk;
        const char* expression;
        const char* value;
    };
    // The rows share one game and depend on their order; an empty chunk carries on from the row
    // before. Setting the youkon returns the change, not the new value: from 12, -1.5 ends at 0
    // and returns -12. Character 0 is refused. With 3 and 5 entered, the first step goes to 3 and
    // the next to 5.
    const Case cases[] = {
        {"r = BTL_SetYoukon(12.9)", "r .. ',' .. BTL_GetYoukon()", "12,12"},
        {"r = BTL_SetYoukon(-1.5)", "r .. ',' .. BTL_GetYoukon()", "-12,0"},
        {"r = BTL_AddYoukon(0)", "r", "0"},
        {"r = tostring(BTL_EnterPlayer(0))", "r .. tostring(BTL_IsExistPlayer(0))", "falsefalse"},
        {"BTL_EnterPlayer(3) BTL_EnterPlayer(5)", "BTL_NextActivePlayer()", "3"},
        {"", "BTL_NextActivePlayer() .. ',' .. BTL_GetActivePlayer()", "5,5"},
        {"", "tostring(_BTL_SetShortcut(3, 0, 0, 0)) .. tostring(_BTL_SetShortcut(0, 2, 0, 0))",
         "falsetrue"},
        {"", "tostring(BTL_SetValetActive(7, true)) .. tostring(BTL_IsValetActive(7))",
         "falsefalse"},
        {"", "tostring(BTL_IsDemoMode()) .. tostring(_BTL_IsActiveYouriki(0))", "falsetrue"},
        {"", "tostring(_BTL_ResetStatus(nil)) .. BTL_GetPlayerLevel()", "true1"},
    };
    for (const Case& c : cases) {
        // The chunks store their result in the global "r", which outlives the chunk and is read by
        // the expression afterwards.
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        // Many expressions change the game themselves, so each is evaluated exactly once. They are
        // built from left to right: in "Next .. Get" the second call already sees the step.
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
}

// Without a battle the switch only moves "ivalue" 0: from an absent id
// forwards to the smallest and backwards to the largest; a lone character
// has no neighbour.
TEST_F(PartyApiTest, AnAbsentCharacterStepsToAnEndAndALoneOneNowhere) {
    struct Case {
        const char* chunk;
        const char* expression;
        const char* value;
    };
    // These rows build on each other as well. Character 4 is entered and made active, then gets 0
    // in both directions while alone. Once 4 has left a party of 2 and 6, stepping back gives 6,
    // the largest, and not 2, the nearest below.
    const Case cases[] = {
        {"BTL_EnterPlayer(4)", "BTL_NextActivePlayer()", "4"},
        {"", "BTL_NextActivePlayer() .. ',' .. BTL_PrevActivePlayer()", "0,0"},
        {"BTL_EnterPlayer(2) BTL_EnterPlayer(6) BTL_LeavePlayer(4)",
         "BTL_PrevActivePlayer() .. ',' .. BTL_GetActivePlayer()", "6,6"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.chunk)) << c.chunk;
        EXPECT_EQ(Eval(c.expression), c.value) << c.chunk;
    }
}

// The float value of the player's test set-up is truncated with the
// binding's checks: NaN and numbers beyond the 32-bit range give
// -2147483648.
TEST_F(PartyApiTest, TestStatus2TruncatesTheFloatValueWithTheBindingsChecks) {
    struct Case {
        const char* argument;
        float single;
    };
    // In Lua 0/0 is NaN and -1/0 is minus infinity, so neither raises an error before the call.
    // Truncation goes towards zero: -2.9 gives -2, not -3. The limit value is a power of two and
    // so exact in a float, which allows a plain equality check.
    for (const Case& c : {Case{"2.9", 2.0f}, Case{"-2.9", -2.0f}, Case{"0/0", -2147483648.0f},
                          Case{"1e12", -2147483648.0f}, Case{"-1/0", -2147483648.0f}}) {
        ASSERT_TRUE(
            Run(std::string("_BTL_TestStatus2(1, 2, 7, ") + c.argument + ", 5, 0, 0, 0, 0)"));
        const vessik::data::status_value_t& status = vessik::data::status_instance().get();
        EXPECT_EQ(status.single, c.single) << c.argument;
        // The whole numbers on either side of the float argument must arrive unchanged, whatever
        // the float turned into.
        EXPECT_EQ(status.first, 7) << c.argument;
        EXPECT_EQ(status.second, 5) << c.argument;
    }
}

TEST_F(PartyApiTest, ResetGameDataWritesNewSeedsEachCall) {
    // Resets the game data and reads the seeds back from "ivalue" 8 to 11, four numbers in all.
    // They are returned as a copy, so a later reset cannot alter an earlier result.
    const auto seeds = [this] {
        EXPECT_EQ(Eval("tostring(BTL_ResetGameData())"), "true");
        std::vector<std::int32_t> values;
        for (std::uint32_t n = 8; n <= 11; ++n) values.push_back(vessik::data::ivalue_at(n));
        return values;
    };
    const std::vector<std::int32_t> first = seeds();
    // The second reset happens inside this check. One differing seed is enough for it to pass.
    EXPECT_NE(first, seeds());
    // Rules out a reset that leaves all four seeds at zero; the list of 4 matches the four values
    // read.
    EXPECT_NE(first, std::vector<std::int32_t>(4, 0));
}

}  // namespace
