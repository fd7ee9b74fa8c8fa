// The battle's floor, unit and switch functions and those that answer fixed
// values, driven from Lua: their argument checks, their neutral answers
// without a battle, the floor records, the set-up of a drawn floor and the
// rescue delivery.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/system/auto_save.h"
#include "battle/system/battle_services.h"
#include "battle/system/battle_switches.h"
#include "battle/system/lifecycle.h"
#include "battle/system/save_services.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "core/scene_core.h"
#include "data/items/item_selection.h"
#include "data/rules/game_style.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "dungeon/tests/dungeon_test_support.h"
#include "script/api/script_api.h"
#include "script/api/tests/binding_cases.h"
#include "script/api/tests/data_api_fixture.h"
#include "script/script_variables.h"
#include "tools/record_recipe.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using script_api_testing::BindingCases;
using script_api_testing::signature_t;
using script_api_testing::WithoutPosition;

// The set-up's btUnit recipe spells these ids out as literals, so a change here has to be made
// there too.
constexpr std::int32_t kHero = 0x01000001;
constexpr std::int32_t kRat = 0x01000104;
constexpr std::int32_t kStone = 0x01000105;  // an enemy whose record forbids held items
constexpr std::int32_t kHerb = 0x02000101;

// A room of 8 x 6 inside the grid's border, its exit on the east side.
const std::vector<std::string> kRoom = {
    "###########", "#11111111##", "#11111111##", "#11111111++",
    "#11111111##", "#11111111##", "#11111111##", "###########",
};

// A save writer that only counts the automatic saves.
class counting_saves_t final : public battle::save_services_i {
public:
    // Each call counts as one save and answers 0, and nothing is written. The tests compare the
    // count before and after a step.
    std::int32_t save_game(const char*, const char*, bool, bool, bool) override {
        ++saves;
        return 0;
    }
    void request_snapshot_for_save() override {}
    bool saving_allowed_outside_battle() override { return false; }
    std::string auto_save_label() override { return ""; }
    int saves = 0;
};

// Base of the tests in this file. It hands the battle a save writer that lives in the fixture and,
// after each test, takes back the global state the tests touch: the battle, the item selection,
// the game style, the script variables and the saves.
class BattleQueriesApiTest : public script_testing::DataApiFixture {
protected:
    void SetUp() override {
        DataApiFixture::SetUp();
        battle::reset_saves_for_testing();
        // The battle gets the address of a member, so TearDown has to replace it with null before
        // the fixture is destroyed.
        battle::set_save_services(&saves_);
    }
    void TearDown() override {
        // The battle is released through the script, so this has to come while the Lua state still
        // exists, before the base tear-down. The result is not checked, as some tests never make a
        // battle.
        Run("_BTL_Release()");
        // Takes back the service that the derived fixture's set-up installs. For tests that never
        // set it this changes nothing.
        data::set_running_battle(nullptr);
        data::item_selection().clear();
        data::reset_game_style();
        reset_script_variables_for_testing();
        vessik::core::reset_scene_core_for_testing();
        battle::set_save_services(nullptr);
        battle::reset_saves_for_testing();
        DataApiFixture::TearDown();
    }

    // Writes the table a record recipe names as its loose data file.
    void Records(const std::string& recipe) {
        std::string error;
        const auto bytes = tools::WriteRecordRecipe(recipe, error);
        // A fatal failure leaves only this helper; the calling test goes on without the table.
        ASSERT_TRUE(bytes) << error;
        // The recipe has to begin with "table " (6 characters) and the name ends at the first line
        // break. In "table btUnit\n" the break is at 12, so 12 - 6 = 6 characters are taken, and
        // the file is data\btUnit.dat.
        const std::string table = recipe.substr(6, recipe.find('\n') - 6);
        AddFile("data\\" + table + ".dat", std::string(bytes->begin(), bytes->end()));
    }

    // A battle made by the script over the drawn room.
    battle::system_t& Battle() {
        // ASSERT_TRUE needs a function that returns void, and this one returns the battle, hence
        // EXPECT_TRUE.
        EXPECT_TRUE(Run("_BTL_Initialize(false)"));
        battle::system_t* system = battle::current_system();
        // The callback draws the fixed room into the map, so the cells used by the tests are the
        // same in each run.
        EXPECT_TRUE(system->create_layout(
            [](vessik::ROGUE::CRogueMap& map) { dungeon_test::DrawMap(map, kRoom); }));
        // The reference is to the battle current now. After another _BTL_Initialize the system has
        // to be fetched again through current_system().
        return *system;
    }

    counting_saves_t saves_;
};

// Every function with its parameters ('n' number, 'b' boolean, 's' string).
const signature_t kFunctions[] = {
    {"BTL_GetReminiscence", "n"},
    {"_BTL_CarryReminiscence", "nb"},
    {"_BTL_DropReminiscence", "nb"},
    {"_BTL_ClearReminiscence", "b"},
    {"_BTL_GetStageID", "n"},
    {"BTL_GetDropInfName", ""},
    {"BTL_FindBossFloorSerial", "n"},
    {"_BTL_GetFloorNo", "n"},
    {"_BTL_GetFloorLevel", "n"},
    {"BTL_IsAccelHungry", ""},
    {"BTL_IsSnowFloor", ""},
    {"BTL_IsRainFloor", ""},
    {"BTL_GetRoomSizeX", ""},
    {"BTL_GetRoomSizeZ", ""},
    {"BTL_IsStayEnemy", ""},
    {"BTL_GetPlayerX", ""},
    {"BTL_GetPlayerZ", ""},
    {"BTL_GetPlayerDir", ""},
    {"_BTL_AddSelectItem", "nn"},
    {"_BTL_CarryEnemy", "n"},
    {"BTL_IsFinishAsSoonAsPossible", ""},
    {"BTL_FinishAsSoonAsPossible", ""},
    {"BTL_DisableSave", ""},
    {"_BTL_AddRescuedItem", "nnn"},
    {"BTL_GetEnemyCount", ""},
    {"BTL_GetCurseRate", ""},
    {"BTL_SetCurseRate", "n"},
    {"BTL_GetMutantRate", ""},
    {"BTL_SetMutantRate", "n"},
    {"BTL_GetMutantLevel", ""},
    {"BTL_SetMutantLevel", "n"},
    {"BTL_GetDebugCameraAtX", ""},
    {"BTL_GetDebugCameraAtY", ""},
    {"BTL_GetDebugCameraAtZ", ""},
    {"BTL_SetDebugCameraAt", "nnn"},
    {"_BTL_ReserveWinEvent", ""},
    {"BTL_IsStopTheWorld", ""},
    {"_BTL_StoreMusicNo", "n"},
    {"BTL_RequestRescue", "n"},
    {"BTL_GetRescueID", ""},
    {"BTL_RescueIDtoEnemyRace", "n"},
    {"BTL_CanRescue", ""},
    {"BTL_SucceedRescue", "n"},
    {"BTL_IsSucceedRescue", ""},
    {"BTL_CollectRescue", ""},
    {"RequestGameServer", "ss"},
};

// A missing argument, a wrong type (a missing boolean among them) and a
// surplus argument each raise the binding error, and nothing runs.
TEST_F(BattleQueriesApiTest, EveryFunctionChecksItsArgumentsAndChangesNothingOnAnError) {
    // One item is put in the delivery box so that a BTL_CollectRescue which ran in spite of a
    // surplus argument would show: the box would be empty.
    data::sections().delivery.change().items.resize(1);
    data::sections().delivery.change().items[0].id = kHerb;
    // A battle is running on purpose. Without one many functions change nothing anyway, and a call
    // that slipped past its argument check would go unnoticed.
    battle::system_t& system = Battle();
    for (const signature_t& function : kFunctions) {
        // Checked first, so that a function that is not registered is reported by its name and not
        // just as a row of differing error texts.
        EXPECT_EQ(Eval(std::string("type(") + function.name + ")"), "function") << function.name;
        // The wrong calls and their messages are built from the parameter letters, so a new
        // function needs only its row in the table. The position is cut from the message, which is
        // then compared whole.
        for (const auto& c : BindingCases(function))
            EXPECT_EQ(WithoutPosition(ErrorOf(c.call)), c.error) << c.call;
    }
    // The opposite mix-up to a missing boolean: a number is not taken as true but refused.
    EXPECT_EQ(WithoutPosition(ErrorOf("_BTL_ClearReminiscence(1)")),
              script_api_testing::BindingError("_BTL_ClearReminiscence", 1, "number", "boolean"));
    EXPECT_EQ(data::sections().delivery.get().items.size(), 1u) << "no rescue collected";
    // From here on each check looks at what one of the refused calls would have changed: the early
    // finish, the disabled save, the reserved win event and the stored music number.
    EXPECT_EQ(Eval("tostring(BTL_IsFinishAsSoonAsPossible())"), "false");
    EXPECT_FALSE(system.save_disabled);
    EXPECT_EQ(battle::reserved_win_event(), 0);
    EXPECT_EQ(data::dungeon_instance().get().music_no, 0);
}

// Without a battle every function answers its neutral value and changes
// nothing.
TEST_F(BattleQueriesApiTest, WithoutABattleEachAnswersItsNeutralValue) {
    // Asking for the bytes also brings the stored form up to date. From here bytes_valid() stays
    // true until something marks the record as changed.
    const std::vector<std::uint8_t> bytes = data::dungeon_instance().bytes();
    // select('#', ...) counts results, so "0" there means that the function returns nothing, while
    // for the getters it is the number 0. Cell 0 is a real cell for the scripts, so without a
    // player the coordinates are the smallest 32-bit integer and the direction is -1. An explicit
    // nil passes as a boolean or a string, unlike a missing argument. The brackets around
    // RequestGameServer make its empty text visible.
    struct {
        const char* expression;
        const char* value;
    } const cases[] = {
        {"BTL_GetReminiscence(1)", "false"},
        {"_BTL_CarryReminiscence(1, true)", "false"},
        {"_BTL_DropReminiscence(-1, nil)", "false"},
        {"_BTL_ClearReminiscence(true)", "false"},
        {"BTL_IsAccelHungry()", "false"},
        {"BTL_IsSnowFloor()", "false"},
        {"BTL_IsRainFloor()", "false"},
        {"BTL_GetRoomSizeX()", "0"},
        {"BTL_GetRoomSizeZ()", "0"},
        {"BTL_IsStayEnemy()", "false"},
        {"BTL_GetPlayerX()", "-2147483648"},
        {"BTL_GetPlayerZ()", "-2147483648"},
        {"BTL_GetPlayerDir()", "-1"},
        {"_BTL_AddSelectItem(0, 0)", "false"},
        {"_BTL_CarryEnemy(1)", "false"},
        {"BTL_IsFinishAsSoonAsPossible()", "false"},
        {"BTL_FinishAsSoonAsPossible()", "false"},
        {"BTL_DisableSave()", "false"},
        {"_BTL_AddRescuedItem(1, 2, 3)", "false"},
        {"BTL_GetEnemyCount()", "0"},
        {"BTL_GetCurseRate()", "0"},
        {"select('#', BTL_SetCurseRate(5))", "0"},
        {"BTL_GetMutantRate()", "0"},
        {"select('#', BTL_SetMutantRate(5))", "0"},
        {"BTL_GetMutantLevel()", "0"},
        {"select('#', BTL_SetMutantLevel(5))", "0"},
        {"BTL_GetDebugCameraAtX()", "0"},
        {"BTL_GetDebugCameraAtY()", "0"},
        {"BTL_GetDebugCameraAtZ()", "0"},
        {"select('#', BTL_SetDebugCameraAt(1, 2, 3))", "0"},
        {"_BTL_ReserveWinEvent()", "false"},
        {"BTL_IsStopTheWorld()", "false"},
        {"select('#', _BTL_StoreMusicNo(7))", "0"},
        {"BTL_RequestRescue(1)", "false"},
        {"BTL_GetRescueID()", "0"},
        {"BTL_RescueIDtoEnemyRace(1)", "0"},
        {"type(BTL_CanRescue()) .. BTL_CanRescue()", "number0"},
        {"BTL_SucceedRescue(1)", "false"},
        {"BTL_IsSucceedRescue()", "false"},
        {"'[' .. RequestGameServer('a', nil) .. ']'", "[]"},
        {"'[' .. RequestGameServer(nil, 1) .. ']'", "[]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval("tostring(" + std::string(c.expression) + ")"), c.value) << c.expression;
    // Has to come before the comparison below, because bytes() would bring the stored form up to
    // date and hide a change mark.
    EXPECT_TRUE(data::dungeon_instance().bytes_valid()) << "the dungeon record is unchanged";
    EXPECT_EQ(data::dungeon_instance().bytes(), bytes);
}

TEST_F(BattleQueriesApiTest, FloorQueriesReadTheRecordOfAnIdOrADungeonSerial) {
    // Dungeon 0x25000001: floors 1 to 3, 2 and 3 boss floors; dungeon
    // 0x25000002: a boss floor with the lower id 1500, then floors 1 and 2.
    Records(
        "table btFloor\n"
        "record\nid 1001\nlevel 3\nserial 0x25000001\nfloor_word 0x00000001\n"
        "record\nid 1002\nlevel 4\nserial 0x25000001\nfloor_word 0x00030002\n"
        "record\nid 1003\nlevel 5\nserial 0x25000001\nfloor_word 0x00030003\n"
        "record\nid 1500\nlevel 9\nserial 0x25000002\nfloor_word 0x00030009\n"
        "record\nid 2001\nlevel 1\nserial 0x25000002\nfloor_word 0x00000001\n"
        "record\nid 2002\nlevel 2\nserial 0x25000002\nfloor_word 0x00020002\n");
    // The low half of floor_word is the floor's number, and 3 in the high half marks a boss floor:
    // 0x00030002 is floor 2 with a boss, while 0x00020002 is floor 2 without one. A dungeon serial
    // stands for its record with the lowest id, so 0x25000002 gives record 1500 and floor 9. The
    // boss search starts at the given floor itself and goes on within its dungeon: 1001 finds
    // 1002, and 1003 finds itself. An unknown id comes back unchanged as the floor number and
    // gives 0 elsewhere.
    struct {
        const char* expression;
        std::int64_t value;
    } const cases[] = {
        {"_BTL_GetFloorNo(12345)", 12345},
        {"_BTL_GetFloorLevel(12345)", 0},
        {"_BTL_GetStageID(12345)", 0},
        {"BTL_FindBossFloorSerial(12345)", 0},
        {"_BTL_GetFloorNo(1002)", 2},
        {"_BTL_GetFloorLevel(1002)", 4},
        {"_BTL_GetFloorNo(0x25000002)", 9},
        {"_BTL_GetFloorLevel(0x25000001)", 3},
        {"_BTL_GetStageID(1002)", 0x25000001},
        {"_BTL_GetStageID(0x25000002)", 0x25000002},
        {"BTL_FindBossFloorSerial(1001)", 1002},
        {"BTL_FindBossFloorSerial(1002)", 1002},
        {"BTL_FindBossFloorSerial(1003)", 1003},
        {"BTL_FindBossFloorSerial(0x25000001)", 1002},
        {"BTL_FindBossFloorSerial(0x25000002)", 1500},
        {"BTL_FindBossFloorSerial(2001)", 0},  // its boss floor lies before it
    };
    // Lua gives the numbers in decimal, so the expected serials are turned into decimal text too:
    // 0x25000001 is compared as 620756993.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), std::to_string(c.value)) << c.expression;
}

// The style's table by mode and rank, the difficulty's by "Difficulty"; the
// game data reads the easy table for both -1 and 1, and so does the name.
TEST_F(BattleQueriesApiTest, TheDropTableNamesFollowTheModeTheRankAndTheDifficulty) {
    // The first name comes from mode and rank: modes 0 and 2 give the normal dungeon whatever the
    // rank here, mode 1 gives kaeraz1 for rank 1 and kaeraz2 for ranks 2 and 3, and mode 3 gives
    // kodoku1 throughout. The second comes from the difficulty: -2 is very easy, -1 and 1 easy, 0
    // normal, 2 and 9 nightmare. So mode 1, rank 3, difficulty 2 gives kaeraz2 and nightmare.
    struct {
        std::int32_t mode, rank, difficulty;
        const char* names;
    } const cases[] = {
        {0, 0, 0, "droppedinf_nml_dungeon_t+droppedinf_normal_t"},
        {0, 2, 1, "droppedinf_nml_dungeon_t+droppedinf_easy_t"},
        {1, 1, -1, "droppedinf_kaeraz1_t+droppedinf_easy_t"},
        {1, 2, -2, "droppedinf_kaeraz2_t+droppedinf_veryeasy_t"},
        {1, 3, 2, "droppedinf_kaeraz2_t+droppedinf_nightmare_t"},
        {3, 1, 9, "droppedinf_kodoku1_t+droppedinf_nightmare_t"},
        {3, 3, 0, "droppedinf_kodoku1_t+droppedinf_normal_t"},
        {3, 0, 0,
         "droppedinf_kodoku1_t+droppedinf_normal_t"},  // a special mode's rank is 1 at least
        {2, 1, 0, "droppedinf_nml_dungeon_t+droppedinf_normal_t"},
    };
    for (const auto& c : cases) {
        // Style and difficulty are both set anew for each row, so no row depends on the one before
        // it.
        data::set_game_style(c.mode, c.rank, 0, false);
        SetScriptVar("Difficulty", c.difficulty);
        EXPECT_EQ(Eval("BTL_GetDropInfName()"), c.names)
            << c.mode << " " << c.rank << " " << c.difficulty;
    }
}

// Adds what a battle with units needs: a unit table, the running battle service and an entered
// player. The battle itself is not made here; each test calls Battle() at the point where it wants
// one.
class BattleSetUpApiTest : public BattleQueriesApiTest {
protected:
    void SetUp() override {
        BattleQueriesApiTest::SetUp();
        // The two enemy records differ only in id and in flags70: 0x80 is what makes kStone refuse
        // a held item. The last record, 0x03000001, is the stop point that the table test lays and
        // counts.
        Records(
            "table btUnit\n"
            "record\nid 0x01000001\nkind 1\nsize 1\n"
            "record\nid 0x01000104\nkind 1\nsize 1\n"
            "record\nid 0x01000105\nkind 1\nsize 1\nflags70 0x80\n"
            "record\nid 0x02000101\nkind 6\nsize 1\n"
            "record\nid 0x03000001\nkind 3\nsize 1\nsubtype 1\n");
        data::set_running_battle(&battle::running_battle_service());
        // The player is entered before a battle exists and has no cell yet. Tests that need him on
        // the floor place him with _BTL_SetPlayer.
        ASSERT_TRUE(Run("BTL_EnterPlayer(" + std::to_string(kHero) + ")"));
    }
    // Adds an enemy of `record` at script cell (x, z); its object id.
    std::string AddEnemy(std::int32_t record, int x, int z, bool boss) {
        // The id stays a text because it is pasted into later Lua calls as it is; Enemy() turns it
        // into a number to find the unit.
        return Eval("_BTL_AddAnyUnit(" + std::to_string(x) + ", " + std::to_string(z) + ", " +
                    std::to_string(record) + ", 4, 1, " + (boss ? "1" : "0") + ", 0, 0)");
    }
    static battle::unit::enemy_unit_t* Enemy(battle::system_t& system, const std::string& id) {
        // The id has to be a decimal number, as std::stoul throws on a text without digits.
        const auto found = system.units.find(static_cast<std::uint32_t>(std::stoul(id)));
        // Null both for an unknown id and for a unit that is no enemy, so tests assert the result
        // before they use it.
        return found == system.units.end()
                   ? nullptr
                   : dynamic_cast<battle::unit::enemy_unit_t*>(found->second.get());
    }
};

TEST_F(BattleSetUpApiTest, ThePlayersCellIsTheGridsLessTwo) {
    Battle();
    ASSERT_EQ(Eval("tostring(_BTL_SetPlayer(3, 4, 2))"), "true");
    EXPECT_EQ(Eval("BTL_GetPlayerX() .. ',' .. BTL_GetPlayerZ() .. ',' .. BTL_GetPlayerDir()"),
              "3,4,2");
    const auto hero = battle::active_player(*battle::current_system());
    ASSERT_NE(hero, nullptr);
    // The script's cell (3, 4) is the grid's (5, 6): 3 + 2 and 4 + 2. The script's z is the grid's
    // y, and the getters above take the two off again.
    EXPECT_EQ(hero->area().x0, 5);
    EXPECT_EQ(hero->area().y0, 6);
}

TEST_F(BattleSetUpApiTest, TheSelectedItemIsLaidOnTheFloorOrCarriedByAnEnemy) {
    battle::system_t& system = Battle();
    const std::string boss = AddEnemy(kRat, 0, 0, true);
    const std::string stone = AddEnemy(kStone, 1, 0, false);
    ASSERT_NE(Enemy(system, boss), nullptr);
    ASSERT_NE(Enemy(system, stone), nullptr);
    // The lower layer can hold other objects than items, such as stop points, so only those that
    // cast to an item are counted.
    const auto items_on_floor = [&system] {
        std::size_t count = 0;
        for (const auto& [cell, object] : system.lowers)
            count += dynamic_cast<const battle::unit::litem_t*>(object.get()) != nullptr;
        return count;
    };

    EXPECT_EQ(Eval("tostring(_BTL_AddSelectItem(2, 1))"), "false") << "nothing selected";
    EXPECT_EQ(Eval("tostring(_BTL_CarryEnemy(" + boss + "))"), "false") << "nothing selected";
    // Makes the herb the selected item. Both calls above failed only for want of a selection, and
    // the same cell is used again below.
    ASSERT_TRUE(Run("_DAT_MakeItem(" + std::to_string(kHerb) + ", 1, 0, 0)"));
    EXPECT_EQ(Eval("tostring(_BTL_AddSelectItem(2, 1))"), "true");
    EXPECT_EQ(Eval("tostring(DAT_HasSelectItem())"), "true") << "the held item stays selected";
    EXPECT_EQ(items_on_floor(), 1u);
    // The largest 32-bit integer: adding the grid's offset of two would not fit, and the call
    // still has to answer false instead of wrapping round to some cell.
    EXPECT_EQ(Eval("tostring(_BTL_AddSelectItem(2147483647, 0))"), "false") << "off the floor";
    // 0x80000000 in both places has the bits of the smallest 32-bit integer, the value the getters
    // give for a missing player. Here it means that no cell is asked for.
    EXPECT_EQ(Eval("tostring(_BTL_AddSelectItem(0x80000000, 0x80000000))"), "true")
        << "a free cell chosen by the battle";
    EXPECT_EQ(items_on_floor(), 2u);

    // A refused enemy must not use up the selection. The check two lines below shows that the herb
    // is still there for the boss to take.
    EXPECT_EQ(Eval("tostring(_BTL_CarryEnemy(" + stone + "))"), "false") << "holds no items";
    EXPECT_EQ(Eval("tostring(_BTL_CarryEnemy(999))"), "false") << "no such unit";
    EXPECT_EQ(Eval("tostring(DAT_HasSelectItem())"), "true");
    // A copy, not a reference, since the next call changes the list. The enemy may already carry
    // something, so the test compares with the old size plus one and not with a fixed number.
    const std::deque<data::item_t> before = Enemy(system, boss)->status().carried;
    EXPECT_EQ(Eval("tostring(_BTL_CarryEnemy(" + boss + "))"), "true");
    const std::deque<data::item_t>& carried = Enemy(system, boss)->status().carried;
    ASSERT_EQ(carried.size(), before.size() + 1);
    EXPECT_EQ(carried.front().id, kHerb) << "at the front";
    EXPECT_EQ(Eval("tostring(DAT_HasSelectItem())"), "false") << "the selection is cleared";
}

TEST_F(BattleSetUpApiTest, TheEnemyCountTakesInTheFallenAndTheStayAsksForTheLiving) {
    battle::system_t& system = Battle();
    const std::string first = AddEnemy(kRat, 0, 0, false);
    const std::string second = AddEnemy(kRat, 2, 0, true);
    ASSERT_EQ(Eval("tostring(_BTL_SetPlayer(3, 4, 2))"), "true");
    EXPECT_EQ(Eval("BTL_GetEnemyCount()"), "2") << "the player is no enemy";
    EXPECT_EQ(Eval("tostring(BTL_IsStayEnemy())"), "true");
    // From the second round on, the answer depends on whether an enemy is still alive. The counter
    // is set by hand so that no round has to be played.
    system.turn.second_counter = 2;
    EXPECT_EQ(Eval("tostring(BTL_IsStayEnemy())"), "true") << "both alive";
    // One of the two falls. The count stays at 2 because the unit is still on the floor, and the
    // other one keeps the stay true.
    Enemy(system, first)->set_hp_direct(0.0, false);
    EXPECT_EQ(Eval("BTL_GetEnemyCount()"), "2");
    EXPECT_EQ(Eval("tostring(BTL_IsStayEnemy())"), "true");
    // 0.5 is above zero but below one, which counts as fallen. With both enemies down the answer
    // turns false for the first time.
    Enemy(system, second)->set_hp_direct(0.5, false);
    EXPECT_EQ(Eval("tostring(BTL_IsStayEnemy())"), "false") << "below one HP is fallen";
    // With the counter back at 1 the answer is true although both enemies have fallen: in the
    // first round the living are not asked for.
    system.turn.second_counter = 1;
    EXPECT_EQ(Eval("tostring(BTL_IsStayEnemy())"), "true") << "the first round";
}

TEST_F(BattleSetUpApiTest, TheSwitchesHoldForTheBattleAndADisabledSaveIsNotWritten) {
    Battle();
    EXPECT_EQ(Eval("tostring(BTL_IsFinishAsSoonAsPossible())"), "false");
    EXPECT_EQ(Eval("tostring(BTL_FinishAsSoonAsPossible())"), "true");
    EXPECT_EQ(Eval("tostring(BTL_IsFinishAsSoonAsPossible())"), "true");
    EXPECT_EQ(Eval("tostring(_BTL_ReserveWinEvent())"), "true");
    // Reserving the win event stores 2; 0 means that none is reserved, as the end of this test
    // shows.
    EXPECT_EQ(battle::reserved_win_event(), 2);
    EXPECT_EQ(Eval("BTL_GetCurseRate()"), "0");
    // The setters take their values, but the getters go on answering 0 even with a battle running.
    // The sum would show it if one of them kept its 5.
    ASSERT_TRUE(Run("BTL_SetCurseRate(5) BTL_SetMutantRate(5) BTL_SetMutantLevel(5)"));
    EXPECT_EQ(Eval("BTL_GetCurseRate() + BTL_GetMutantRate() + BTL_GetMutantLevel()"), "0");

    // BTL_Initialized is the step that makes the automatic save, so it is called once with saving
    // allowed and once after BTL_DisableSave. The counter must move only the first time.
    ASSERT_TRUE(Run("BTL_Initialized()"));
    EXPECT_EQ(saves_.saves, 1) << "saved when allowed";
    EXPECT_EQ(Eval("tostring(BTL_DisableSave())"), "true");
    ASSERT_TRUE(Run("BTL_Initialized()"));
    EXPECT_EQ(saves_.saves, 1) << "no further save";

    // A second start without a release in between: the switches belong to the battle, so the new
    // one begins with all of them off.
    ASSERT_TRUE(Run("_BTL_Initialize(false)"));
    EXPECT_EQ(Eval("tostring(BTL_IsFinishAsSoonAsPossible())"), "false") << "a new battle";
    EXPECT_EQ(battle::reserved_win_event(), 0);
    // The system is fetched again because the one made at the start of the test is no longer the
    // current battle.
    EXPECT_FALSE(battle::current_system()->save_disabled);
}

// The stop points of a script's table, laid by the plain Lua function the
// script host registers; malformed entries are logged and skipped.
TEST_F(BattleSetUpApiTest, StopPointsAreLaidFromTheScriptsTable) {
    battle_functions().register_functions(L());
    battle::system_t& system = Battle();
    // Stop points are told by their record id and not by a class, so other objects in the lower
    // layer are not counted.
    const auto stops = [&system] {
        std::size_t count = 0;
        for (const auto& [cell, object] : system.lowers)
            count += object->base_record().id() == 0x03000001;
        return count;
    };
    // Lua counts from 1, so the empty table is x[2] and the text is x[3] in the log. The valid id
    // comes after both, which shows that a bad entry does not end the reading of the table.
    ASSERT_TRUE(Run("BTL_AddInitialStopSp({50, {}, 'x', 0x03000001})"));
    // At least one, because the test does not fix how many stop points are laid.
    EXPECT_GE(stops(), 1u);
    EXPECT_NE(Log().find("BTL_AddInitialStopSp: empty x[2]"), std::string::npos) << Log();
    EXPECT_NE(Log().find("BTL_AddInitialStopSp: unknown x[3]"), std::string::npos) << Log();
}

// The floor's drawn effect and the stopped world as the scripts see them.
TEST_F(BattleSetUpApiTest, TheFloorEffectAndTheStoppedWorldAreReported) {
    battle::system_t& system = Battle();
    // The low byte holds the weather and a higher bit the hunger: 0x0201 is rain alone, 0x0402 is
    // snow with faster hunger, and 0x0400 is the hunger without weather. The 0x0200 in the second
    // row sets none of the three.
    struct {
        std::uint32_t effect;
        const char* hungry_snow_rain;
    } const cases[] = {
        {0x0000, "false,false,false"},
        {0x0201, "false,false,true"},
        {0x0402, "true,true,false"},
        {0x0400, "true,false,false"},
    };
    for (const auto& c : cases) {
        system.floor_effect.word = c.effect;
        EXPECT_EQ(Eval("tostring(BTL_IsAccelHungry()) .. ',' .. tostring(BTL_IsSnowFloor()) .. "
                       "',' .. tostring(BTL_IsRainFloor())"),
                  c.hungry_snow_rain)
            << std::hex << c.effect;
    }
    EXPECT_EQ(Eval("tostring(BTL_IsStopTheWorld())"), "false");
    // The presence of a record is what counts; one with its default contents is enough to report
    // the world as stopped.
    system.floor_state.stw = std::make_shared<battle::stw_record_t>();
    EXPECT_EQ(Eval("tostring(BTL_IsStopTheWorld())"), "true");
    // Taken away again so that the battle is released in the tear-down without a stopped world.
    system.floor_state.stw.reset();
}

TEST_F(BattleSetUpApiTest, TheMusicNumberIsStoredOnlyWithABattle) {
    data::dungeon_instance().bytes();  // stored: not changed
    // Without a battle the call raises no error, but it must leave the record's stored form valid.
    ASSERT_TRUE(Run("_BTL_StoreMusicNo(7)"));
    EXPECT_TRUE(data::dungeon_instance().bytes_valid());
    // The same call is now repeated with a battle, so the battle is the only difference between
    // the two outcomes.
    Battle();
    ASSERT_TRUE(Run("_BTL_StoreMusicNo(7)"));
    EXPECT_EQ(data::dungeon_instance().get().music_no, 7);
    EXPECT_FALSE(data::dungeon_instance().bytes_valid()) << "marked changed";
}

// The rescue delivery empties the delivery box whatever it held, with or
// without a battle, and answers that nothing is left.
TEST_F(BattleQueriesApiTest, CollectingTheRescueEmptiesTheDeliveryBox) {
    data::delivery_list_value_t& delivery = data::sections().delivery.change();
    // Three items and a limit of 5 differ from what collecting leaves behind, so both the list and
    // the limit are seen to be reset.
    delivery.items.resize(3);
    delivery.limit = 5;
    // Stores the box first. Otherwise the change made by this set-up, and not the collecting,
    // could be the reason why the bytes are found out of date below.
    data::sections().delivery.bytes();
    // No battle is made in this test, so the call shows that the box is emptied without one. The
    // answer false means that nothing is left, not that the call failed.
    EXPECT_EQ(Eval("tostring(BTL_CollectRescue())"), "false");
    EXPECT_TRUE(data::sections().delivery.get().items.empty());
    EXPECT_EQ(data::sections().delivery.get().limit, data::kNoItemLimit) << "-1: no limit";
    // The value in memory is the one that holds, and the stored bytes are behind it until they are
    // next asked for.
    EXPECT_TRUE(data::sections().delivery.decoded());
    EXPECT_FALSE(data::sections().delivery.bytes_valid()) << "marked changed";
}

}  // namespace
