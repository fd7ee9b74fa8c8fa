// Defeat processing: what each cause and kind of unit writes and shows, the
// act that takes the unit off the field, the player's own defeat record,
// the condition display of a report, and a defeat that gives the same acts
// after a save and a load.
#include "battle/logic_defeat.h"

#include <gtest/gtest.h>

#include "battle/act_suborders.h"
#include "battle/player_unit.h"
#include "battle/tests/logic_test_support.h"
#include "data/data_store.h"
#include "data/game_mode.h"
#include "data/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using battle_test::kWideRoom;

// The btUnit row of this kind differs from that of kind 300 only in its flags70 value, which is
// what makes defeat processing treat it as loot.
constexpr std::int32_t kLootKind = 310;

// Most tests build a small floor, call defeat_orders and compare the acts with what was written to
// the global sections. SetUp gives them a shared set of tables, texts and config values, and
// single tests write their own rows over these.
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
        // Group 2 holds the message templates and group 1 the names put into them, keyed by id.
        // 268435717 is 0x10000105, the skill named in the awakening message.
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
        // `more` is appended to the same record as it stands, so it must consist of whole "field
        // value" lines, each ending in a newline. The master tables are then unloaded and the
        // current difficulty reset, so that the next lookup reads the new row and not one loaded
        // earlier. Tests therefore call this before they build their floor.
        WriteRecords("table btDifficulty\nrecord\nid 0\nmultiplier[3] 1\nreward_rate 1\n" + more);
        info::unload_master_tables();
        info::reset_current_difficulty();
    }
    // Turns the acts into strings, so that one comparison checks type, order and number, and a
    // failure prints readably. Log lines keep their text and DP acts their value. An act of
    // another type becomes "other", so an unexpected one still breaks the comparison.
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
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0100, 3, 2);
    enemy->unit_level = 3;
    act::act_list_t list;
    // The formula gives 1.2 + 10 = 11.2, rounded up to 12, and the player's half is the 6 in the
    // first line. The reward lines have to come before the flash and the hide, which take the unit
    // off the field.
    logic::defeat_orders(list, player.get(), *enemy, 0, nullptr, 0, false);
    // Level 3 on a floor without bands: ceil(3 x 10 x 0.04 + 10) = 12, half of
    // it the player's share; the DP gain 1 reaches the band of 5.
    EXPECT_EQ(Kinds(list),
              (std::vector<std::string>{"log [80ffff]Hero[] gains 6", "dp 5",
                                        "log [ff80ff]Five[] awakens", "flash", "hide"}));
    EXPECT_TRUE(data::sections().kill.get().contains(300));
    // The hide act is the last of the five listed above. The checks on it pin what it carries
    // about the unit: its id, its kind and its area.
    const auto* hide = As<act::dead_to_hide_t>(list, 4);
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->unit, 0u) << "not instant: it does not wait for the actor";
    EXPECT_FALSE(hide->wait_for_actors);
    EXPECT_EQ(hide->target, enemy->id());
    EXPECT_EQ(hide->kind, 300);
    // The far corner is exclusive, so a one-cell unit on (3, 2) gives (3, 2) to (4, 3).
    EXPECT_EQ(hide->rect, (act::rect_t{3, 2, 4, 3}));
    EXPECT_FALSE(hide->no_event);
}

TEST_F(LogicDefeatTest, ARemovalWritesNothingAndItsHideWaitsForTheActor) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0100, 3, 2);
    act::act_list_t list;
    // The removal cause skips the rewards, the kill record and the flash. The 2 passed as the
    // sixth argument has to reach the hide act as its reason.
    logic::defeat_orders(list, player.get(), *enemy, logic::kRemovalCause, nullptr, 2, false);
    EXPECT_EQ(Kinds(list), (std::vector<std::string>{"hide"}));
    EXPECT_FALSE(data::sections().kill.get().contains(300));
    EXPECT_EQ(battle::unit::player_dp_stored(), 0.0f);
    const auto* hide = As<act::dead_to_hide_t>(list, 0);
    ASSERT_NE(hide, nullptr);
    // Unlike after a fight, the act belongs to the removed unit itself and waits for the actors.
    EXPECT_EQ(hide->unit, enemy->id());
    EXPECT_TRUE(hide->wait_for_actors);
    EXPECT_EQ(hide->reason, 2);
}

TEST_F(LogicDefeatTest, ABossWritesItsPlaceEvenWithoutExperience) {
    // Written before the floor is built and the boss falls, so that the whole defeat is worked out
    // under this difficulty.
    WriteDifficulty("flags 0x40\n");  // no experience on this difficulty
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto boss = Npc(system, 300, 0x0200, 5, 4);
    // Facing 6 is given explicitly, so that the value at 21 can be told from a default.
    boss->place({5, 4, 6, 5}, 6);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *boss, 0, nullptr, 0, true);
    // The boss stands on (5, 4) but 19 and 20 hold 3 and 2, so these two are not its plain cell
    // coordinates. They are written even though the defeat earns no experience.
    EXPECT_EQ(data::ivalue_at(19), 3);
    EXPECT_EQ(data::ivalue_at(20), 2);
    EXPECT_EQ(data::ivalue_at(21), 6);
    EXPECT_FALSE(data::sections().kill.get().contains(300)) << "a boss is no kill record";
    // "gains" comes from the experience text in SetUp. Searching for it shows that no experience
    // line appears without fixing which other acts a boss's defeat gives.
    for (const std::string& kind : Kinds(list)) EXPECT_EQ(kind.find("gains"), std::string::npos);
}

TEST_F(LogicDefeatTest, ALootObjectOnlyRollsItsDrop) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    // The unit has the same flags as the ordinary enemies above, so the missing rewards follow
    // from its kind and not from its side.
    const auto loot = Npc(system, kLootKind, 0x0100, 3, 2);
    // A copy taken before the defeat. The list shows no item in this setup, so the changed stream
    // is the evidence that the drop was rolled at all.
    const auto before = data::dungeon_instance().get().stream(1);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *loot, 0, nullptr, 0, false);
    EXPECT_EQ(Kinds(list), (std::vector<std::string>{"hide"}));
    EXPECT_FALSE(data::sections().kill.get().contains(kLootKind));
    EXPECT_NE(data::dungeon_instance().get().stream(1), before)
        << "the loot chance is drawn from s1";
}

// The expected flags join a bit for the cause with bits from the killer. The killer's second byte
// moves to bit 2 and up, while its lowest bits keep their place: cause 3 with 0x0200 gives 0x40 +
// 0x08 = 0x48, and cause 5 with 0x0002 gives 0x100 + 0x02 = 0x102.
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
    // The killers of kinds 20 and 30 need rows that SetUp does not write.
    WriteRecords(
        "table btUnit\nrecord\nid 10\nkind 1\nsize 1\nrecord\nid 20\nkind 1\nsize 1\n"
        "record\nid 30\nkind 1\nsize 1\nrecord\nid 300\nkind 1\nsize 1\n");
    for (const auto& c : cases) {
        // Since only the first defeat is recorded, the record must be reset before each case.
        // Otherwise the later cases would still read the result of the first one.
        data::reset_result();
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto killer = Npc(system, c.killer_kind, c.killer_flags, 3, 2);
        logic::record_player_defeat(system, killer.get(), *player, c.cause, nullptr);
        const data::result_record_t& result = data::sections().result.get();
        // The flag is set only when the killer has 0x0200, the bit that marks a boss in these
        // tests, because that boss is still standing when the player falls.
        EXPECT_EQ(result.flag, (c.killer_flags & 0x0200) != 0 ? 1 : 0) << "a boss lives";
        EXPECT_EQ(result.result, 3) << c.cause << " " << c.killer_kind;
        EXPECT_EQ(result.value, c.value) << c.cause << " " << c.killer_kind;
        EXPECT_EQ(result.flags, c.flags) << c.cause << " " << c.killer_kind;
        // A second defeat with another cause and no killer must leave the record alone. In the
        // second case, for instance, 0x48 would lose its cause bit if cause 1 were written over
        // it.
        logic::record_player_defeat(system, nullptr, *player, 1, nullptr);
        EXPECT_EQ(data::sections().result.get().flags, c.flags) << "recorded once";
        // Pushed acts are dropped before the battle they belong to is released, and so do not
        // carry over into the next case.
        pushed_.clear();
        battle::_BTL_Release();
    }
}

// All three lists of the report are empty, so both orders come from the display's fixed frame: a
// heading with the unit's name, then the icons. The enemy carries a passive that the report does
// not mention.
TEST_F(LogicDefeatTest, AnEmptyConditionReportStillShowsTheHeadingAndIcons) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto enemy = Npc(system, 300, 0x0100, 3, 2);
    enemy->add_passive(info::conditioninf_by_id(kDpBound), 3);
    act::act_list_t list;
    logic::condition_orders(list, {player.get(), enemy.get(), {}, {}, {}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(TextOf(list, 0), "[ff8000]Imp[]:");
    // The first unit of the report owns both orders, while the text and the icons are about the
    // second one.
    EXPECT_EQ(As<act::log_t>(list, 0)->unit, player->id());
    const auto* icons = As<act::actor_condition_t>(list, 1);
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->unit, player->id());
    EXPECT_EQ(icons->target, enemy->id());
    EXPECT_FALSE(icons->wait_for_actors);

    // The same report goes through the second route, which adds suborders to a running action.
    // There the icon suborder names the enemy directly as its unit, and must be marked both late
    // and last.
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
    // The whole fight is rebuilt on each call: floor, units and defeat. Only global data can
    // therefore carry anything from one call to the next. The acts are returned as strings because
    // the list is emptied before the battle is released.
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
    // Two snapshots serve two purposes. The one from after the defeat shows that its results
    // survive a save and a load; the one from before lets the same defeat run again from the same
    // start.
    std::vector<std::uint8_t> start;
    ASSERT_TRUE(data::data_save_writer(start));
    const auto first = defeat();
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(data::data_save_writer(after));

    ASSERT_TRUE(data::data_save_reader(after.data(), after.data() + after.size()));
    EXPECT_TRUE(data::sections().kill.get().contains(300)) << "the kill survives";
    // The same 6 that the log line reports: half of the 12 worked out for a level 3 enemy.
    EXPECT_EQ(data::pc_section().experience, 6) << "and the experience";

    // Going back to the first snapshot also takes back the kill, the experience and the DP.
    // Without that the second defeat would build on the first and its lines could differ.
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
    // All three candidates get identical drop rows, so a difference in the loot pick has to come
    // from their btUnit rows.
    for (const char* id : {"0x0A000001", "0x0A000002", "0x0A000003"})
        drops += std::string("record\nid ") + id +
                 "\nweight_lo[0] 1\nweight_hi[0] 99\nweight_from[0] 100\nweight_to[0] 100\n"
                 "style_bits 1\n";
    WriteRecords(drops);
    // With the rare chance at 1 the roll for the rare unit's item succeeds, which leaves only the
    // choice of item to the engine.
    WriteDifficulty("rare_chance[0] 1\n");
    std::map<std::uint32_t, std::string> config = {{161, data_test::Double(1.0)},
                                                   {162, data_test::Int(3)}};
    // Slot k uses key 145 + 2k for its weight and 146 + 2k for its id, so the keys run from 145 to
    // 152. Even slots name 0x0A000001 and odd ones 0x0A000003. Each id has the same total weight,
    // and the engine decides between them.
    for (std::uint32_t k = 0; k < 4; ++k) {  // the rare table: four ids, weight 1 each
        config[145 + 2 * k] = data_test::Double(1.0);
        config[146 + 2 * k] = data_test::Int(k % 2 == 0 ? 0x0A000001 : 0x0A000003);
    }
    Config(config);
    // This stream and, below, the item engine are put in their default state first. The pinned
    // values at the end hold only for this start.
    data::dungeon_instance().change().stream(1) = {};
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    system.ritem = {};
    const auto player = AddPlayer(system, kPlayerKind, 1, 1);
    const auto loot = Npc(system, kLootKind, 0x0100, 3, 2);
    // An ordinary kind with flag 0x0400: the rare drop hangs on the flag, while the loot drop
    // above hangs on the kind.
    const auto rare = Npc(system, 300, 0x0400, 5, 2);
    act::act_list_t list;
    logic::defeat_orders(list, player.get(), *loot, 0, nullptr, 0, false);
    logic::defeat_orders(list, player.get(), *rare, 0, nullptr, 0, false);
    // Items are collected in the order of the two calls, so the loot item comes first and the rare
    // one second.
    std::vector<std::int32_t> dropped;
    for (const auto& order : list)
        if (const auto* pop = dynamic_cast<const act::pop_item_t*>(order.get()))
            dropped.push_back(pop->kind);
    // The kind-6 candidate weighs three times as much and wins the loot pick.
    EXPECT_EQ(dropped, (std::vector<std::int32_t>{0x0A000002, 0x0A000001}));
    // These two values also catch an added or missing draw that happens to leave both picks
    // unchanged.
    EXPECT_EQ(data::dungeon_instance().get().stream(1).x, 2008045182u);
    EXPECT_EQ(system.ritem.low, 201397313u);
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
    // All four slots name the same item, so the choice cannot matter and only the number of drops
    // is tested.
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
    // The first two rows differ only in the AI record: the fall is noted in both, but the item
    // appears only without suppression. The boss and the removal leave the note unset and drop
    // nothing.
    for (const row_t& row : {row_t{0x0400, 0, false, true, 1}, row_t{0x0400, 0, true, true, 0},
                             row_t{0x0200, 0, false, false, 0},
                             row_t{0x0100, logic::kRemovalCause, false, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "flags " << row.flags << " cause " << row.cause
                                        << " suppressed " << row.suppressed);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        // The default state is the reference for the last check of the row, which compares the
        // engine with a newly made one.
        system.ritem = {};
        const auto player = AddPlayer(system, kPlayerKind, 1, 1);
        const auto enemy = Npc(system, 300, row.flags, 5, 2);
        if (row.suppressed) {
            enemy->controllers().ai = std::make_shared<logic::ai_t>();
            // This is the field that suppresses the capture step. The AI record is made new for
            // the row, so nothing else in it is set.
            enemy->controllers().ai->summoned = true;
        }
        act::act_list_t list;
        logic::defeat_orders(list, player.get(), *enemy, row.cause, nullptr, 0, false);
        std::size_t drops = 0;
        for (const auto& order : list)
            if (dynamic_cast<const act::pop_item_t*>(order.get()) != nullptr) ++drops;
        // The last two rows expect false after two rows that expect true, so the note must not
        // carry over from one battle to the next.
        EXPECT_EQ(system.unit_fell, row.fell);
        EXPECT_EQ(drops, row.drops);
        if (row.suppressed) {
            // An unchanged engine shows that the item was not even rolled for. A roll whose item
            // was thrown away would leave no drop either, but it would shift later draws.
            EXPECT_EQ(system.ritem.low, battle::engine64_t{}.low);
        }
    }
}

}  // namespace
