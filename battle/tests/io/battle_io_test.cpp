// The battle's item and status interface as the camp's menus meet it: how
// it is obtained for the running battle, what it answers once the player,
// the driver or the battle is gone, the gauges' clamps, and the radar guard
// the menus share.
#include "battle/io/battle_io.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/ai/target_relations.h"
#include "battle/driver/battle_main.h"
#include "battle/system/system.h"
#include "battle/tests/item_test_support.h"
#include "battle/tests/party_test_support.h"
#include "battle/units/player_unit.h"
#include "core/suicider.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/text_document.h"
#include "interface/commands/implement.h"
#include "interface/hud/cockpit.h"

namespace {

namespace battle = vessik::battle;
namespace camp = vessik::camp;
namespace data = vessik::data;

// Runs the battle's menu interface against a real battle set up by a shared fixture: a walled
// room, one player and a driver. The tests obtain the interface from make_io, change the battle or
// the saved data behind it, and compare the answers it gives afterwards. Saved status, integer
// variables and belongings are global stores, so a test writes the values it relies on before it
// asks. The interface needs both a battle and a living driver when it is made, but may outlive
// them, and much of the checking concerns that later time.
constexpr std::int32_t kHero = 100;
// SetUp gives this id a btSkill record; the tests rely on the item being usable while player,
// driver and battle all live.
constexpr std::int32_t kHerb = 0x02000101;
constexpr std::int32_t kFoe = 200;  // one cell wide

// Seven columns by five rows with a border of #, so the open cells run from 1 to 5 across and 1 to
// 3 down. The units the tests add, at (2, 2), (3, 2) and (1, 3), all stand inside it.
const std::vector<std::string> kRoom = {"#######", "#11111#", "#11111#", "#11111#", "#######"};

class BattleIoTest : public battle_test::PartyTest {
protected:
    // The order matters: the records come before the units that are built from them, and the floor
    // comes before the player and the driver, which both take the battle it returns.
    void SetUp() override {
        PartyTest::SetUp();
        WriteRecords(
            "table btUnit\nrecord\nid 100\nbase_stat[0] 100\nbase_stat[1] 20\n"
            "record\nid 200\nkind 1\nsize 1\n");
        WriteRecords("table btSkill\nrecord\nid 0x02000101\n");
        system_ = &Floor(kRoom);
        hero_ = AddPlayer(*system_, kHero, 2, 2);
        driver_ = battle::make_battle_main(*system_);
    }
    // Lets go of the player and the driver before the base fixture tears down what they belong to.
    void TearDown() override {
        hero_.reset();
        driver_.reset();
        PartyTest::TearDown();
    }
    // The saved HP, the saved second-gauge value and its limit (variable 14).
    static void Saved(double hp, std::int32_t value, std::int32_t limit) {
        // Writes only the saved side. The assign also sets every other integer variable to 0, and
        // its 15 entries make index 14 the last valid one.
        data::status_instance().change().hp = hp;
        data::status_instance().change().first = value;
        auto& vars = data::ivalue_section();
        vars.assign(15, 0);
        vars[14] = limit;
    }
    // Ends the driver as the battle core does when it leaves.
    void EndDriver() {
        // Ending the node is what makes the driver count as gone; the reset then drops the
        // fixture's own reference, so a later round can see that a new driver is needed.
        vessik::node_suicide(driver_.get());
        driver_.reset();
    }
    // Takes the player off the floor, as a defeat between two frames does.
    void RemovePlayer() {
        // The id is read from the player, so the erase has to come before the reset.
        system_->units.erase(hero_->id());
        hero_.reset();
    }

    // Does not own the battle. A test that releases the battle sets this to null, so that nothing
    // reaches the old one through it.
    battle::system_t* system_ = nullptr;
    std::shared_ptr<battle::unit::player_unit_t> hero_;
    std::shared_ptr<battle::main_t> driver_;
};

TEST_F(BattleIoTest, TheRunningBattleWithALiveDriverGivesTheBattlesInterface) {
    const std::shared_ptr<battle::io_t> io = battle::make_io();
    ASSERT_NE(io, nullptr);
    EXPECT_TRUE(io->in_battle());
    EXPECT_TRUE(io->has_player());

    // The driver ends first while the battle still runs, which shows that a battle alone is not
    // enough to get an interface.
    EndDriver();
    EXPECT_EQ(battle::make_io(), nullptr) << "the driver is gone";
    battle::_BTL_Release();
    system_ = nullptr;
    EXPECT_EQ(battle::make_io(), nullptr) << "no battle";
}

// The menus may stay open while the player falls, the driver ends or the
// battle is released: every answer is then the one for "no player".
TEST_F(BattleIoTest, AnInterfaceWhosePlayerDriverOrBattleIsGoneGivesTheNoPlayerAnswers) {
    enum class gone_t { player, driver, battle };
    for (const gone_t gone : {gone_t::player, gone_t::driver, gone_t::battle}) {
        SCOPED_TRACE(static_cast<int>(gone));
        // Each round puts back what the one before took away: the driver round starts with a new
        // player, the battle round with a new driver.
        if (system_ == nullptr) system_ = &Floor(kRoom);
        if (!driver_) driver_ = battle::make_battle_main(*system_);
        if (!hero_) hero_ = AddPlayer(*system_, kHero, 2, 2);
        // The value 7 lies below the limit 12, so the gauge maximum expected further down is
        // min(7, 12) = 7.
        Saved(/*hp=*/40.0, /*value=*/7, /*limit=*/12);
        data::sections().items.change().items = {
            battle_test::ItemOf(kHerb, data::kItemIdentified, 1)};
        // Must be obtained before anything is taken away, since make_io answers null once the
        // driver or the battle is gone.
        const std::shared_ptr<battle::io_t> io = battle::make_io();
        ASSERT_NE(io, nullptr);
        ASSERT_TRUE(io->has_player());
        // Shows that index 0 is usable beforehand, so the refusal of the same index below can only
        // come from the loss.
        ASSERT_TRUE(io->prepare_item_use(0).has_value()) << "the herb is usable while all live";

        if (gone == gone_t::player) RemovePlayer();
        if (gone == gone_t::driver) EndDriver();
        // The player and the driver are let go before the release, so neither outlives the battle
        // it was made for.
        if (gone == gone_t::battle) {
            hero_.reset();
            EndDriver();
            battle::_BTL_Release();
            system_ = nullptr;
        }

        EXPECT_FALSE(io->has_player());
        EXPECT_FALSE(io->has_passive_107());
        EXPECT_FALSE(io->has_passive_37());
        // This answer does not depend on the player, the driver or the battle still being there.
        EXPECT_TRUE(io->in_battle());
        EXPECT_EQ(io->hp().current, 0.0);
        EXPECT_EQ(io->hp().maximum, 40.0) << "the saved HP";
        EXPECT_EQ(io->gauge().current, 0);
        EXPECT_EQ(io->gauge().maximum, 7) << "the smaller of the saved value and its limit";
        EXPECT_TRUE(io->around_player().items.empty());
        EXPECT_TRUE(io->skill_entries().empty());
        EXPECT_TRUE(io->unlocks().empty());
        EXPECT_FALSE(io->can_summon(kHero));
        EXPECT_FALSE(io->can_place(0, true));
        EXPECT_FALSE(io->prepare_item_use(0).has_value());
        EXPECT_EQ(io->count_usable(0), 0);
        bool sound = false;
        EXPECT_EQ(io->use_item(0, vessik::inputter::state_t{}, nullptr, nullptr),
                  camp::result::kNothing);
        EXPECT_EQ(io->drop_item(0, sound), camp::result::kNothing);
        EXPECT_EQ(io->unequip(0), camp::result::kNothing);
        // With only the player gone, the battle and its driver still run, so these three answers
        // are expected only in the other two rounds.
        if (gone != gone_t::player) {
            EXPECT_EQ(io->request(vessik::inputter::state_t{}, false), camp::result::kNothing);
            EXPECT_EQ(io->interface(), nullptr);
            EXPECT_EQ(io->squeeze_youkai(), nullptr);
        }
    }
}

// A menu's use goes through the interface to the battle, which plays it
// once the menus have closed.
TEST_F(BattleIoTest, AMenusUseOfABelongingIsHandedToTheBattle) {
    data::sections().items.change().items = {battle_test::ItemOf(kHerb, data::kItemIdentified, 1)};
    const std::shared_ptr<battle::io_t> io = battle::make_io();
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->count_usable(0), 1) << "the herb can be used now";
    EXPECT_TRUE(io->is_usable_here(0));
    EXPECT_EQ(io->count_usable(1), 0) << "outside the belongings";
    const vessik::inputter::state_t state;
    // The answer closes all menus, which the battle waits for before it plays the use. The next
    // call, with an index past the single entry, hands over nothing and leaves the menus alone.
    EXPECT_EQ(io->use_item(0, state, nullptr, nullptr), camp::result::kCloseAll);
    EXPECT_EQ(io->use_item(1, state, nullptr, nullptr), camp::result::kNothing);
}

// The snapshot holds the cells the battle's meddling units stand on, and
// only while it is held does the targeting go by them; a gone battle gives
// none.
TEST_F(BattleIoTest, TheSnapshotHoldsTheCellsOfTheMeddlingUnits) {
    namespace logic = battle::logic;
    const auto disguised = AddUnit(*system_, kFoe, 3, 2, 0x0100);
    // Keeps the unit's current record and changes only the form flag, which is enough to make it
    // meddling, as the next line confirms.
    disguised->set_form(disguised->current_record(), false, /*form_flag=*/true, 0);
    ASSERT_TRUE(logic::is_meddling(*disguised));
    system_->listeners.entries[{1, false}] = disguised;
    // Same record and also registered as a listener, but without the form flag, so its cell (1, 3)
    // must stay out of the snapshot.
    const auto plain = AddUnit(*system_, kFoe, 1, 3, 0x0100);
    system_->listeners.entries[{2, false}] = plain;
    const std::shared_ptr<battle::io_t> io = battle::make_io();
    ASSERT_NE(io, nullptr);
    {
        // An opaque holder: only its lifetime matters. It ends with this block, and the treatment
        // has to revert there.
        const std::shared_ptr<const void> held = io->snapshot();
        ASSERT_NE(held, nullptr);
        const logic::treatment_record_t& now = logic::current_treatment();
        EXPECT_EQ(now.treatment, logic::IS_MEDDLING_UNIT::kSnapshot);
        EXPECT_EQ(now.cells,
                  (std::deque<vessik::stratum::grid_no>{vessik::stratum::grid_index({3, 2})}))
            << "only the meddling unit's cell";
    }
    EXPECT_NE(logic::current_treatment().treatment, logic::IS_MEDDLING_UNIT::kSnapshot)
        << "gone with its holder";
    EndDriver();
    EXPECT_EQ(io->snapshot(), nullptr) << "the driver is gone";
}

TEST_F(BattleIoTest, TheGaugesClampWhatTheyShow) {
    const std::shared_ptr<battle::io_t> io = battle::make_io();
    const double maximum = hero_->max_hp();
    // The case of 1.0 HP below is shown unchanged only if the maximum is not smaller than that.
    ASSERT_GT(maximum, 1.0);
    struct hp_case_t {
        double hp;
        double shown;
    };
    // Anything below 1 shows as 0, so 0.5 HP reads as empty, and 50 above the maximum shows the
    // maximum.
    for (const hp_case_t c : {hp_case_t{0.5, 0.0}, hp_case_t{1.0, 1.0},
                              hp_case_t{maximum + 50.0, maximum}, hp_case_t{-3.0, 0.0}}) {
        // The interface was made before this write, so hp() has to read the saved value at each
        // call and not keep an earlier one.
        data::status_instance().change().hp = c.hp;
        EXPECT_EQ(io->hp().current, c.shown) << c.hp;
        EXPECT_EQ(io->hp().maximum, maximum) << c.hp;
    }

    struct gauge_case_t {
        std::size_t vars;  // entries of "ivalue"
        std::int32_t limit;
        std::int32_t value;
        camp::gauge_t shown;
    };
    for (const gauge_case_t c : {
             gauge_case_t{15, 30, 12, {12, 30}},  // within the limit
             gauge_case_t{15, 30, 50, {30, 30}},  // above it: the limit
             gauge_case_t{15, 30, -5, {0, 30}},   // a negative value shows 0
             gauge_case_t{14, 30, 12, {0, 0}},    // no variable 14: limit 0
         }) {
        auto& vars = data::ivalue_section();
        vars.assign(c.vars, 0);
        // With 14 entries the last index is 13, so writing the limit would run past the end. The
        // limit of 30 is then not stored, and the value 12 is clamped to 0.
        if (c.vars > 14) vars[14] = c.limit;
        data::status_instance().change().first = c.value;
        const camp::gauge_t shown = io->gauge();
        EXPECT_EQ(shown.current, c.shown.current) << c.vars << " " << c.value;
        EXPECT_EQ(shown.maximum, c.shown.maximum) << c.vars << " " << c.value;
    }
}

TEST_F(BattleIoTest, TheUsabilityTestRefusesAnIndexOutsideTheBelongings) {
    data::sections().items.change().items = {battle_test::ItemOf(kHerb, data::kItemIdentified, 1)};
    // The list holds one entry, so only index 0 is valid: -1 lies before it, 1 just past the end
    // and 7 well beyond.
    for (const std::int32_t index : {-1, 1, 7}) {
        // Read anew for each index, because even a refused test moves the sequence on by one.
        const std::uint64_t before = battle::log_sequence();
        EXPECT_FALSE(battle::io_item_usable(*system_, index)) << index;
        EXPECT_EQ(battle::log_sequence(), before + 1) << "the test steps the show log once";
    }
}

TEST_F(BattleIoTest, MenusOpenAtOnceShareOneRadarGuard) {
    vessik::Interface::cockpit_t& cockpit = system_->ui().implement().cockpit();
    const std::shared_ptr<battle::io_t> io = battle::make_io();
    for (const int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        cockpit.radar(mode);
        auto first = io->squeeze_youkai();
        auto second = io->squeeze_youkai();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, second) << "one guard for both menus";
        // Only mode 2 is shrunk, to 1; modes 1 and 3 stay as they are while the guard is held.
        const int squeezed = mode == 2 ? 1 : mode;
        EXPECT_EQ(cockpit.radar_mode(), squeezed);
        first.reset();
        EXPECT_EQ(cockpit.radar_mode(), squeezed) << "the second menu still holds it";
        // The mode comes back here although the interface still lives, so the interface itself
        // must not keep the guard alive.
        second.reset();
        EXPECT_EQ(cockpit.radar_mode(), mode) << "both let go";
    }
    // Once every holder let go, the next menu shrinks the radar again.
    cockpit.radar(2);
    const auto again = io->squeeze_youkai();
    EXPECT_EQ(cockpit.radar_mode(), 1);
}

// The header's floor is integer variable 7: with seven variables there is
// none, and the header names floor 0.
TEST_F(BattleIoTest, TheHeaderNamesFloorZeroWhenTheVariablesStopBeforeTheFloors) {
    WriteLoose("data/btText.dat",
               data_test::TextDocument(R"({"1": {"2000": "Surface", "2001": "Cave"}})"));
    WriteRecords("table btFloor\nrecord\nid 0\nname_id 2000\nrecord\nid 1001\nname_id 2001\n");
    struct case_t {
        std::size_t vars;
        const char* name;
    };
    for (const case_t c : {case_t{7, "Surface"}, case_t{8, "Cave"}, case_t{0, "Surface"}}) {
        // Every entry holds 1001, so the count alone decides: with 8 entries variable 7 exists and
        // gives floor 1001, "Cave"; with 7 or none it does not, and floor 0 gives "Surface".
        data::ivalue_section().assign(c.vars, 1001);
        EXPECT_EQ(battle::menu_floor_name(), c.name) << c.vars;
    }
}

TEST_F(BattleIoTest, ALogLineFollowsThePresentationsRunningNow) {
    const std::shared_ptr<battle::io_t> io = battle::make_io();
    // Drops what the setup pushed, so that the first entry below is the line logged here.
    pushed_.clear();
    io->log(camp::text_t("found it", -1));
    ASSERT_EQ(pushed_.size(), 1u);
    EXPECT_EQ(pushed_[0].kind, vessik::Interface::command_kind_t::log);
    EXPECT_EQ(pushed_[0].text, "found it");
    EXPECT_EQ(pushed_[0].container, "b") << "linked after every running presentation";
}

}  // namespace
