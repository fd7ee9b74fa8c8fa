// The battle's script functions driven from Lua: registration, argument
// checks, and a battle made, run and released by a script.
#include <gtest/gtest.h>

#include <string>

#include "battle/system/battle_services.h"
#include "battle/system/lifecycle.h"
#include "battle/system/system.h"
#include "core/process.h"
#include "core/scene_core.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "interface/boxes/operation_guide.h"
#include "script/api/tests/data_api_fixture.h"
#include "script/lua_script.h"

namespace {

namespace battle = vessik::battle;

// Checks the battle's script functions by running Lua snippets and comparing their answers as
// text, and by looking at the battle and game data from C++ afterwards. The fixture supplies the
// Lua host, and Run, Eval and ErrorOf execute a snippet for its success, its value or its error
// message. The current battle, the numbered variables and the operation guides outlast a single
// call, so the tests set up what they depend on and the fixture releases the battle at the end.
// The names listed here feed the registration test.
const char* const kFunctions[] = {"_BTL_Initialize",
                                  "_BTL_InitFloor",
                                  "BTL_FindEntryFloorSerial",
                                  "_BTL_NextFloor",
                                  "_BTL_LoadStratum",
                                  "_BTL_LoadRawStratum",
                                  "_BTL_GetTerrain",
                                  "_BTL_GetFloorName",
                                  "_BTL_GetFloorNameEx",
                                  "BTL_Initialized",
                                  "BTL_ReserveZako",
                                  "BTL_ReserveMutant",
                                  "_BTL_SetActive",
                                  "BTL_SetVisible",
                                  "BTL_IsVisible",
                                  "BTL_IsActive",
                                  "_BTL_Run",
                                  "_BTL_Release",
                                  "_BTL_SetPlayer",
                                  "_Btl_GetOppositeDir",
                                  "_BTL_AddAnyUnit",
                                  "BTL_GetDeadTime",
                                  "_BTL_AddInitialEnemy",
                                  "_BTL_AddInitialRescueEnemy",
                                  "_BTL_AddInitialTrap",
                                  "BTL_AddInitialStop",
                                  "BTL_AddInitialItem",
                                  "_BTL_AddRewardItem",
                                  "BTL_AddedSummons",
                                  "_BTL_LookPlayer",
                                  "BTL_PreLoad",
                                  "BTL_HasRestore",
                                  "BTL_RestoreData",
                                  "_BTL_SetOperationGuide",
                                  "BTL_IsOperationGuide",
                                  "_BTL_GetInputKeyText"};

class BattleApiTest : public script_testing::DataApiFixture {
protected:
    void TearDown() override {
        // Must run before the base class tears down, because the release goes through the Lua
        // host. The resets after it put back state that would otherwise reach the next test.
        Run("_BTL_Release()");
        vessik::data::reset_game_style();
        vessik::core::reset_scene_core_for_testing();
        DataApiFixture::TearDown();
    }
};

TEST_F(BattleApiTest, EveryFunctionIsRegisteredAndChecksItsArguments) {
    ExpectRegisteredAndChecked(kFunctions);
    // A number is refused where a boolean is declared, although Lua itself would treat 1 as true.
    EXPECT_NE(ErrorOf("_BTL_SetActive(1, false)").find("'boolean' expected"), std::string::npos);
}

// Without a battle these functions must answer 0 or false instead of raising an error, while their
// argument checks still apply.
TEST_F(BattleApiTest, FloorContentFunctionsAnswerTheirDefaultsWithoutABattle) {
    EXPECT_EQ(Eval("tostring(_BTL_AddAnyUnit(0, 0, 100, 4, 1, 0, 0, 0))"), "0");
    EXPECT_EQ(Eval("tostring(BTL_GetDeadTime())"), "0");
    EXPECT_EQ(Eval("tostring(_BTL_AddInitialEnemy(0, 3))"), "false");
    // A nil first argument passes the check here, unlike a wrong type.
    EXPECT_EQ(Eval("tostring(_BTL_AddInitialTrap(nil, 0))"), "false");
    EXPECT_EQ(Eval("tostring(BTL_AddInitialStop())"), "false");
    EXPECT_EQ(Eval("tostring(BTL_AddInitialItem())"), "false");
    EXPECT_EQ(Eval("tostring(_BTL_AddRewardItem(0, 0, 4, 1.0, 701, false))"), "0");
    EXPECT_EQ(Eval("tostring(_BTL_AddRewardItem(0, 0, 4, 1.0))"), "0") << "id and flag optional";
    // Three arguments are too few: the fourth is required, and the fifth and sixth may be left
    // out.
    EXPECT_NE(ErrorOf("_BTL_AddRewardItem(0, 0, 4)").find("argument #4"), std::string::npos);
    EXPECT_EQ(Eval("tostring(_BTL_LookPlayer())"), "false");
    EXPECT_TRUE(Run("BTL_PreLoad(0x01000001)")) << "nothing to preload without a battle";
    // Four numbers are required and six more may follow, which makes ten. So three arguments fail
    // at #4 and eleven fail at #11. This name is not in kFunctions, so these calls are what
    // exercise it.
    EXPECT_EQ(Eval("tostring(_BTL_LookBoss(1, 0, 0, 0))"), "false") << "six optional numbers";
    EXPECT_NE(ErrorOf("_BTL_LookBoss(1, 0, 0)").find("argument #4"), std::string::npos);
    EXPECT_NE(ErrorOf("_BTL_LookBoss(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)").find("argument #11"),
              std::string::npos);
    // An optional argument may be missing, but when given it must have the right type.
    EXPECT_NE(ErrorOf("_BTL_LookBoss(1, 0, 0, 0, 'a')").find("argument #5"), std::string::npos);
    ASSERT_TRUE(Run("BTL_AddedSummons()"));
    EXPECT_NE(ErrorOf("_BTL_AddRewardItem(0, 0, 4, 1, 'x')").find("argument #5"),
              std::string::npos);
    EXPECT_EQ(Eval("tostring(_BTL_BossGrabCanceller())"), "false");
    EXPECT_TRUE(Run("_BTL_PopupKotodama(123, 1, true) _BTL_PopupYoukon(2, nil)"));
    // '[no object]' in the message means that no argument may stand at that position.
    EXPECT_NE(ErrorOf("BTL_GetDeadTime(1)").find("'[no object]' expected"), std::string::npos);
    // Six of the eight arguments are given, so the first missing one, #7, is reported.
    EXPECT_NE(ErrorOf("_BTL_AddAnyUnit(0, 0, 100, 4, 1, 0)").find("argument #7"), std::string::npos)
        << "the last two are checked";
}

TEST_F(BattleApiTest, AScriptMakesRunsAndReleasesABattle) {
    EXPECT_EQ(Eval("tostring(_BTL_Run())"), "false") << "no battle yet";
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    const battle::system_t* first = battle::current_system();
    ASSERT_NE(first, nullptr);
    // The second _BTL_Initialize destroys the first battle, after which the raw pointer may not be
    // used. The weak pointer can still tell that the object is gone, without keeping it alive.
    std::weak_ptr<vessik::core::core_t> weak = first->weak_self();
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    EXPECT_TRUE(weak.expired()) << "the old battle is gone";

    ASSERT_TRUE(Run("_BTL_SetActive(false, false) BTL_SetVisible(true)"));
    // Joins both answers into one text, so a mix-up of the active and visible flags would show as
    // \"truefalse\".
    EXPECT_EQ(Eval("tostring(BTL_IsActive()) .. tostring(BTL_IsVisible())"), "falsetrue");
    EXPECT_EQ(Eval("tostring(_BTL_Run())"), "true") << "no party: opened without driver";
    // _BTL_Run answers true even though no driver exists, so its result alone does not prove that
    // one was made.
    EXPECT_TRUE(battle::current_system()->driver.expired());

    ASSERT_TRUE(Run("_BTL_Release()"));
    EXPECT_EQ(battle::current_system(), nullptr);
    // The second _BTL_Initialize had left the first battle's resources in this global; the release
    // must clear it as well.
    EXPECT_EQ(Eval("type(btl_backuped_resource)"), "nil");
}

TEST_F(BattleApiTest, TheReleasedBattleLeavesItsResourcesToTheScriptUntilRelease) {
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    // Making a battle over a living one releases the old one, and that hands its resources to the
    // global checked next.
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    EXPECT_EQ(Eval("type(btl_backuped_resource)"), "userdata") << "from the first battle";
    ASSERT_TRUE(Run("_BTL_Release()"));
    EXPECT_EQ(Eval("type(btl_backuped_resource)"), "nil");
}

// The battle can outlive the Lua state it was made under: its release then
// hands its resources to the state open at that time, or to none.
TEST_F(BattleApiTest, ABattleOutlivingItsLuaStateIsReleasedSafely) {
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    DestroyScriptHost();
    // Called from C++ because no Lua state is left to run the script function in.
    battle::_BTL_Release();
    EXPECT_EQ(battle::current_system(), nullptr);

    // The second half needs a host again, and so does the release in TearDown.
    OpenHost();
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    host_->Open();  // a new state under the living battle
    // Shows that the new state can work on a battle that was made under the previous one.
    ASSERT_TRUE(Run("BTL_ReserveZako()"));
    // Ends the battle through its process, since the script's _BTL_Release would also clear the
    // global that the next line looks at.
    ReleaseProcess(battle::battle_process().body);
    EXPECT_EQ(Eval("type(btl_backuped_resource)"), "userdata") << "in the state open now";
}

// The floor change's flags may be nil or left out, which reads as false: a
// rest floor then turns into the boss floor it announced (with the first
// flag it would advance instead, and without a floor table find none).
TEST_F(BattleApiTest, TheFloorChangeReadsNilAndMissingFlagsAsFalse) {
    constexpr std::uint32_t kFloorWord = 6, kFloorSerial = 7;
    // The two words differ in the upper half, 2 against 3, and share the lower half, 3.
    constexpr std::int32_t kRestFloor = 0x00020003, kBossFloor = 0x00030003;
    // No floor record lies beyond the current one.
    vessik::data::set_ivalue(kFloorSerial, 0x7FFFFFFF);
    // Covers all flags nil, no flags at all, and a false flag followed by nil with the rest
    // missing.
    for (const char* call :
         {"_BTL_NextFloor(nil, nil, nil, nil)", "_BTL_NextFloor()", "_BTL_NextFloor(false, nil)"}) {
        SCOPED_TRACE(call);
        // A successful call changes this word to the boss floor, so each pass has to put the rest
        // floor back.
        vessik::data::set_ivalue(kFloorWord, kRestFloor);
        EXPECT_EQ(Eval(std::string("tostring(") + call + ")"), "true");
        EXPECT_EQ(vessik::data::ivalue_at(kFloorWord), kBossFloor);
    }
    vessik::data::set_ivalue(kFloorWord, kRestFloor);
    EXPECT_EQ(Eval("tostring(_BTL_NextFloor(true, nil, nil, nil))"), "false")
        << "the first flag advances past the rest floor, and no floor follows";
    vessik::data::set_ivalue(kFloorWord, 0);
    EXPECT_EQ(Eval("tostring(_BTL_NextFloor())"), "false") << "no current floor";
    // Nil is accepted as a flag but a number is not.
    EXPECT_NE(ErrorOf("_BTL_NextFloor(1)").find("'boolean' expected"), std::string::npos);
    // Four flags are the most it takes; a fifth argument is an error even when it is nil.
    EXPECT_NE(ErrorOf("_BTL_NextFloor(nil, nil, nil, nil, nil)").find("argument #5"),
              std::string::npos);
}

TEST_F(BattleApiTest, AnUnknownFloorAnswersZero) {
    // An unknown floor number gives 0 from both functions and raises no Lua error.
    EXPECT_EQ(Eval("_BTL_InitFloor(0x7654321, 0, 1, false)"), "0");
    EXPECT_EQ(Eval("BTL_FindEntryFloorSerial(0x7654321)"), "0");
}

TEST_F(BattleApiTest, SetPlayerChoosesThePresentCharacterAndAnswersTheSetUp) {
    // Connects the battle service to the game data for this test; the last line disconnects it
    // again so that later tests start without it.
    vessik::data::set_running_battle(&battle::running_battle_service());
    // The larger number enters first, so the 5 expected below cannot come from simply taking the
    // first one entered.
    ASSERT_TRUE(Run("BTL_EnterPlayer(7) BTL_EnterPlayer(5)"));
    // Character 9 is not present, which forces a new choice.
    vessik::data::set_ivalue(0, 9);
    EXPECT_EQ(Eval("tostring(_BTL_SetPlayer(0, 0, 4))"), "false") << "no battle";
    // The choice is stored in variable 0 even though the call itself answered false for want of a
    // battle.
    EXPECT_EQ(vessik::data::ivalue_at(0), 5) << "the smallest present character";
    // Answers without a battle too, as none has been made at this point.
    EXPECT_EQ(Eval("tostring(_Btl_GetOppositeDir(0, 0, 0))"), "4");
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    EXPECT_EQ(Eval("tostring(_BTL_SetPlayer(0x80000000, 0x80000000, -1))"), "false")
        << "no floor, no room to stand in";
    EXPECT_NE(ErrorOf("_BTL_SetPlayer(1, 2, 3, 4)").find("_BTL_SetPlayer"), std::string::npos)
        << "a fourth argument";
    vessik::data::set_running_battle(nullptr);
}

}  // namespace

namespace {

TEST_F(BattleApiTest, TheRestoreFunctionsAnswerWhetherASavedBattleWaitsAndWasRebuilt) {
    EXPECT_EQ(Eval("tostring(BTL_HasRestore())"), "false");
    EXPECT_EQ(Eval("tostring(BTL_RestoreData())"), "false") << "nothing held";
    // Two bytes that do not form a battle record: enough to count as held data, too little to
    // rebuild from.
    vessik::data::sections().battle = {0x01, 0x02};
    // Reports just that data is held, not that it can be read, as the failing restore that follows
    // shows.
    EXPECT_EQ(Eval("tostring(BTL_HasRestore())"), "true");
    EXPECT_EQ(Eval("tostring(BTL_RestoreData())"), "false") << "no record";
    // The restore uses up the held data even when it fails, so a second attempt finds nothing.
    EXPECT_EQ(Eval("tostring(BTL_HasRestore())"), "false") << "taken all the same";
    // A failed restore must not leave a partly built battle behind.
    EXPECT_EQ(battle::current_system(), nullptr);
    // Compares the message with its line break and indentation, so a change in the wording or
    // layout of argument errors fails here.
    EXPECT_NE(ErrorOf("BTL_RestoreData(1)")
                  .find("error in function 'BTL_RestoreData'.\n     argument #1 is 'number'; "
                        "'[no object]' expected."),
              std::string::npos);
}

TEST_F(BattleApiTest, ScriptsShowAndHideTheOperationGuideAndReadKeyTexts) {
    namespace Interface = vessik::Interface;
    // The guides are kept in a list outside the fixture. It is emptied first so that the count of
    // one below is exact, and emptied again afterwards.
    Interface::release_operation_guides();
    EXPECT_EQ(Eval("tostring(BTL_IsOperationGuide())"), "false");
    ASSERT_TRUE(Run("_BTL_SetOperationGuide(true, 0.25, 0)"));
    EXPECT_EQ(Eval("tostring(BTL_IsOperationGuide())"), "true");
    // Showing the guide once must create a single entry.
    ASSERT_EQ(Interface::operation_guides().size(), 1u);
    EXPECT_EQ(Interface::operation_guides()[0]->alpha, 1.0) << "no fade: shown at once";
    ASSERT_TRUE(Run("_BTL_SetOperationGuide(false, 0, 0)"));
    EXPECT_EQ(Eval("tostring(BTL_IsOperationGuide())"), "false");
    EXPECT_NE(ErrorOf("_BTL_SetOperationGuide('x', 0, 0)").find("argument #1"), std::string::npos);
    EXPECT_NE(ErrorOf("_BTL_SetOperationGuide(true, 'a', 0)").find("argument #2"),
              std::string::npos);
    Interface::release_operation_guides();

    // Nothing is bound to input action 4 by default: nil, not an empty text.
    EXPECT_EQ(Eval("tostring(_BTL_GetInputKeyText(4, 2, false, false))"), "nil");
    // Checks the type alone, so the test does not depend on which key is bound to action 2.
    EXPECT_EQ(Eval("type(_BTL_GetInputKeyText(2, 2, false, false))"), "string");
    // An unknown operation gives the text \"-\", whereas the unbound action above gives nil, so a
    // script has to handle both.
    EXPECT_EQ(Eval("_BTL_GetInputKeyText(1200, 2, true, false)"), "-") << "no such operation";
    EXPECT_NE(ErrorOf("_BTL_GetInputKeyText(1006, 2, 1, false)").find("argument #3"),
              std::string::npos);
    EXPECT_NE(ErrorOf("_BTL_GetInputKeyText('a', 2, true, false)").find("argument #1"),
              std::string::npos);
}

}  // namespace
