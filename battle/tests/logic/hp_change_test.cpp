// Turn-end HP changes: the amounts per cause and their rounding, the
// passives that turn or remove regeneration, the floor's caps, the damage
// factors, the floor key's extremes, and their application with the HP
// orders, the floating numbers and the deaths.
#include "battle/logic/hp_change.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "battle/resolver/skill_resolver.h"
#include "battle/system/system.h"
#include "battle/tests/logic_test_support.h"
#include "battle/units/last_sources.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/records/master_tables.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;
using battle_test::OrdersOf;

// Checks the turn end's HP changes in their two stages, which share one hp_change_t. Collecting
// turns a unit's passives into whole amounts, a total, the first damage cause, text lines and
// delays. Applying then writes the HP from that record, adds the HP order and the floating
// numbers, and handles a death. Some tests fill the record by hand to check the second stage
// alone. Drains and fallen bosses go through a globally registered resolver, which a small
// recording class plays here.
constexpr std::int32_t kRegeneration = 0x24000001;
constexpr std::int32_t kHealPoint4 = 0x24000140;
constexpr std::int32_t kHeal2Point5 = 0x24000141;
constexpr std::int32_t kHurtPoint3 = 0x24000142;
constexpr std::int32_t kPoison7 = 0x24000143;
constexpr std::int32_t kTurnedPoison4 = 0x24000144;  // with its own factor of -1
constexpr std::int32_t kRegenerationHurts = 0x24000145;
constexpr std::int32_t kNoRegeneration = 0x24000146;
// It has passive rows but no btCondition record, so its rows are entered in the unit's passive
// table directly instead of through Give.
constexpr std::int32_t kFloorKey = -3;
constexpr std::int32_t kHoldDrain = 0x24000147;  // drains by effect 0x7000

// The actions as these tests need them: a hold drain that takes 1.5 at
// level 1 or more, and the bosses that fell.
class drains_t final : public battle::skill_resolver_i {
public:
    std::int32_t resolve_effect(logic::resolve_request_t&) override { return 0; }
    logic::bonus_flags_t compute_bonus(const unit::unit_t&, const battle::use_context_t&) override {
        return {};
    }
    bool enter_pending_valet(battle::system_t&, act::act_list_t&) override { return false; }
    std::optional<double> apply_hold_drain(unit::unit_t& held, std::int32_t effect_id,
                                           std::int32_t level) override {
        // The question is noted before the level is checked, so a refused drain is recorded as
        // well.
        asked.emplace_back(held.id(), effect_id, level);
        return level >= 1 ? std::optional<double>(1.5) : std::nullopt;
    }
    void boss_defeated(act::act_list_t&, unit::unit_t& boss, const unit::unit_t*) override {
        bosses.push_back(boss.id());
    }
    // Each entry holds the held unit's id, the effect id and the level, in the order of the call.
    std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>> asked;
    std::vector<std::uint32_t> bosses;
};

class HpChangeTest : public battle_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        // Give looks its condition up by id, so each id handed to it needs a record here beside
        // its passive rows.
        WriteRecords(
            "table btCondition\n"
            "record\nid 0x24000001\nrecord\nid 0x24000140\nrecord\nid 0x24000141\n"
            "record\nid 0x24000142\nrecord\nid 0x24000143\nrecord\nid 0x24000144\n"
            "record\nid 0x24000145\nrecord\nid 0x24000146\nrecord\nid 0x24000147\n");
        // In kind 22 the sign of amount[0] decides between heal and damage. One id may own several
        // rows: 0x24000144 has an amount of -4 and a kind 44 factor of -1, and -3 has two amounts
        // that compete with each other.
        WriteRecords(
            "table btPassive\n"
            "record\nid -3\nkind 22\namount[0] 3\n"
            "record\nid -3\nkind 22\namount[0] 5\n"
            "record\nid 0x24000001\nkind 22\namount[0] 5\n"
            "record\nid 0x24000140\nkind 22\namount[0] 0.4\n"
            "record\nid 0x24000141\nkind 22\namount[0] 2.5\n"
            "record\nid 0x24000142\nkind 22\namount[0] -0.3\n"
            "record\nid 0x24000143\nkind 22\namount[0] -7\n"
            "record\nid 0x24000144\nkind 22\namount[0] -4\n"
            "record\nid 0x24000144\nkind 44\namount[0] -1\n"
            "record\nid 0x24000145\nkind 124\n"
            "record\nid 0x24000146\nkind 76\n"
            "record\nid 0x24000147\nkind 74\nparam[0] 0x7000\n");
        // The flag values are single bits: 64 is bit 6 of byte 69, 32 is bit 5 of byte 70 and 2 is
        // bit 1 of byte 70. They select how a death is announced.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 20\nflags69 64\n"
            "record\nid 302\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 32\n"
            "record\nid 303\nkind 1\nsize 1\nbase_stat[0] 20\nflags70 2\n");
        // Only unit 300 gets a name, so the lines of 301 to 303 show empty brackets where the name
        // would stand.
        Texts(R"({"2": {"14": "<unit> loses <num>", "15": "<unit> rots <num>",
                        "16": "<unit> heals <num>", "159": "<unit> regenerates <num>  ",
                        "105": "<unit> falls", "106": "<unit> dies", "141": "<unit> breaks"},
                  "1": {"300": "Imp"}})");
    }
    static void Give(unit::unit_t& unit, std::int32_t id) {
        unit.add_passive(info::conditioninf_by_id(id), 5);
    }
    // The floor's attributes; every reveal flag is set beside them, as the
    // easy difficulty sets them, and changes nothing.
    void SetFloorFlags(battle::system_t& system, std::uint32_t attributes) {
        system.floor_state.words[1] = 0x7F;
        system.floor_state.refresh_flags();
        SetFloorAttributes(system, attributes);
    }
};

// Amounts are rounded half to even, but one that would round to 0 keeps a size of 1 with its sign.
// So 0.4 gives 1 and -0.3 gives -1, while 2.5 gives 2.
TEST_F(HpChangeTest, AmountsPerCauseBecomeWholeNumbers) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::vector<std::int32_t> conditions;
        std::uint32_t floor;
        std::vector<std::int32_t> amounts;
        // Stays -1 while no damage was collected. Regeneration turned into damage gives 1 and
        // other damage gives 3.
        std::int32_t first_cause;
    };
    // The unit flag 0x02 marks a party unit, and floor value 0x10 is bit 4. Only both together cut
    // the loss of 7 to 1. The factor case ends as -4 x -1 = 4 and counts as a heal, so it sets no
    // damage cause.
    const Case cases[] = {
        {"0.4 heals at least 1", 0, {kHealPoint4}, 0, {1}, -1},
        {"2.5 heals 2, half to even", 0, {kHeal2Point5}, 0, {2}, -1},
        {"-0.3 deals 1", 0, {kHurtPoint3}, 0, {-1}, 3},
        {"kind 124 turns regeneration into damage",
         0,
         {kRegeneration, kRegenerationHurts},
         0,
         {-5},
         1},
        {"kind 76 removes regeneration", 0, {kRegeneration, kNoRegeneration}, 0, {}, -1},
        {"floor bit 4 caps a party unit's loss", 0x02, {kPoison7}, 0x10, {-1}, 3},
        {"floor bit 4 leaves other units", 0, {kPoison7}, 0x10, {-7}, 3},
        {"without bit 4 a party unit loses all", 0x02, {kPoison7}, 0, {-7}, 3},
        {"a factor of -1 turns a damage into a heal", 0, {kTurnedPoison4}, 0, {4}, -1},
        {"heals come before damages, others first",
         0,
         {kHurtPoint3, kRegeneration, kHealPoint4},
         0,
         {1, 5, -1},
         3},
    };
    for (const Case& c : cases) {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        SetFloorFlags(system, c.floor);
        const auto npc = Npc(system, kEnemyKind, c.flags, 2, 2);
        for (const std::int32_t id : c.conditions) Give(*npc, id);
        logic::hp_change_t record;
        act::act_list_t acts;
        logic::collect_hp_changes(*npc, acts, nullptr, record, 0, logic::kHpFromAll, false);
        EXPECT_EQ(record.amounts, c.amounts) << c.name;
        std::int32_t total = 0;
        // The record's total is the sum of the rounded amounts, not of the raw ones: 0.4 alone
        // must give a total of 1.
        for (const std::int32_t amount : c.amounts) total += amount;
        EXPECT_EQ(record.total, total) << c.name;
        EXPECT_EQ(record.first_damage_cause, c.first_cause) << c.name;
        EXPECT_EQ(OrdersOf<act::log_t>(acts).size(), c.amounts.size()) << c.name;
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(HpChangeTest, TheLinesNameTheUnitAndTheNumber) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto npc = Npc(system, kEnemyKind, 0, 2, 2);
    // kRegeneration has the same passive kind as the two other amounts, yet kind 124 must turn
    // only its 5 into damage and leave the heal of 0.4 a heal.
    for (const std::int32_t id : {kHurtPoint3, kRegeneration, kRegenerationHurts, kHealPoint4})
        Give(*npc, id);
    logic::hp_change_t record;
    act::act_list_t acts;
    logic::collect_hp_changes(*npc, acts, nullptr, record, 0, logic::kHpFromAll, false);
    // The brackets before the name carry a colour for enemies and party units. With flags 0 both
    // pairs stay empty.
    EXPECT_EQ(battle_test::LogTexts(acts),
              (std::vector<std::string>{"[]Imp[] heals 1", "[]Imp[] loses 1", "[]Imp[] rots 5"}));
    EXPECT_EQ(record.first_damage_cause, 3) << "the other damages' line came first";
    EXPECT_DOUBLE_EQ(record.extra_delay, 0.05) << "the regeneration-damage line";
    EXPECT_DOUBLE_EQ(record.lead_delay, 0.0);

    logic::hp_change_t skipped;
    act::act_list_t none;
    // The last argument skips the collection altogether, while the next call merely leaves
    // passives out of its sources. Both write to the same record and list, so either one adding
    // something would fail the check.
    logic::collect_hp_changes(*npc, none, nullptr, skipped, 0, logic::kHpFromAll, true);
    logic::collect_hp_changes(*npc, none, nullptr, skipped, 0, logic::kHpFromStops, false);
    EXPECT_TRUE(skipped.empty() && none.empty()) << "skipped, or without the passive sources";
}

TEST_F(HpChangeTest, TheFloorKeyTakesTheExtremeWhileOnTheFloor) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto npc = Npc(system, kEnemyKind, 0, 2, 2);
    // Both rows go in under the same key and kind, which is what makes them compete: the larger
    // heal is taken instead of 3 + 5 = 8.
    for (const info::passiveinf_t record : info::passive_table().equal_range(kFloorKey))
        npc->table.emplace(record.kind(),
                           vessik::data::timed_passive_t{kFloorKey, 0, record, {}, 9.0});
    for (const std::int32_t on_floor : {0, 1}) {
        // The entries stay in the table in both rounds. This field of the unit's log alone decides
        // whether they count.
        battle::unit_log_get(*npc).floor_under = on_floor;
        logic::hp_change_t record;
        act::act_list_t acts;
        logic::collect_hp_changes(*npc, acts, nullptr, record, 0, logic::kHpFromAll, false);
        EXPECT_EQ(record.amounts,
                  on_floor ? std::vector<std::int32_t>{5} : std::vector<std::int32_t>{})
            << "3 and 5 give 5, not their sum";
        EXPECT_TRUE(acts.empty()) << "the floor's heal writes no line";
    }
}

TEST_F(HpChangeTest, ApplyingWritesTheHpAndSpacesTheNumbers) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint32_t floor;
        double hp;
        std::vector<std::int32_t> amounts;
        double hp_after;
        std::int32_t total_after;
        bool died;
    };
    // For the party unit, 3 - 10 would be -7, so the HP stops at 1 and the total is rewritten to
    // -2, the loss really taken. The floating number still shows the -10. Without that protection
    // the HP goes to -7 and is not raised to 0.
    const Case cases[] = {
        {"nothing to apply", 0, 0, 10.0, {}, 10.0, 0, false},
        {"floor bit 2 keeps a party unit at 1", 0x02, 0x04, 3.0, {-10}, 1.0, -2, false},
        {"floor bit 2 spares no other unit", 0, 0x04, 3.0, {-10}, -7.0, -10, true},
        {"exactly 1.0 survives", 0, 0, 3.0, {-2}, 1.0, -2, false},
        {"three numbers", 0, 0, 10.0, {1, -2, 3}, 12.0, 2, false},
    };
    for (const Case& c : cases) {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        SetFloorFlags(system, c.floor);
        const auto npc = Npc(system, kEnemyKind, c.flags, 2, 2, c.hp);
        logic::hp_change_t record;
        // The total has to be kept in step with the amounts by hand here, since apply_hp_change
        // reads the HP change from one and the floating numbers from the other.
        for (const std::int32_t amount : c.amounts) {
            record.amounts.push_back(amount);
            record.total += amount;
        }
        record.lead_delay = 0.5;
        record.extra_delay = 0.05;
        act::act_list_t acts;
        EXPECT_EQ(logic::apply_hp_change(acts, *npc, record, nullptr), c.died) << c.name;
        EXPECT_DOUBLE_EQ(npc->hp(), c.hp_after) << c.name;
        EXPECT_EQ(record.total, c.total_after) << c.name;
        const auto changes = OrdersOf<act::change_hp_t>(acts);
        // A total of 0 writes no HP order at all, as in the case with nothing to apply.
        ASSERT_EQ(changes.size(), c.total_after != 0 ? 1u : 0u) << c.name;
        if (!changes.empty()) {
            EXPECT_EQ(changes[0]->hp.amount, c.total_after) << c.name;
        }
        const auto numbers = OrdersOf<act::pop_hp_t>(acts);
        ASSERT_EQ(numbers.size(), c.amounts.size()) << c.name;
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            // The first number waits for both delays, 0.5 + 0.05, and each later one 0.25 more, so
            // three numbers come at 0.55, 0.80 and 1.05.
            EXPECT_DOUBLE_EQ(numbers[k]->delay, 0.55 + 0.25 * double(k)) << c.name;
            EXPECT_EQ(numbers[k]->hp.amount, c.amounts[k]) << c.name;
        }
        // A death takes the unit out of the system within the same call. The test's own pointer
        // still gives its id afterwards.
        EXPECT_EQ(system.units.contains(npc->id()), !c.died) << c.name;
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(HpChangeTest, ADeathSpeaksItsLineAndWordsByTheRecord) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint32_t flags;
        std::vector<std::string> lines;
        bool words;
    };
    // Flag 0x0100 gives the enemy colour and "dies", while 0x02 gives the party colour and
    // "falls". Record 303 breaks by its own flag, with no unit flags set.
    const Case cases[] = {
        {"an enemy", kEnemyKind, 0x0100, {"[ff8000]Imp[] dies"}, false},
        {"a party unit", kEnemyKind, 0x02, {"[80ffff]Imp[] falls"}, false},
        {"an object", 303, 0, {"[][] breaks"}, false},
        {"byte 69 bit 6 dies silently", 301, 0, {}, false},
        {"byte 70 bit 5 also speaks", 302, 0, {"[][] dies"}, true},
    };
    for (const Case& c : cases) {
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        // With 2 HP and a change of -5 each unit ends at -3, so every case dies and only the
        // announcement differs.
        const auto npc = Npc(system, c.kind, c.flags, 2, 2, 2.0);
        logic::hp_change_t record;
        record.total = -5;
        record.amounts = {-5};
        record.lead_delay = 0.5;
        act::act_list_t acts;
        EXPECT_TRUE(logic::apply_hp_change(acts, *npc, record, nullptr)) << c.name;
        EXPECT_EQ(battle_test::LogTexts(acts), c.lines) << c.name;
        EXPECT_EQ(OrdersOf<act::speak_t>(acts).size(), c.words ? 1u : 0u) << c.name;
        const auto anime = OrdersOf<act::dead_anime_t>(acts);
        ASSERT_EQ(anime.size(), 1u) << c.name;
        EXPECT_EQ(anime[0]->target, npc->id());
        EXPECT_DOUBLE_EQ(anime[0]->delay, 0.5) << "the record's lead delay";
        // The line and the spoken words must already be in the list when the animation is added.
        EXPECT_EQ(acts.back().get(), anime[0]) << "the animation comes last";
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(HpChangeTest, TheDrainAccumulatorRestartsWhenTheSignTurns) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto npc = Npc(system, kEnemyKind, 0, 2, 2);
    // The return value is this step's amount, while general() is the running sum. Had the old 300
    // been kept, the sum would be 150 instead of -150.
    npc->set_general(300);
    // 0.05 x 2 x -1000 x 1.5 = -150: the positive 300 goes first.
    EXPECT_EQ(logic::accumulate_drain(*npc, 2.0, 1.5), -150);
    EXPECT_EQ(npc->general(), -150);
    EXPECT_EQ(logic::accumulate_drain(*npc, 1.0, 1.0), -50);
    EXPECT_EQ(npc->general(), -200) << "same sign: added";
    // The product is about -5e31, far outside 32 bits. Converting such a double to an integer is
    // undefined in C++, so the value has to be clamped first.
    EXPECT_EQ(logic::accumulate_drain(*npc, 1e30, 1.0), std::numeric_limits<std::int32_t>::min())
        << "saturated, not undefined";
}

TEST_F(HpChangeTest, AHolderDrainsByTheActionsAndABossFallsToThem) {
    drains_t actions;
    battle::set_skill_resolver(&actions);
    // A shared_ptr runs its deleter even when it holds null, so this unregisters the resolver on
    // every way out, a failed ASSERT included. It is declared after actions and so destroyed
    // before it, and the global pointer never outlives the object.
    const std::shared_ptr<void> unset(nullptr, [](void*) { battle::set_skill_resolver(nullptr); });
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto holder = Npc(system, kEnemyKind, 0x0200, 2, 2, 1.5);
    const auto held = Npc(system, kEnemyKind, 0x01, 3, 2);
    Give(*holder, kHoldDrain);
    // One held unit makes the count 1, which is the level the resolver is asked with and just
    // enough for it to answer 1.5.
    unit::unit_t::hold(*holder, *held);
    logic::hp_change_t record;
    act::act_list_t acts;
    logic::collect_hp_changes(*holder, acts, nullptr, record, 0, logic::kHpFromAll, false);
    ASSERT_EQ(actions.asked.size(), 1u);
    // The question names the held unit, but the amount lands in the holder's record.
    EXPECT_EQ(actions.asked[0], std::make_tuple(held->id(), 0x7000, 1)) << "level = the count";
    EXPECT_EQ(record.amounts, std::vector<std::int32_t>{-2}) << "-1.5, half to even";
    EXPECT_EQ(OrdersOf<act::se_speak_t>(acts).size(), 1u) << "the drain line's sound";
    EXPECT_EQ(record.first_damage_cause, 1) << "no hug source recorded";

    // The holder's 1.5 HP less 2 leaves -0.5, so it dies, and its death is passed on to the
    // resolver.
    EXPECT_TRUE(logic::apply_hp_change(acts, *holder, record, nullptr));
    EXPECT_EQ(actions.bosses, std::vector<std::uint32_t>{holder->id()});
}

// A drain line names the hug's last source as its detail, with cause 0
// once a source is recorded.
TEST_F(HpChangeTest, ADrainNamesTheLastSourceOfTheHug) {
    drains_t actions;
    battle::set_skill_resolver(&actions);
    const std::shared_ptr<void> unset(nullptr, [](void*) { battle::set_skill_resolver(nullptr); });
    // The dungeon record is global and outlasts this test, so a copy is taken before anything is
    // recorded and put back at the end.
    const vessik::data::dungeon_t saved = vessik::data::dungeon_instance().get();
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    const auto holder = Npc(system, kEnemyKind, 0x0200, 2, 2);
    const auto held = Npc(system, kEnemyKind, 0x01, 3, 2);
    Give(*holder, kHoldDrain);
    unit::unit_t::hold(*holder, *held);
    // Must come before the collection, which looks the source up while it builds the drain line.
    // Without a recorded source the cause would be 1.
    logic::record_last_source(0x24000007, holder.get());
    logic::hp_change_t record;
    act::act_list_t acts;
    logic::collect_hp_changes(*holder, acts, nullptr, record, 0, logic::kHpFromAll, false);
    EXPECT_EQ(record.first_damage_cause, 0);
    // The detail is the source's kind and flags. The holder was recorded as its own source, so
    // these are the values it was created with.
    EXPECT_EQ(record.first_damage_detail, (std::array<std::int32_t, 2>{kEnemyKind, 0x0200}));
    vessik::data::dungeon_instance().change() = saved;
}

}  // namespace
