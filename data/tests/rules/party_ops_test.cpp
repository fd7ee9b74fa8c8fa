// The party, valet and battle-outcome operations of the scripts.
#include "data/rules/party_ops.h"

#include <gtest/gtest.h>

#include "data/camp_switch.h"
#include "data/items/item_selection.h"
#include "data/records/price_table.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/rules/valet_ops.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_battle.h"
#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using data_test::Int;
using data_test::Record;

// The top byte of an id gives its class: 0x02 for the valets, 0x21 for these items.
constexpr std::int32_t kValet = 0x02000010;
constexpr std::int32_t kTemporary = 0x02000011;
constexpr std::int32_t kLostPotion = 0x21000020;  // kind 6, lost on defeat
constexpr std::int32_t kLostSword = 0x21000021;   // kind 7, lost on defeat

// Sets up small level, unit and configuration tables whose limits the tests below can reach with
// low numbers.
class PartyOpsTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btLevel", 12, item_test::Levels());
        // Byte 33 of the first valet is its minimum level, 3, which BTL_GetValetMinLevel reads
        // back later.
        WriteTable("btUnit", 76,
                   item_test::Unit(kValet, 1).U8(33, 3).bytes() +
                       item_test::Unit(kTemporary, 1).U8(73, 0x04).bytes() +
                       item_test::Unit(kLostPotion, 6, 9, 0, 0x01).bytes() +
                       item_test::Unit(kLostSword, 7, 1, 0, 0x01).bytes());
        std::vector<std::string> config = data_test::ConfigElements();
        // Element 6 caps the player level at 4 and 7 the valet level at 5. Elements 10 and 11 give
        // the top level and its price for the price table, and 185 caps the youkon at 40.
        config[6] = Int(4);
        config[7] = Int(5);
        config[186] = Int(50);
        config[10] = Int(3);
        config[11] = Int(1000);
        config[12] = data_test::Double(1.0);
        config[13] = Int(100);
        config[185] = Int(40);
        config[187] = Int(3);
        WriteConfig(config);
    }
    // The running battle points at a member of this fixture, so it has to be cleared before the
    // fixture is destroyed. The price tables are built from the configuration of this test and
    // must not reach the next one.
    void TearDown() override {
        set_running_battle(nullptr);
        release_price_tables();
        ItemTest::TearDown();
    }
    // Writes the record straight into the save section, which makes the valet owned without
    // passing the checks of the script functions. It notes no peak experience, so a test that
    // needs one has to store it itself.
    static valet_record_t& Valet(std::int32_t id, std::int32_t level, std::int32_t exp) {
        valet_record_t& record = sections().dvalet.change()[id];
        record.level = record.best_level = level;
        record.experience = exp;
        return record;
    }
    // Takes effect only once a test passes it to set_running_battle; until then the operations see
    // no battle.
    data_test::FakeBattle battle_;
};

// The setters answer 2 for a new best level, -1 when the level falls and 0 when it stays.
// Experience below 0 becomes 0, and a level below 1 becomes 1.
TEST_F(PartyOpsTest, PlayerLevelAndExperienceFollowTheTableAndTheCap) {
    EXPECT_EQ(BTL_SetPlayerExp(-5), 0);
    EXPECT_EQ(BTL_GetPlayerExp(), 0);
    EXPECT_EQ(BTL_GetPlayerLevel(), 1);
    EXPECT_EQ(BTL_SetPlayerExp(350), 2) << "a new best level";
    EXPECT_EQ(BTL_GetPlayerLevel(), 3);
    EXPECT_EQ(BTL_SetPlayerLevel(2), -1);
    // Lowering the level leaves the best level alone.
    EXPECT_EQ(BTL_GetPlayerBestLevel(), 3);
    EXPECT_EQ(BTL_SetPlayerLevel(9), 2) << "capped at configuration 6";
    EXPECT_EQ(BTL_GetPlayerLevel(), 4);
    EXPECT_EQ(BTL_SetPlayerLevel(0), -1);
    EXPECT_EQ(BTL_GetPlayerLevel(), 1);
    // Setting a level also sets the experience to the start of that level, 0 for level 1.
    EXPECT_EQ(BTL_GetPlayerExp(), 0);
}

// Id 0 means no player, so it can't enter, and a step through the party answers 0 when it fails.
TEST_F(PartyOpsTest, PresentPlayersAndTheActiveOneWrapInIdOrder) {
    EXPECT_FALSE(BTL_EnterPlayer(0));
    EXPECT_EQ(BTL_NextActivePlayer(), 0) << "no one present";
    for (const std::int32_t id : {3, 7, 9}) EXPECT_TRUE(BTL_EnterPlayer(id));
    EXPECT_EQ(BTL_NextActivePlayer(), 3) << "the active one is not present: the first";
    EXPECT_EQ(BTL_NextActivePlayer(), 7);
    EXPECT_EQ(BTL_PrevActivePlayer(), 3);
    EXPECT_EQ(BTL_PrevActivePlayer(), 9) << "wraps to the last";
    EXPECT_EQ(BTL_NextActivePlayer(), 3) << "wraps to the first";
    // Player 3 is the active one when it leaves, so the choice passes to 7.
    EXPECT_TRUE(BTL_LeavePlayer(3));
    EXPECT_FALSE(_BTL_SetPlayer(5, 0x80000000, 2, false)) << "no battle to place it in";
    EXPECT_EQ(BTL_GetActivePlayer(), 7) << "the first present player";

    set_running_battle(&battle_);
    battle_.accept = false;
    EXPECT_EQ(BTL_NextActivePlayer(), 0) << "the battle refuses";
    battle_.accept = true;
    // The refused step must have left 7 active. Had it moved on to 9 already, this step would wrap
    // back to 7.
    EXPECT_EQ(BTL_NextActivePlayer(), 9);
    EXPECT_EQ(battle_.active, 9);
    // The third argument is added to the first two, so 5 becomes 7. The value 0x80000000 is a
    // marker and reaches the battle unshifted.
    EXPECT_TRUE(_BTL_SetPlayer(5, static_cast<std::int32_t>(0x80000000u), 2, false));
    EXPECT_EQ(battle_.placed,
              (std::array<std::int32_t, 3>{7, static_cast<std::int32_t>(0x80000000u), 2}));
    // 2147483647 + 2 stops at the largest value, while 2147483645 + 2 just reaches it.
    EXPECT_TRUE(_BTL_SetPlayer(2147483647, 2147483645, 2, false));
    EXPECT_EQ(battle_.placed, (std::array<std::int32_t, 3>{2147483647, 2147483647, 2}))
        << "the shift by 2 never overflows";
    battle_.accept = false;
    EXPECT_FALSE(_BTL_SetPlayer(1, 1, 2, false)) << "the set-up failed";
}

// Without a battle the switch itself still succeeds. Only the camp callback depends on the camp
// running, so the change to 4 goes unreported and the change to 5 is told.
TEST_F(PartyOpsTest, ASwitchWithoutABattleSetsTheCharacterAndTellsARunningCamp) {
    struct camp_t final : camp_switch_i {
        bool running = false;
        std::vector<std::int32_t> told;
        bool camp_running() override { return running; }
        void player_switched(std::int32_t id) override { told.push_back(id); }
    } camp;
    set_camp_switch(&camp);
    EXPECT_FALSE(_BTL_SetActivePlayer(0));
    EXPECT_TRUE(_BTL_SetActivePlayer(4));
    EXPECT_EQ(BTL_GetActivePlayer(), 4);
    EXPECT_TRUE(camp.told.empty()) << "no camp runs";
    camp.running = true;
    EXPECT_TRUE(_BTL_SetActivePlayer(5));
    // The camp object is local to the test, so the global pointer to it must be cleared before it
    // goes out of scope.
    set_camp_switch(nullptr);
    EXPECT_EQ(BTL_GetActivePlayer(), 5);
    EXPECT_EQ(camp.told, std::vector<std::int32_t>{5});
}

// An outcome of 0 is stored as -1, which stands for no outcome. While a battle runs without one,
// the getter answers 0 in its place.
TEST_F(PartyOpsTest, LatestOutcomeAnswersZeroWhileABattleRunsWithoutOne) {
    EXPECT_TRUE(BTL_SetLatestResult(0));
    EXPECT_EQ(sections().result.get().result, -1);
    EXPECT_EQ(BTL_GetLatestResult(), -1);
    EXPECT_FALSE(BTL_IsBossAlive()) << "no battle";
    set_running_battle(&battle_);
    battle_.boss = true;
    EXPECT_EQ(BTL_GetLatestResult(), 0);
    EXPECT_TRUE(BTL_IsBossAlive());
    BTL_SetLatestResult(2);
    BTL_SetLatestFlags(0x200);
    EXPECT_EQ(BTL_GetLatestResult(), 2);
    // The fake battle still reports a living boss, but once an outcome is stored the battle is no
    // longer asked.
    EXPECT_FALSE(BTL_IsBossAlive()) << "the stored byte";
    // Bit 0x200 of the latest flags marks a sacrifice.
    EXPECT_TRUE(BTL_IsSacrifice());
}

TEST_F(PartyOpsTest, StatusMpAndLifeFollowTheStatusRecord) {
    EXPECT_FALSE(BTL_IsPlayerAlive()) << "no status record";
    BTL_OnChangeMP(10);
    EXPECT_EQ(sections().status, nullptr) << "no record is made";
    // Unlike the calls above, status_instance() makes the record when there is none.
    status_instance().change().hp = 0.5;
    status_instance().change().first = 20;
    // Half a point of life is more than 0 and still does not count as alive, while 1.0 does.
    EXPECT_FALSE(BTL_IsPlayerAlive());
    status_instance().change().hp = 1.0;
    EXPECT_TRUE(BTL_IsPlayerAlive());
    struct Case {
        std::int32_t carried_cap, old_mp, m, mp;
    };
    // The old value is limited to the range from 0 to the carried cap before the gain is added: 5
    // + 10 = 15 with a cap of 5, and 20 + 10 = 30 with a cap of 50. A negative cap or a negative
    // old value carries nothing, which leaves the 10.
    for (const Case& c : {Case{5, 20, 10, 15}, Case{50, 20, 10, 30}, Case{-3, 20, 10, 10},
                          Case{50, -4, 10, 10}, Case{50, 20, 0, 20}}) {
        set_ivalue(14, c.carried_cap);
        status_instance().change().first = c.old_mp;
        BTL_OnChangeMP(c.m);
        EXPECT_EQ(sections().status->get().first, c.mp) << c.carried_cap << " " << c.m;
    }
    set_running_battle(&battle_);
    BTL_OnChangeMP(0);
    EXPECT_EQ(battle_.mp_refreshes, 1) << "a running battle refreshes even for 0";
}

// With false the reset restores everyone to their peak experience; with true everyone starts again
// at level 1. Both forms work on the same peaks.
TEST_F(PartyOpsTest, ResetStatusGoesBackToThePeaksOrToLevelOne) {
    BTL_SetPlayerExp(650);  // level 4
    Valet(kValet, 3, 300);
    Valet(kTemporary, 2, 100).flag = 1;
    set_valet_active(kValet, true);
    status_instance().change().hp = 3.0;
    // A game over leaves the party lower than it was.
    BTL_SetPlayerExp(120);
    BTL_SetValetExp(kValet, 10);
    sections().bexp.change()[0] = 650;
    // The helper that made the valet noted no peak, so its 300 is stored by hand; otherwise the
    // reset could not bring it back.
    sections().bexp.change()[kValet] = 300;

    EXPECT_TRUE(_BTL_ResetStatus(false));
    EXPECT_EQ(BTL_GetPlayerExp(), 650);
    EXPECT_EQ(BTL_GetPlayerLevel(), 4);
    EXPECT_EQ(BTL_GetValetExp(kValet), 300);
    EXPECT_EQ(BTL_GetValetLevel(kValet), 3);
    EXPECT_FALSE(BTL_IsValetExist(kTemporary)) << "temporary valets go";
    // The status record is released, not merely set to defaults, so the life of 3.0 is gone.
    EXPECT_EQ(sections().status, nullptr);
    EXPECT_TRUE(sections().avalet.get().empty());

    EXPECT_TRUE(_BTL_ResetStatus(true));
    EXPECT_EQ(BTL_GetPlayerLevel(), 1);
    EXPECT_EQ(BTL_GetPlayerExp(), 0);
    // Starting again at level 1 keeps the best level and the peak.
    EXPECT_EQ(BTL_GetPlayerBestLevel(), 4);
    EXPECT_EQ(BTL_GetValetLevel(kValet), 1);
    EXPECT_EQ(sections().bexp.get().at(0), 650) << "the peak stays";
}

// The bag holds a potion, a worn and an unworn sword that can be lost, and a sword that can't.
// Keeping worn equipment loses the potion and the unworn sword, leaving 2; taking all leaves 1.
TEST_F(PartyOpsTest, LostItemsGoUnlessTheBattleWasASacrifice) {
    item_list_value_t& bag = sections().items.change();
    bag.items = {Make(kLostPotion), Make(kLostSword), Make(kLostSword), Make(item_test::kSword)};
    // For equipment this field holds the owner, so 5 means worn by that character and not a count
    // of five.
    bag.items[1].count_or_owner = 5;  // worn
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool all;
        std::size_t left;
    };
    // Copied after the sword is marked as worn, so that each case starts from the same bag.
    const std::vector<item_t> full = bag.items;
    // After a sacrifice nothing happens, not even to the selection.
    for (const Case& c :
         {Case{"a sacrifice keeps all", 0x200, true, 4}, Case{"worn equipment stays", 0, false, 2},
          Case{"all of them", 0, true, 1}}) {
        sections().items.change().items = full;
        item_selection().select(item_group_t::items, 0);
        BTL_SetLatestFlags(static_cast<std::int32_t>(c.flags));
        DAT_LostItem(c.all);
        EXPECT_EQ(sections().items.get().items.size(), c.left) << c.name;
        // Taking items out also clears the selection, which may refer to an entry that is gone. A
        // sacrifice leaves both untouched.
        EXPECT_EQ(item_selection().get() != nullptr, c.flags != 0) << c.name;
    }
}

TEST_F(PartyOpsTest, ValetsChangeOnlyWhenOwnedAndOutsideABattle) {
    // Ids that are no owned valets leave the active set, except 0.
    sections().avalet.change() = {0, kValet};
    // The refused call still tidies the active set: the valet that is not owned drops out and 0
    // stays.
    EXPECT_FALSE(BTL_SetValetActive(kValet, true)) << "not owned";
    EXPECT_FALSE(BTL_SetValetActive(0, true));
    EXPECT_EQ(sections().avalet.get(), (id_set_value_t{0}));
    Valet(kValet, 1, 0);
    set_running_battle(&battle_);
    EXPECT_FALSE(BTL_SetValetActive(kValet, true)) << "a battle runs";
    EXPECT_FALSE(BTL_IsValetActive(kValet));
    set_running_battle(nullptr);
    EXPECT_TRUE(BTL_SetValetActive(kValet, true));
    EXPECT_TRUE(BTL_IsValetActive(kValet));

    EXPECT_EQ(BTL_SetValetExp(kValet, -7), 0);
    // The level stops at its limit of 5, but the full 5000 is kept as experience peak.
    EXPECT_EQ(BTL_SetValetExp(kValet, 5000), 2);
    EXPECT_EQ(BTL_GetValetLevel(kValet), 5) << "level limit 5";
    EXPECT_EQ(valet_best_exp(kValet), 5000) << "the peak is noted";
    // Id 0 is the player and no valet, so the valet setter does nothing.
    EXPECT_EQ(BTL_SetValetLevel(0, 3), 0);
    EXPECT_EQ(BTL_GetValetMinLevel(kValet), 3);
    EXPECT_EQ(BTL_GetValetMinLevel(kLostPotion), 0);
    EXPECT_TRUE(BTL_CheckYouriki());
    EXPECT_EQ(BTL_GetTenderExp(0), 100) << "level 1 spans 0 to 100";
    EXPECT_EQ(BTL_GetTenderExp(kValet), 0) << "level 5's next lies beyond the table";
    EXPECT_TRUE(_BTL_IsActiveYouriki(0));
    EXPECT_TRUE(_BTL_IsActiveYouriki(kValet));
    EXPECT_FALSE(_BTL_IsActiveYouriki(kTemporary));
    // Erasing an active valet takes it out of the active set as well as out of the records.
    EXPECT_TRUE(BTL_EraseValet(kValet));
    EXPECT_FALSE(BTL_IsValetActive(kValet));
    EXPECT_EQ(BTL_GetValetCount(), 0);
}

// The four values of a valet share one limit of 50. With 20 + 20 used, a target of 30 gets only
// the 10 points left, which cost 10 * 3 = 30.
TEST_F(PartyOpsTest, YoukonSettersStayWithinTheSharedLimit) {
    Valet(kValet, 1, 0).youkon = {0, 20, 20, 0};
    EXPECT_EQ(BTL_ComputeSetYoukonCost(kValet, 3, 30), 30) << "10 points at 3 each";
    EXPECT_EQ(BTL_SetValetYoukon(kValet, 3, 30), 10);
    EXPECT_EQ(valet_youkon(kValet, 3), 10);
    EXPECT_EQ(BTL_ComputeSetYoukonCost(kValet, 3, 0), 0) << "a lower target costs nothing";
    // Valid indexes run from 0 to 3; others change nothing and cost nothing.
    for (const std::int32_t index : {-1, 4, 7}) {
        EXPECT_EQ(BTL_SetValetYoukon(kValet, index, 5), 0) << index;
        EXPECT_EQ(BTL_ComputeSetYoukonCost(kValet, index, 5), 0) << index;
    }
    EXPECT_EQ(BTL_SetYoukon(-5), 0);
    EXPECT_EQ(BTL_GetYoukon(), 0);
    EXPECT_EQ(BTL_AddYoukon(0), 0);
    EXPECT_EQ(BTL_AddYoukon(1500), 40) << "capped by configuration 185";
    EXPECT_EQ(BTL_GetYoukonLimit(), 40);
}

// Modes 0 and 10 are accepted and write to the same slots, while mode 3 is refused, as are slots
// -1 and 10. The extra argument 7 is kept for the 0x10 id and stored as 0 for 0x42 and for the
// valet.
TEST_F(PartyOpsTest, ShortcutsTakeTheirEntryByTheIdsClass) {
    struct Case {
        std::int32_t mode, slot;
        std::uint32_t id;
        bool stored;
        shortcut_entry_t entry;
    };
    for (const Case& c : {
             Case{3, 0, 0, false, {}},
             Case{0, 10, 0, false, {}},
             Case{0, -1, 0, false, {}},
             Case{0, 2, 0x10000005, true, {0x10000005, 7}},
             Case{10, 2, 0x00000042, true, {0x42, 0}},
             Case{0,
                  3,
                  static_cast<std::uint32_t>(kValet),
                  true,
                  {static_cast<std::uint32_t>(kValet), 0}},
             Case{0, 4, 0x02000777, false, {}},  // no master record
             Case{0, 5, 0x11000001, false, {}},
             Case{0, 6, 0x15000001, false, {}},
         }) {
        EXPECT_EQ(_BTL_SetShortcut(c.mode, c.slot, static_cast<std::int32_t>(c.id), 7), c.stored)
            << std::hex << c.id;
        if (c.stored) {
            EXPECT_EQ(sections().shortcut.get()[static_cast<std::size_t>(c.slot)], c.entry)
                << std::hex << c.id;
        }
    }
    // An id of 0 is valid by itself, so the first three cases fail by their mode or slot.
    EXPECT_TRUE(_BTL_SetShortcut(0, 2, 0, 0));
    EXPECT_EQ(sections().shortcut.get()[2], shortcut_entry_t{}) << "0 empties the slot";
}

TEST_F(PartyOpsTest, BuildUpPaysThePriceTableOfLevels) {
    // Drops a table cached earlier, so that the prices are built from the configuration of this
    // test.
    release_price_tables();
    // 1000 for level 3, then (price + 100) / 10 x 10 downwards.
    EXPECT_EQ(buildup_price_table(), (std::vector<std::int32_t>{0, 1200, 1100, 1000}));
    struct Case {
        std::int32_t c, price;
    };
    // Levels past the end of the table cost as much as the last one, and 0 or a negative level
    // costs nothing.
    for (const Case& c : {Case{0, 0}, Case{-2, 0}, Case{2, 1100}, Case{3, 1000}, Case{9, 1000}})
        EXPECT_EQ(level_price(c.c), c.price) << c.c;
    Valet(kValet, 1, 0);
    set_ivalue(3, 2000);
    // The whole sum must be affordable before anything is paid. The later balance of 2000 - 1100 =
    // 900 shows that the refused call took no money and raised no level.
    EXPECT_EQ(BTL_BuildUpValet(kValet, 2), 0) << "1100 + 1000 is more than the money";
    EXPECT_EQ(BTL_BuildUpValet(kValet, 1), 2);
    EXPECT_EQ(BTL_GetValetLevel(kValet), 2);
    EXPECT_EQ(ivalue_at(3), 900);

    // A cap of 0 or less: every plus value is at the cap, the top price.
    for (const std::int32_t cap : {0, -4}) {
        std::vector<std::string> config = data_test::ConfigElements();
        config[10] = Int(cap);
        config[11] = Int(1000);
        WriteConfig(config);
        // The prices derive from the loaded configuration, so both caches must be dropped; with
        // either one left, level_price would still answer from old values.
        battle_config().unload();
        release_price_tables();
        EXPECT_EQ(level_price(1), 1000) << cap;
        EXPECT_EQ(level_price(40), 1000) << cap;
        EXPECT_EQ(level_price(0), 0) << cap;
    }
}

}  // namespace
