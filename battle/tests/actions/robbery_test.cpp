// Stealing items and taking money: who may rob whom, what leaves the
// party's belongings and what the thief ends with, the lines, and the
// evaluators of kinds 37 and 62.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/actions/steal_action.h"
#include "battle/actions/take_action.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/logic/logic_config.h"
#include "battle/tests/act_lines_test_support.h"
#include "battle/tests/condition_test_support.h"
#include "battle/tests/item_test_support.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/unit_ai.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace act = vessik::battle::act;
namespace logic = vessik::battle::logic;
namespace data = vessik::data;
using row_t = battle_test::condition_row_t;

// Runs the steal and take actions, their possibility checks and their evaluators between party
// members and enemies, and compares the belongings, the thief's load, the money and the lines
// before and after. The party's belongings and money sit in global save data, so the fixture saves
// them, lets each test set its own, and puts them back. Most tests build a condition_use_t, which
// bundles the action with its subject and target, and call apply on it. What was taken is then
// read from the global data, from the thief and from the target's small state.
constexpr std::int32_t kThiefKind = 300;
// Its unit record differs from the plain thief's in flags72 2, and the tests expect it to care
// about gold pieces only.
constexpr std::int32_t kGoldThiefKind = 301;
constexpr std::int32_t kHerb = 0x21000020;        // weight 3
constexpr std::int32_t kGold = 0x21000060;        // weight 20
constexpr std::int32_t kSword = 0x21000070;       // equipment, no table weight
constexpr std::int32_t kCharm = 0x21000099;       // no table weight
constexpr std::int32_t kStealGuard = 0x24000501;  // passive 12

class RobberyTest : public battle_test::ConditionTest {
protected:
    void SetUp() override {
        ConditionTest::SetUp();
        // Copies are taken before anything is changed, so that TearDown can restore what was there
        // before the test.
        saved_items_ = data::sections().items.get();
        saved_money_ = data::ivalue_at(3);
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nbase_stat[0] 50\n"
            "record\nid 300\nkind 1\nsize 1\nbase_stat[0] 20\n"
            "record\nid 301\nkind 1\nsize 1\nbase_stat[0] 20\nflags72 2\n"
            "record\nid 0x21000020\nkind 6\nequip_type 99\nflags68 1\n"
            "record\nid 0x21000060\nkind 6\nequip_type 99\nflags68 1\n"
            "record\nid 0x21000070\nkind 7\nflags68 1\n"
            "record\nid 0x21000099\nkind 6\nequip_type 99\nflags68 1\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000501\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000501\nkind 12\n");
        // Item names are looked up by the id in decimal: 553648160 is 0x21000020, the herb. The
        // charm has no name here.
        Texts(R"({"2": {"87": "stolen <item>", "149": "took <item>", "174": "<unit> fails",
                        "216": "party +<num>", "217": "purse +<num>", "218": "<unit> keeps it"},
                  "1": {"300": "Thief", "301": "Goldthief", "553648160": "Herb",
                        "553648224": "Gold", "553648240": "Sword"}})");
        // Entry 9 is the cap on the party's money, and entry 128 names the item that an enemy
        // without loot yields.
        Config({{9, data_test::Int(1000)},
                {96, data_test::Double(0.0)},
                {127, data_test::Double(1.0)},
                {128, data_test::Int(kHerb)}});
        logic::release_logic_config();
        // The battle is opened last, after tables, texts and configuration are in place.
        Open();
    }
    void TearDown() override {
        // Items and money go back before the base fixture is torn down.
        data::sections().items.change() = saved_items_;
        data::set_ivalue(3, saved_money_);
        ConditionTest::TearDown();
    }

    std::shared_ptr<battle::unit::enemy_unit_t> Enemy(std::int32_t kind, std::uint32_t flags, int x,
                                                      int y) {
        // Made as an enemy_unit_t rather than a plain unit, because the tests need its carried
        // items and its purse.
        auto made = std::make_shared<battle::unit::enemy_unit_t>(
            Args(*system_, kind, x, y, flags), battle::unit::enemy_creation_t{}, system_->ritem);
        // A unit made by hand is not known to the system until it is entered under its id.
        system_->units[made->id()] = made;
        return made;
    }
    static void Belongings(std::vector<data::item_t> items, std::uint32_t limit = 20) {
        // Replaces the whole list and its limit, so nothing from an earlier call in the same test
        // survives.
        data::sections().items.change() = {std::move(items), limit};
    }
    static const std::vector<data::item_t>& Belongings() {
        // This refers to the live list, so reading it after apply shows what the action did.
        return data::sections().items.get().items;
    }
    static row_t StealRow() {
        return row_t(37, INT32_MIN, battle_test::kNoChance, battle_test::kNoChance);
    }
    // A take row of a fixed amount.
    static row_t TakeRow(std::int32_t amount) {
        // Parameter 1 holds the amount; the chances are left unset, as in the steal row.
        return row_t(62, 0, battle_test::kNoChance, battle_test::kNoChance).param(1, amount);
    }

private:
    data::item_list_value_t saved_items_;
    std::int32_t saved_money_ = 0;
};

TEST_F(RobberyTest, WhoMayStealFromWhom) {
    // One item with a limit of 2 leaves a single free place, which the ally's case depends on.
    // Filling that place below turns the same pair from possible to refused.
    Belongings({battle_test::ItemOf(kHerb, 0, 1)}, 2);
    const auto player = Unit(0x01, 1, 1);
    const auto ally = Unit(0x02, 2, 1);
    const auto empty_handed = Enemy(kThiefKind, 0x0100, 3, 1);
    const auto laden = Enemy(kThiefKind, 0x0100, 4, 1);
    laden->carry(battle_test::ItemOf(kHerb, 0, 1));
    const auto laden_boss = Enemy(kThiefKind, 0x0200, 5, 1);
    laden_boss->carry(battle_test::ItemOf(kHerb, 0, 1));
    // The table holds plain pointers; the shared pointers above keep the units alive through the
    // loop.
    const struct {
        const char* name;
        const battle::unit::unit_t* thief;
        const battle::unit::unit_t* victim;
        bool possible;
    } cases[] = {
        {"an enemy carrying nothing", empty_handed.get(), player.get(), true},
        {"an enemy carrying something", laden.get(), player.get(), false},
        {"a boss carrying something", laden_boss.get(), player.get(), true},
        {"the party's own member", player.get(), empty_handed.get(), false},
        {"a victim allied to the party", empty_handed.get(), ally.get(), false},
        {"an ally with room in the belongings", ally.get(), empty_handed.get(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logic::steal_possible(*c.thief, *c.victim), c.possible) << c.name;
    Belongings({battle_test::ItemOf(kHerb, 0, 1), battle_test::ItemOf(kHerb, 0, 1)}, 2);
    EXPECT_FALSE(logic::steal_possible(*ally, *empty_handed)) << "the belongings are full";
}

// A sealed worn piece never goes; a worn unsealed one (weight 20) is taken
// off and goes to the thief unworn; the weightless charm is never drawn.
TEST_F(RobberyTest, RobbingThePartyTakesOffWornUnsealedEquipment) {
    const auto player = Unit(0x01, 1, 1);
    const auto thief = Enemy(kThiefKind, 0x0100, 2, 1);
    // For equipment the field that counts a stack holds the wearer instead, so a value of 10 means
    // worn by unit 10, the player's record, and 0 means worn by nobody.
    const std::int32_t owner = 10;
    Belongings({battle_test::ItemOf(kSword, data::kItemEquipment | data::kItemSealed, owner),
                battle_test::ItemOf(kSword, data::kItemEquipment, owner),
                battle_test::ItemOf(kCharm, 0, 1)});
    // The state of stream 23 is noted before the action runs, so that the last check can tell that
    // the draw advanced it.
    const std::uint32_t before = Stream(23);
    battle_test::condition_use_t<logic::steal_t> use(*system_, thief, player, StealRow());
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));

    // Of three entries only the middle one may be drawn, so the result is certain despite the
    // random draw. The charm moves up from index 2 to index 1.
    ASSERT_EQ(Belongings().size(), 2u);
    EXPECT_NE(Belongings()[0].flags & data::kItemSealed, 0u) << "the sealed piece stays";
    EXPECT_EQ(Belongings()[1].id, kCharm);
    const auto& carried = thief->status().carried;
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried.front().id, kSword);
    EXPECT_EQ(carried.front().count_or_owner, 0) << "not worn by the thief";
    EXPECT_EQ(use.target.small_state[logic::kItemStolenState], 1);
    // A successful robbery of the party also sets the thief's withdraw counter.
    EXPECT_EQ(battle::unit_ai_get(*thief).withdraw_count, 10);
    // Robbing the party uses text 87; the enemy robbed further below gives text 149 instead.
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act),
              std::vector<std::string>{"stolen [ffff40]Sword[]"});
    EXPECT_NE(Stream(23), before) << "the draw comes from the steal stream";
}

TEST_F(RobberyTest, AStackLosesOneAndTheThiefGetsOne) {
    const auto player = Unit(0x01, 1, 1);
    const auto thief = Enemy(kThiefKind, 0x0100, 2, 1);
    // A single stack makes the draw certain. Its count drops from 5 to 4, and the thief gets a new
    // entry with a count of 1, not the whole stack.
    Belongings({battle_test::ItemOf(kHerb, 0, 5)});
    battle_test::condition_use_t<logic::steal_t> use(*system_, thief, player, StealRow());
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    ASSERT_EQ(Belongings().size(), 1u);
    EXPECT_EQ(Belongings()[0].count_or_owner, 4);
    ASSERT_EQ(thief->status().carried.size(), 1u);
    EXPECT_EQ(thief->status().carried.front().count_or_owner, 1);
}

// Each refusal is false with text 174 naming the thief, and the
// belongings stay as they were. The gold thief's hit test saw a gold piece
// that is gone when the robbery comes.
TEST_F(RobberyTest, RefusedPartyRobberiesKeepTheBelongings) {
    const struct {
        const char* name;
        std::int32_t thief_kind;
        std::uint32_t thief_flags;
        data::item_t held;
        bool guarded;
        data::item_t seen;
    } cases[] = {
        {"a gold thief finds no gold", kGoldThiefKind, 0x0100, battle_test::ItemOf(kHerb, 0, 2),
         false, battle_test::ItemOf(kGold, 0, 1)},
        {"the victim guards its things", kThiefKind, 0x0100, battle_test::ItemOf(kHerb, 0, 2), true,
         battle_test::ItemOf(kHerb, 0, 2)},
        // The entry's id is not its record's: an allied thief cannot take
        // the copy, and the party must not lose it either.
        {"the ally cannot take the copy", kThiefKind, 0x02,
         [] {
             // The id says charm, which has no name or weight of its own, while the attached
             // record is the herb's. It lets the item be chosen and then fail to be handed over.
             data::item_t odd = battle_test::ItemOf(kCharm, 0, 2);
             odd.master = info::find_unitinf(kHerb).bytes();
             return odd;
         }(),
         false, battle_test::ItemOf(kHerb, 0, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto player = Unit(0x01, 1, 1);
        if (c.guarded) Give(*player, kStealGuard);
        std::shared_ptr<battle::unit::unit_t> thief;
        // The ally comes from the fixture's Unit helper, since the Enemy helper would make an
        // enemy_unit_t of it.
        if (c.thief_flags == 0x02)
            thief = Unit(0x02, 2, 1);
        else
            thief = Enemy(c.thief_kind, c.thief_flags, 2, 1);
        // The hit test must pass with the first list, so that the refusal asserted below comes
        // from apply and not from an earlier check. This holds for the guarded victim too: its
        // passive does not stop the hit test.
        Belongings({c.seen});
        battle_test::condition_use_t<logic::steal_t> use(*system_, thief, player, StealRow());
        ASSERT_TRUE(use.action.is_hit(use.target));
        // The belongings are exchanged between hit test and apply, which forces apply to look at
        // the current list again.
        Belongings({c.held});
        EXPECT_FALSE(use.action.apply(use.subject(), use.target));
        ASSERT_EQ(Belongings().size(), 1u);
        // The count of 2 shows that not even one piece was removed, including the case where the
        // handover fails after the choice.
        EXPECT_EQ(Belongings()[0].count_or_owner, 2);
        const std::vector<std::string> lines = battle_test::SubOrderLines<4>(use.act);
        ASSERT_EQ(lines.size(), 1u);
        // The line begins with the unit's name, so only the fixed part of the text is searched
        // for.
        EXPECT_NE(lines[0].find(" fails"), std::string::npos) << lines[0];
        EXPECT_EQ(use.target.small_state[logic::kItemStolenState], 0);
    }
}

// An enemy carrying nothing still yields to a gold thief while it was never
// robbed: the configured pick names the item. The victim is then marked
// robbed, and a gold thief wants a carried gold piece from then on.
TEST_F(RobberyTest, AnEnemyWithoutLootYieldsTheConfiguredPick) {
    const auto thief = Enemy(kGoldThiefKind, 0x0100, 2, 1);
    const auto victim = Enemy(kThiefKind, 0x0100, 3, 1);
    // The same empty-handed victim gives two answers, because the thief's record is part of the
    // question.
    EXPECT_FALSE(logic::has_loot(*victim, info::find_unitinf(kThiefKind)));
    EXPECT_TRUE(logic::has_loot(*victim, info::find_unitinf(kGoldThiefKind))) << "not yet robbed";
    battle_test::condition_use_t<logic::steal_t> use(*system_, thief, victim, StealRow());
    ASSERT_TRUE(use.action.apply(use.subject(), use.target));
    ASSERT_EQ(thief->status().carried.size(), 1u);
    // The thief wants gold, yet the configured pick is handed over as it is, here the herb.
    EXPECT_EQ(thief->status().carried.front().id, kHerb);
    EXPECT_EQ(battle_test::SubOrderLines<4>(use.act),
              std::vector<std::string>{"took [ffff40]Herb[]"});
    // This mark is what makes the next check false: the configured pick can be had from an enemy
    // once.
    EXPECT_TRUE(battle::unit_ai_get(*victim).stolen_item);
    EXPECT_FALSE(logic::has_loot(*victim, info::find_unitinf(kGoldThiefKind)));
    // A real gold piece counts as loot even though the mark is set.
    victim->carry(battle_test::ItemOf(kGold, 0, 1));
    EXPECT_TRUE(logic::has_loot(*victim, info::find_unitinf(kGoldThiefKind)));
}

TEST_F(RobberyTest, StealEvaluation) {
    const auto player = Unit(0x01, 1, 1);
    const auto thief = Enemy(kThiefKind, 0x0100, 2, 1);
    const auto boss = Enemy(kThiefKind, 0x0200, 3, 1);
    // The boss carries an item on purpose: that would rule out an ordinary enemy, so the verdicts
    // below depend on the belongings and the last argument.
    boss->carry(battle_test::ItemOf(kHerb, 0, 1));
    const row_t row = StealRow();
    Belongings({battle_test::ItemOf(kHerb, 0, 1)});
    EXPECT_EQ(logic::steal_evaluate(*thief, *player, row.record(), 0), logic::kVerdictUseful);
    // With nothing to steal, the plain thief is forbidden even with a last argument of 1. The boss
    // gets neutral with 1 and forbidden with 0.
    Belongings({});
    EXPECT_EQ(logic::steal_evaluate(*thief, *player, row.record(), 1), logic::kVerdictForbidden);
    EXPECT_EQ(logic::steal_evaluate(*boss, *player, row.record(), 1), logic::kVerdictNeutral);
    EXPECT_EQ(logic::steal_evaluate(*boss, *player, row.record(), 0), logic::kVerdictForbidden);
}

// The party's money never goes above the cap (1000 here) and never below
// 0; a gain of nothing is no gain: false and no line.
TEST_F(RobberyTest, TakingMoneyRespectsWhatThereIsAndTheCap) {
    const struct {
        const char* name;
        bool party_thief;
        std::int32_t money;
        std::int32_t amount;
        bool taken;
        std::int32_t money_after;
        std::int32_t purse_after;  // the enemy thief's, or the enemy victim's
        std::vector<std::string> lines;
    } cases[] = {
        {"an enemy takes at most what the party has", false, 30, 50, true, 0, 30, {"purse +30"}},
        {"an enemy takes the amount", false, 300, 50, true, 250, 50, {"purse +50"}},
        {"an ally takes up to the cap", true, 990, 50, true, 1000, 40, {"party +10"}},
        {"an ally at the cap takes nothing", true, 1000, 50, false, 1000, 50, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::set_ivalue(3, c.money);
        const auto player = Unit(0x01, 1, 1);
        const auto enemy = Enemy(kThiefKind, 0x0100, 2, 1);
        // The enemy is the thief unless the row says otherwise; it then becomes the victim, and
        // its purse is checked in both roles.
        std::shared_ptr<battle::unit::unit_t> thief = enemy;
        std::shared_ptr<battle::unit::unit_t> victim = player;
        if (c.party_thief) {
            thief = Unit(0x02, 3, 1);
            victim = enemy;
        }
        battle_test::condition_use_t<logic::take_t> use(*system_, thief, victim, TakeRow(c.amount));
        EXPECT_EQ(use.action.apply(use.subject(), use.target), c.taken);
        EXPECT_EQ(data::ivalue_at(3), c.money_after);
        // An untouched purse answers with the amount passed in, as the last row shows with 50.
        // Once money has moved, the purse gives its own value: 30 in the first row, not 80.
        EXPECT_EQ(enemy->stock(c.amount), c.purse_after);
        // The line names the amount that really moved, not the amount asked for, and a refusal at
        // the cap adds no line.
        EXPECT_EQ(battle_test::SubOrderLines<4>(use.act), c.lines);
        EXPECT_EQ(use.target.small_state[logic::kMoneyTakenState], c.taken ? 1 : 0);
    }
}

TEST_F(RobberyTest, AnEnemyHoldingMoneyTakesNoMore) {
    data::set_ivalue(3, 500);
    const auto player = Unit(0x01, 1, 1);
    const auto thief = Enemy(kThiefKind, 0x0100, 2, 1);
    const row_t row = TakeRow(50);
    EXPECT_TRUE(logic::take_possible(*thief, *player));
    EXPECT_EQ(logic::take_evaluate(*thief, *player, row.record(), 0), logic::kVerdictUseful);
    // Even 5 in the purse is enough to bar the thief, far less than the 50 the row asks for.
    thief->add_stock(5);
    EXPECT_FALSE(logic::take_possible(*thief, *player));
    EXPECT_EQ(logic::take_evaluate(*thief, *player, row.record(), 0), logic::kVerdictForbidden);
    battle_test::condition_use_t<logic::take_t> use(*system_, thief, player, row);
    // The action refuses by itself, without the evaluator having been asked, and the party's 500
    // stay whole.
    EXPECT_FALSE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(data::ivalue_at(3), 500);
}

TEST_F(RobberyTest, AGuardedPartyKeepsItsMoneyWithText218) {
    data::set_ivalue(3, 500);
    const auto player = Unit(0x01, 1, 1);
    // The passive that guards items also guards money, but the refusal has its own text, 218,
    // instead of 174.
    Give(*player, kStealGuard);
    const auto thief = Enemy(kThiefKind, 0x0100, 2, 1);
    battle_test::condition_use_t<logic::take_t> use(*system_, thief, player, TakeRow(50));
    EXPECT_FALSE(use.action.apply(use.subject(), use.target));
    EXPECT_EQ(data::ivalue_at(3), 500);
    const std::vector<std::string> lines = battle_test::SubOrderLines<4>(use.act);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" keeps it"), std::string::npos) << lines[0];
}

}  // namespace

namespace {

// An allied thief that cannot take an enemy's carried item leaves it with
// the enemy.
TEST_F(RobberyTest, AnItemTheAllyCannotTakeStaysWithTheEnemy) {
    const auto ally = Unit(0x02, 1, 1);
    const auto victim = Enemy(kThiefKind, 0x0100, 2, 1);
    data::item_t odd = battle_test::ItemOf(kCharm, 0, 2);
    odd.master = info::find_unitinf(kHerb).bytes();
    victim->carry(odd);
    // The belongings are emptied with the default limit of 20, so lack of room cannot be the
    // reason for the refusal.
    Belongings({});
    battle_test::condition_use_t<logic::steal_t> use(*system_, ally, victim, StealRow());
    EXPECT_FALSE(use.action.apply(use.subject(), use.target));
    // The item must still be in the enemy's hands with its odd id, and the party must have gained
    // nothing, so it is neither lost nor doubled.
    ASSERT_EQ(victim->status().carried.size(), 1u);
    EXPECT_EQ(victim->status().carried.front().id, kCharm);
    EXPECT_TRUE(Belongings().empty());
}

}  // namespace
