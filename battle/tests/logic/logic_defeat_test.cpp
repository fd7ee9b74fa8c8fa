// Defeat processing: what each cause and kind of unit writes and shows, the
// act that takes the unit off the field, the player's own defeat record,
// the condition display of a report, and a defeat that gives the same acts
// after a save and a load.
#include "battle/logic/logic_defeat.h"

#include <gtest/gtest.h>

#include "battle/acts/act_suborders.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/valet_unit.h"
#include "data/rules/game_mode.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "script/lua_script.h"

#include <lua.hpp>

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using battle_test::kWideRoom;

constexpr std::int32_t kLootKind = 310;

class LogicDefeatTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        WriteDifficulty("");
        WriteRecords("table btLevel\nrecord\nexp 0\nrecord\nexp 0\nrecord\nexp 100\n");
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nexp 10\n"
            "record\nid 310\nkind 1\nsize 1\nexp 10\nflags70 2\n");
        Texts(R"({"2": {"20": "<unit> gains <num>", "140": "<skill> awakens", "229": "<unit>:"},
                  "1": {"10": "Hero", "300": "Imp", "268435717": "Five"}})");
        std::map<std::uint32_t, std::string> config;
        for (std::uint32_t id : {21u, 22u, 23u, 24u}) config[id] = data_test::Double(0.5);
        for (std::uint32_t id : {48u, 49u, 50u, 51u}) config[id] = data_test::Int(1);
        config[6] = data_test::Int(99);
        config[161] = data_test::Double(0.1);
        config[164] = config[165] = data_test::Double(1.0);
        Config(config);
    }
    // The difficulty record: experience rate 1, rewards at rate 1, and
    // `more` fields.
    void WriteDifficulty(const std::string& more) {
        WriteRecords("table btDifficulty\nrecord\nid 0\nmultiplier[3] 1\nreward_rate 1\n" + more);
        info::unload_master_tables();
        info::reset_current_difficulty();
    }
    static std::vector<std::string> Kinds(const act::act_list_t& list) {
        std::vector<std::string> kinds;
        for (const auto& order : list) {
            if (auto* line = dynamic_cast<const act::log_t*>(order.get()))
                kinds.push_back(std::string("log ") + line->text.c_str());
            else if (auto* dp = dynamic_cast<const act::change_dp_t*>(order.get()))
                kinds.push_back("dp " + std::to_string(dp->dp));
            else if (dynamic_cast<const act::flash_unit_t*>(order.get()))
                kinds.push_back("flash");
            else if (dynamic_cast<const act::dead_to_hide_t*>(order.get()))
                kinds.push_back("hide");
            else
                kinds.push_back("other");
        }
        return kinds;
    }
};

TEST_F(LogicDefeatTest, AFightWritesTheKillTheExperienceAndTheDp) {
    data::dvalet_section()[400] = {1, 1, 0, {}, 0};  // opens the deviltry bands
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0100, 3, 2);
    enemy->unit_level = 3;
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *enemy, 0, nullptr, 0, false);
    // Level 3 on a floor without bands: ceil(3 x 10 x 0.04 + 10) = 12, half of
    // it the player's share; the DP gain 1 reaches the band of 5. No
    // companion is registered, so nothing flashes.
    EXPECT_EQ(Kinds(list), (std::vector<std::string>{"log [80ffff]Hero[] gains 6", "dp 5",
                                                     "log [ff80ff]Five[] awakens", "hide"}));
    EXPECT_TRUE(data::sections().kill.get().contains(300));
    const auto* hide = As<act::dead_to_hide_t>(list, 3);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->unit, 0u) << "not instant: it does not wait for the actor";
    EXPECT_FALSE(hide->wait_for_actors);
    EXPECT_EQ(hide->target, enemy->id());
    EXPECT_EQ(hide->kind, 300);
    EXPECT_EQ(hide->rect, (act::rect_t{3, 2, 4, 3}));
    EXPECT_FALSE(hide->no_event);
}

TEST_F(LogicDefeatTest, ARemovalWritesNothingAndItsHideWaitsForTheActor) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0100, 3, 2);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *enemy, logic::kRemovalCause, nullptr, 2, false);
    EXPECT_EQ(Kinds(list), (std::vector<std::string>{"hide"}));
    EXPECT_FALSE(data::sections().kill.get().contains(300));
    EXPECT_EQ(battle::unit::player_dp_stored(), 0.0f);
    const auto* hide = As<act::dead_to_hide_t>(list, 0);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->unit, enemy->id());
    EXPECT_TRUE(hide->wait_for_actors);
    EXPECT_EQ(hide->reason, 2);
}

TEST_F(LogicDefeatTest, ABossWritesItsPlaceEvenWithoutExperience) {
    WriteDifficulty("flags 0x40\n");  // no experience on this difficulty
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto boss = Npc(system, 300, 0x0200, 5, 4);
    boss->place({5, 4, 6, 5}, 6);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *boss, 0, nullptr, 0, true);
    EXPECT_EQ(data::ivalue_at(19), 3);
    EXPECT_EQ(data::ivalue_at(20), 2);
    EXPECT_EQ(data::ivalue_at(21), 6);
    EXPECT_FALSE(data::sections().kill.get().contains(300)) << "a boss is no kill record";
    for (const std::string& kind : Kinds(list)) EXPECT_EQ(kind.find("gains"), std::string::npos);
}

TEST_F(LogicDefeatTest, ALootObjectOnlyRollsItsDrop) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto loot = Npc(system, kLootKind, 0x0100, 3, 2);
    const auto before = data::dungeon_instance().get().stream(1);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *loot, 0, nullptr, 0, false);
    EXPECT_EQ(Kinds(list), (std::vector<std::string>{"hide"}));
    EXPECT_FALSE(data::sections().kill.get().contains(kLootKind));
    EXPECT_NE(data::dungeon_instance().get().stream(1), before)
        << "the loot chance is drawn from s1";
}

TEST_F(LogicDefeatTest, ThePlayersDefeatIsRecordedOnceWithItsCauseAndKiller) {
    const struct {
        std::int32_t cause;
        std::int32_t killer_kind;
        std::uint32_t killer_flags;
        std::int32_t value;
        std::uint32_t flags;
    } cases[] = {
        {1, 300, 0x0100, 300, 0x24},   // bit 5; byte 85 bit 0 as bit 2
        {3, 300, 0x0200, 300, 0x48},   // bit 6; byte 85 bit 1 as bit 3
        {4, 300, 0x0400, 300, 0x90},   // bit 7; byte 85 bit 2 as bit 4
        {5, 300, 0x0002, 300, 0x102},  // the second byte's bit 0; byte 84 bits
        {0, 10, 0x0001, 0, 0x41},      // a leading race counts 0 and sets bit 6
        {0, 20, 0x0000, 0, 0x40},     {1, 30, 0x0000, 0, 0x20},  // cause 1 clears bit 6
    };
    WriteRecords(
        "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 20\nkind 1\nsize 1\n"
        "record\nid 30\nkind 1\nsize 1\nrecord\nid 300\nkind 1\nsize 1\n");
    for (const auto& c : cases) {
        data::reset_result();
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto killer = Npc(system, c.killer_kind, c.killer_flags, 3, 2);
        logic::record_player_defeat(system, killer.get(), *player, c.cause, nullptr);
        const data::result_record_t& result = data::sections().result.get();
        EXPECT_EQ(result.flag, (c.killer_flags & 0x0200) != 0 ? 1 : 0) << "a boss lives";
        EXPECT_EQ(result.result, 3) << c.cause << " " << c.killer_kind;
        EXPECT_EQ(result.value, c.value) << c.cause << " " << c.killer_kind;
        EXPECT_EQ(result.flags, c.flags) << c.cause << " " << c.killer_kind;
        logic::record_player_defeat(system, nullptr, *player, 1, nullptr);
        EXPECT_EQ(data::sections().result.get().flags, c.flags) << "recorded once";
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(LogicDefeatTest, AnEmptyConditionReportStillShowsTheHeadingAndIcons) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0100, 3, 2);
    enemy->add_passive(info::conditioninf_by_id(kDpBound), 3);
    act::act_list_t list;
    logic::condition_orders(list, {player.get(), enemy.get(), {}, {}, {}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(TextOf(list, 0), "[ff8000]Imp[]:");
    EXPECT_EQ(As<act::log_t>(list, 0)->unit, player->id());
    const auto* icons = As<act::actor_condition_t>(list, 1);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->unit, player->id());
    EXPECT_EQ(icons->target, enemy->id());
    EXPECT_FALSE(icons->wait_for_actors);

    act::action_t action(&system, {}, 0, 0, act::user_t(*player, false, false), false);
    logic::condition_suborders(action, {player.get(), enemy.get(), {}, {}, {}});
    ASSERT_EQ(action.suborders.size(), 2u);
    const auto* icon_so = dynamic_cast<const act::actor_condition_so*>(action.suborders[1].get());
    ASSERT_NE(icon_so, nullptr);
    EXPECT_EQ(icon_so->unit, enemy->id());
    EXPECT_TRUE(icon_so->late);
    EXPECT_TRUE(icon_so->last);
}

TEST_F(LogicDefeatTest, ADefeatAfterASaveAndALoadGivesTheSameActs) {
    const auto defeat = [&] {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = Npc(system, 300, 0x0100, 3, 2);
        enemy->unit_level = 3;
        act::act_list_t list;
        logic::defeat_orders(list, player.get(), *enemy, 0, nullptr, 0, false);
        const auto kinds = Kinds(list);
        list.clear();
        pushed_.clear();
        battle::_BTL_Release();
        return kinds;
    };
    std::vector<std::uint8_t> start;
    ASSERT_TRUE(data::data_save_writer(start));
    const auto first = defeat();
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(data::data_save_writer(after));

    ASSERT_TRUE(data::data_save_reader(after.data(), after.data() + after.size()));
    EXPECT_TRUE(data::sections().kill.get().contains(300)) << "the kill survives";
    EXPECT_EQ(data::pc_section().experience, 6) << "and the experience";

    ASSERT_TRUE(data::data_save_reader(start.data(), start.data() + start.size()));
    EXPECT_EQ(defeat(), first);
}

// The loot drop draws from the expedition's s1 and the rare drop from the
// battle's item engine: the picks and the engines after them are pinned.
TEST_F(LogicDefeatTest, LootAndRareDropsFollowTheirEngines) {
    WriteRecords(
        "table btUnit\n"
        "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
        "record\nid 300\nkind 1\nsize 1\n"
        "record\nid 310\nkind 1\nsize 1\nflags70 2\n"
        "record\nid 0x0A000001\nkind 10\nsize 1\nquantity 1\nflags69 8\n"
        "record\nid 0x0A000002\nkind 6\nsize 1\nquantity 1\nflags69 8\n"
        "record\nid 0x0A000003\nkind 10\nsize 1\nquantity 1\n");
    std::string drops = "table btDropped\n";
    for (const char* id : {"0x0A000001", "0x0A000002", "0x0A000003"})
        drops += std::string("record\nid ") + id +
                 "\nweight_lo[0] 1\nweight_hi[0] 99\nweight_from[0] 100\nweight_to[0] 100\n"
                 "style_bits 1\n";
    WriteRecords(drops);
    WriteDifficulty("rare_chance[0] 1\n");
    std::map<std::uint32_t, std::string> config = {{161, data_test::Double(1.0)},
                                                   {162, data_test::Int(3)}};
    for (std::uint32_t k = 0; k < 4; ++k) {  // the rare table: four ids, weight 1 each
        config[145 + 2 * k] = data_test::Double(1.0);
        config[146 + 2 * k] = data_test::Int(k % 2 == 0 ? 0x0A000001 : 0x0A000003);
    }
    Config(config);
    data::dungeon_instance().change().stream(1) = {};
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    system.ritem = {};
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto loot = Npc(system, kLootKind, 0x0100, 3, 2);
    const auto rare = Npc(system, 300, 0x0400, 5, 2);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *loot, 0, nullptr, 0, false);
    logic::defeat_orders(list, player.get(), *rare, 0, nullptr, 0, false);
    std::vector<std::int32_t> dropped;
    for (const auto& order : list)
        if (const auto* pop = dynamic_cast<const act::pop_item_t*>(order.get()))
            dropped.push_back(pop->kind);
    // The kind-6 candidate weighs three times as much and wins the loot pick.
    EXPECT_EQ(dropped, (std::vector<std::int32_t>{0x0A000002, 0x0A000001}));
    EXPECT_EQ(data::dungeon_instance().get().stream(1).x, 2008045182u);
    EXPECT_EQ(system.ritem.low, 201397313u);
    // The battle keeps the loot object's candidates until the next loot
    // object falls, even one removed without a drop.
    ASSERT_NE(system.loot_list, nullptr);
    EXPECT_EQ(system.loot_list->entries.size(), 2u);
    EXPECT_EQ(system.loot_list->total, 4.0);
    const auto removed = Npc(system, kLootKind, 0x0100, 6, 4);
    logic::defeat_orders(list, player.get(), *removed, logic::kRemovalCause, nullptr, 0, false);
    EXPECT_EQ(system.loot_list, nullptr);
}

// A defeat in a fight notes that a unit fell; a boss's or a removal does
// not. An AI record that suppresses the capture step also holds back the
// rare unit's item, leaving the item engine where it was.
TEST_F(LogicDefeatTest, TheFellFlagAndTheCaptureExemption) {
    WriteRecords(
        "table btUnit\n"
        "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
        "record\nid 300\nkind 1\nsize 1\n"
        "record\nid 0x0A000001\nkind 10\nsize 1\nquantity 1\n");
    WriteDifficulty("rare_chance[0] 1\n");
    std::map<std::uint32_t, std::string> config;
    for (std::uint32_t k = 0; k < 4; ++k) {
        config[145 + 2 * k] = data_test::Double(1.0);
        config[146 + 2 * k] = data_test::Int(0x0A000001);
    }
    Config(config);
    struct row_t {
        std::uint32_t flags;
        std::int32_t cause;
        bool suppressed;
        bool fell;
        std::size_t drops;
    };
    for (const row_t& row : {row_t{0x0400, 0, false, true, 1}, row_t{0x0400, 0, true, true, 0},
                             row_t{0x0200, 0, false, false, 0},
                             row_t{0x0100, logic::kRemovalCause, false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "flags " << row.flags << " cause " << row.cause
                                        << " suppressed " << row.suppressed);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        system.ritem = {};
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = Npc(system, 300, row.flags, 5, 2);
        if (row.suppressed) {
            enemy->controllers().ai = std::make_shared<logic::ai_t>();
            enemy->controllers().ai->summoned = true;
        }
        act::act_list_t list;
        logic::defeat_orders(list, player.get(), *enemy, row.cause, nullptr, 0, false);
        std::size_t drops = 0;
        for (const auto& order : list)
            if (dynamic_cast<const act::pop_item_t*>(order.get()) != nullptr) ++drops;
        EXPECT_EQ(system.unit_fell, row.fell);
        EXPECT_EQ(drops, row.drops);
        if (row.suppressed) {
            EXPECT_EQ(system.ritem.low, battle::engine64_t{}.low);
        }
    }
}

// The fallen unit's attachment goes to its actor, which keeps it alive.
TEST_F(LogicDefeatTest, ADefeatHandsTheAttachmentToTheActor) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    auto args = Args(system, 300, 3, 2, 0x0100);
    auto kept = std::make_shared<int>(5);
    const std::weak_ptr<int> watched = kept;
    args.attachment = std::move(kept);
    auto enemy = std::make_shared<battle_test::act_unit_double_t>(args);
    enemy->raw_hp = 20.0;
    system.units[enemy->id()] = enemy;
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *enemy, 0, nullptr, 0, false);
    system.units.erase(enemy->id());
    const std::uint32_t id = enemy->id();
    enemy.reset();
    EXPECT_EQ(AttachedCount(id), 1u);
    EXPECT_FALSE(watched.expired()) << "what the unit held is handed to the actor";
}

// Capturable units whose word stays closed (no script answers) roll the
// floor's youkon at rate 50 % from the expedition's youkon stream s2: two
// draws per roll, a success when (d1 + d2 x 2^31) / 2^62 is below 0.5, d
// being each new state shifted right once. From the stream's start state
// the six rolls give 0.58, 0.47, 0.09, 0.16, 0.62 and 0.73: the second to
// fourth succeed, each queuing the player's centre cell twice (the floor's
// amount 2).
TEST_F(LogicDefeatTest, CapturedYoukonFollowsItsStream) {
    WriteRecords("table btFloor\nrecord\nid 1001\ndrop_rate[0] 50\nyoukon[0] 2\n");
    data::dungeon_instance().change().stream(2) = {};
    data::dung2_instance() = {};
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const std::size_t expected[] = {0, 2, 4, 6, 6, 6};
    for (int k = 0; k < 6; ++k) {
        const auto enemy = Npc(system, 300, 0x0100, 2 + k, 4);
        act::act_list_t list;
        logic::defeat_orders(list, player.get(), *enemy, 0, nullptr, 0, false);
        EXPECT_EQ(data::dung2_instance().queue.size(), expected[k]) << "defeat " << k;
    }
    EXPECT_EQ(data::dung2_instance().queue,
              std::vector<std::int32_t>(6, vessik::stratum::grid_index({1, 1})));
    EXPECT_TRUE(data::dung2_instance().pairs.empty());
    EXPECT_EQ(data::dungeon_instance().get().stream(2).x, 3149294349u);
}

// Who takes the capture step, and at which cell: a special unit's youkon is
// sure (no draw) and worth the floor's second amount; a boss that is not
// capturable and a unit whose AI record exempts it take no step; without an
// active player the unit's own centre counts.
TEST_F(LogicDefeatTest, TheCaptureStepsKindsAndCells) {
    WriteRecords("table btFloor\nrecord\nid 1001\ndrop_rate[0] 0\nyoukon[0] 2\nyoukon[1] 3\n");
    struct row_t {
        const char* name;
        std::uint32_t flags;
        bool exempt;
        bool player;
        std::size_t queued;
    };
    for (const row_t& row :
         {row_t{"capturable at rate 0", 0x0100, false, true, 0},
          row_t{"mutant", 0x0400, false, true, 3},
          row_t{"special party bits", 0x0008, false, true, 3},
          row_t{"boss only", 0x0200, false, true, 0}, row_t{"exempt", 0x0400, true, true, 0},
          row_t{"no player", 0x0400, false, false, 3}}) {
        SCOPED_TRACE(row.name);
        data::dung2_instance() = {};
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto before = data::dungeon_instance().get().stream(2);
        const auto player = row.player ? AddPlayer(system, kPlayerKind, 1, 1) : nullptr;
        const auto enemy = Npc(system, 300, row.flags, 5, 3);
        if (row.exempt) enemy->controllers().ai->summoned = true;
        act::act_list_t list;
        logic::defeat_orders(list, player.get(), *enemy, 0, nullptr, 0, false);
        const auto cell = vessik::stratum::grid_index(row.player ? vessik::stratum::point_t{1, 1}
                                                                 : vessik::stratum::point_t{5, 3});
        EXPECT_EQ(data::dung2_instance().queue, std::vector<std::int32_t>(row.queued, cell));
        EXPECT_EQ(data::dungeon_instance().get().stream(2), before) << "no draw";
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// A unit whose family's word is still closed yields the word instead: it
// goes with the cell into the word list and no youkon is rolled.
TEST_F(LogicDefeatTest, AClosedWordIsCapturedBeforeAnyYoukon) {
    WriteRecords("table btFloor\nrecord\nid 1001\ndrop_rate[0] 100\nyoukon[0] 2\nyoukon[1] 3\n");
    Texts(R"({"1": {"135266604": "Claw"}})");  // 0x0810012C: group 300, variant 1
    CreateScriptHost().Open();
    ASSERT_EQ(luaL_dostring(GetScriptHost()->state(),
                            "function BTL_GetOpenedKotodama(group) return 0 end"),
              0);
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0400, 5, 3);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *enemy, 0, nullptr, 0, false);
    const std::vector<std::pair<std::int32_t, std::int32_t>> words = {
        {0x0810012C, vessik::stratum::grid_index({1, 1})}};
    EXPECT_EQ(data::dung2_instance().pairs, words);
    EXPECT_TRUE(data::dung2_instance().queue.empty());
    pushed_.clear();
    battle::_BTL_Release();
    DestroyScriptHost();
}

// The resolver's own variant: the player's line names the earner (text
// 177), the experience is scaled by btConfig real 25, and while companions
// are active a hostile unit's defeat raises the DP by btConfig integer 51.
// A fight of cause 1 earns nothing; a loot object is not settled at all.
TEST_F(LogicDefeatTest, InAnActionThePlayersLineNamesTheEarner) {
    Texts(R"({"2": {"20": "<unit> gains <num>", "177": "<unit> earns <num>", "140": "<skill> up"},
              "1": {"10": "Hero", "300": "Imp"}})");
    std::map<std::uint32_t, std::string> config;
    for (std::uint32_t id : {21u, 22u, 23u, 24u}) config[id] = data_test::Double(0.5);
    config[25] = data_test::Double(2.0);
    config[51] = data_test::Int(1);
    Config(config);
    data::sections().avalet.change().insert(900);
    struct row_t {
        std::int32_t kind;
        std::int32_t cause;
        std::string line;
        bool dp;
        bool fell;
    };
    for (const row_t& row :
         {row_t{300, 2, "[80ffff]Hero[] earns 12", true, true}, row_t{300, 1, "", false, true},
          row_t{kLootKind, 2, "", false, false}}) {
        SCOPED_TRACE(testing::Message() << row.kind << " cause " << row.cause);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = Npc(system, row.kind, 0x0100, 3, 2);
        enemy->unit_level = 3;
        act::action_t action(&system, {}, 0, 0, act::user_t(*player, false, false), false);
        logic::defeat_in_action(action, player.get(), *enemy, row.cause);
        std::vector<std::string> lines;
        bool dp = false;
        for (const auto& sub : action.suborders) {
            if (const auto* line = dynamic_cast<const act::show_log_t<8>*>(sub.get()))
                lines.emplace_back(line->text.c_str());
            dp = dp || dynamic_cast<const act::show_dp_t*>(sub.get()) != nullptr;
        }
        // Any further lines are the skills the DP made usable.
        if (row.line.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines.empty() ? "" : lines.front(), row.line);
        EXPECT_EQ(dp, row.dp);
        EXPECT_EQ(system.unit_fell, row.fell);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// A carried object falls at once in the sub-order flavour and 0.25 s later
// in the resolver's own variant.
TEST_F(LogicDefeatTest, InAnActionACarriedObjectFallsAMomentLater) {
    WriteRecords(
        "table btUnit\n"
        "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
        "record\nid 300\nkind 1\nsize 1\n"
        "record\nid 0x0A000001\nkind 10\nsize 1\nquantity 1\n");
    for (const bool in_action : {false, true}) {
        SCOPED_TRACE(in_action ? "in action" : "sub-orders");
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = std::make_shared<battle::unit::enemy_unit_t>(
            Args(system, 300, 3, 2, 0x0100), battle::unit::enemy_creation_t{}, system.ritem);
        system.units[enemy->id()] = enemy;
        enemy->carry(data::item_t::make(info::find_unitinf(0x0A000001).bytes(), 0));
        act::action_t action(&system, {}, 0, 0, act::user_t(*player, false, false), false);
        pushed_.clear();
        if (in_action)
            logic::defeat_in_action(action, player.get(), *enemy, 2);
        else
            logic::defeat_suborders(action, player.get(), *enemy, nullptr, 2, nullptr);
        std::vector<double> delays;
        for (const auto& pushed : pushed_)
            if (pushed.kind == vessik::Interface::command_kind_t::subside && pushed.after >= 0)
                delays.push_back(pushed_[std::size_t(pushed.after)].seconds);
        EXPECT_EQ(delays, std::vector<double>{in_action ? 0.25 : 0.0});
        system.units.clear();
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// A vanishing unit's act waits for its actor. A companion that lives on DP
// leaves its place, facing, level triple, entry value and record in the
// expedition's record and gives up its conditions; another companion
// leaves no record.
TEST_F(LogicDefeatTest, AVanishingCompanionIsRememberedOnlyWhenItLivesOnDp) {
    WriteRecords("table btLevel\nrecord\nexp 0\nrecord\nexp 0\nrecord\nexp 100\nrecord\nexp 300\n");
    data::valet_record_t stored;
    stored.level = 2;
    stored.best_level = 3;
    stored.experience = 120;
    data::sections().dvalet.change()[300] = stored;
    for (const bool on_dp : {false, true}) {
        SCOPED_TRACE(on_dp ? "on DP" : "not on DP");
        data::dungeon_instance().change().level.reset();
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        auto args = Args(system, 300, 4, 3, 0x0002);
        args.direction = 6;
        auto valet = std::make_shared<battle::unit::valet_unit_t>(
            args, battle::unit::valet_extension_t{{3, false}, 7});
        system.units[valet->id()] = valet;
        if (on_dp) valet->add_passive(info::conditioninf_by_id(kDpBound), 3);
        act::act_list_t list;
        logic::emit_vanish(list, *valet, 4);
        ASSERT_EQ(list.size(), 1u);
        const auto* hide = As<act::dead_to_hide_t>(list, 0);
        ASSERT_NE(hide, nullptr);
        EXPECT_EQ(hide->unit, valet->id());
        EXPECT_TRUE(hide->wait_for_actors);
        EXPECT_TRUE(hide->no_event);
        EXPECT_EQ(hide->reason, 4);
        const auto& left = data::dungeon_instance().get().level;
        if (!on_dp) {
            EXPECT_FALSE(left.has_value());
        } else {
            ASSERT_TRUE(left.has_value());
            EXPECT_EQ(*left, (data::dungeon_level_t{4, 3, 2, 3, 120, 6, 7, 300}));
            EXPECT_FALSE(valet->has_passive_id(kDpBound)) << "its conditions went";
        }
        system.units.clear();
        valet.reset();
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// Only the effects whose condition holds are summed: none named, named and
// held, or (inverted) named and not held. Each effect comes with its own
// condition, 0x24000205 is held and 0x24000206 is not.
TEST_F(LogicDefeatTest, APassiveSumCountsTheEffectsWhoseConditionHolds) {
    std::string conditions = "table btCondition\nrecord\nid 0x24000100\n";
    for (int k = 0; k <= 6; ++k) conditions += "record\nid 0x2400020" + std::to_string(k) + "\n";
    WriteRecords(conditions);
    WriteRecords(
        "table btPassive\n"
        "record\nid 0x24000100\nkind 134\n"
        "record\nid 0x24000200\nkind 15\namount[0] 0.5\n"
        "record\nid 0x24000201\nkind 15\namount[0] 0.25\ncondition_id 0x24000205\n"
        "record\nid 0x24000202\nkind 15\namount[0] 2\ncondition_id 0x24000206\n"
        "record\nid 0x24000203\nkind 15\namount[0] 4\ncondition_id 0x24000206\nflags 4\n"
        "record\nid 0x24000204\nkind 15\namount[0] 8\ncondition_id 0x24000205\nflags 4\n"
        "record\nid 0x24000205\nkind 1\n");
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto unit = Npc(system, 300, 0x0100, 3, 2);
    for (std::int32_t id = 0x24000200; id <= 0x24000205; ++id)
        unit->add_passive(info::conditioninf_by_id(id), 3);
    EXPECT_EQ(logic::passive_sum(*unit, 15), 4.75);
    EXPECT_EQ(logic::passive_sum(*unit, 16), 0.0);
}

}  // namespace
