// The enemy unit and its status record: saved form, levels, HP, weakness,
// the takeable stock and the held-item roll, over tables written by the
// record tool.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "battle/tests/battle_test_support.h"
#include "battle/units/enemy_unit.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"
#include "data/save/save_packer.h"
#include "data/tests/data_test_support.h"
#include "vlib/doc_reader.h"

namespace {

namespace unit = vessik::battle::unit;
namespace data = vessik::data;
using unit::enemy_status_t;
using unit::enemy_unit_t;

constexpr std::int32_t kEnemy = 200;        // HP 40
constexpr std::int32_t kOneHpObject = 201;  // an object unit of one HP
constexpr std::int32_t kBlindRace = 202;    // another form, with a kind-29 passive
constexpr std::int32_t kSword = 300;        // equipment
constexpr std::int32_t kHerb = 301;         // a stacking item

// Enemy makes a fresh unit, Restored makes one from saved bytes, and ReadBack decodes the status
// record without a unit. The unit makers pass the same engine_, so the order in which a test
// creates enemies is part of its draw sequence.
class EnemyUnitTest : public battle_test::UnitTablesTest {
protected:
    void SetUp() override {
        UnitTablesTest::SetUp();
        // 201 and 203 share flags70 2 and differ in flags69, which the record flag test relies on.
        // 202 has a base stat of 90 so that a form change that wrongly took over the stats would
        // show in the maximum HP.
        WriteRecords(
            "table btUnit\n"
            "record\nid 200\nkind 1\nbase_stat[0] 40\n"
            "record\nid 201\nkind 1\nbase_stat[0] 40\nflags69 64\nflags70 2\n"
            "record\nid 202\nkind 1\nbase_stat[0] 90\n"
            "record\nid 203\nkind 1\nbase_stat[0] 40\nflags70 2\n"
            "record\nid 300\nkind 8\n"
            "record\nid 301\nkind 6\n");
        // The kind-29 passive has the id of unit record 202, which is how that form gets it.
        // 0x24000019 needs a passive record here and a condition record below under the same id.
        WriteRecords(
            "table btPassive\nrecord\nid 202\nkind 29\n"
            "record\nid 0x24000019\nkind 40\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000019\n");
    }

    std::unique_ptr<enemy_unit_t> Enemy(std::int32_t level, std::uint32_t flags = 0,
                                        std::int32_t record = kEnemy) {
        return std::make_unique<enemy_unit_t>(Args(record, flags),
                                              unit::enemy_creation_t{true, level, {}}, engine_);
    }
    // The creation level of 1 is a filler: with the first field false the state comes from the
    // bytes. The base record is kEnemy, whatever form was saved.
    std::unique_ptr<enemy_unit_t> Restored(const std::vector<std::uint8_t>& bytes) {
        return std::make_unique<enemy_unit_t>(Args(kEnemy, 0),
                                              unit::enemy_creation_t{false, 1, bytes}, engine_);
    }
    static unit::unit_args_t Args(std::int32_t record, std::uint32_t flags) {
        unit::unit_args_t args;
        args.id = 0x20000001;
        args.record = info::find_unitinf(record);
        args.flags = flags;
        return args;
    }
    // Reading fills a record that starts from its defaults, so values the bytes do not supply show
    // up as defaults.
    static enemy_status_t ReadBack(const std::vector<std::uint8_t>& bytes) {
        enemy_status_t status;
        unit::read_status(bytes, status);
        return status;
    }

    // Starts from its default seed for each test, which makes the pinned roll sequence below
    // repeatable.
    vessik::battle::engine64_t engine_;
};

std::vector<std::int32_t> CarriedIds(const enemy_status_t& status) {
    std::vector<std::int32_t> ids;
    for (const data::item_t& item : status.carried) ids.push_back(item.id);
    return ids;
}

TEST_F(EnemyUnitTest, StatusRecordSurvivesItsSavedFormWithAnyNumberOfItems) {
    // No item, one item and several items are saved in three different shapes, so each count has
    // its own case.
    struct case_t {
        std::vector<std::int32_t> items;
        bool stock_set;
        const char* carried_shape;  // value 9: "nil", "item" or "list"
    };
    for (const case_t& c : {case_t{{}, false, "nil"}, case_t{{kSword}, true, "item"},
                            case_t{{kSword, kHerb}, true, "list"}}) {
        SCOPED_TRACE(c.carried_shape);
        enemy_status_t status;
        status.level = {5, 7, 0};
        status.reward_level = 9;
        status.hp = 12.5;
        status.race_override = kOneHpObject;
        // Set in all cases, also where stock_set is false, to show that the flag decides whether
        // the amount is kept.
        status.stock = 4;
        status.stock_set = c.stock_set;
        for (std::int32_t id : c.items) status.carried.push_back(unit::enemy_item_of(id));

        const std::vector<std::uint8_t> bytes = unit::write_status(status);
        // Value 9 of the record is index 8, counting from zero.
        const doc_node_t carried = data::open_section_document(bytes).at(8);
        // A value that is no array is "nil"; for an array, the text of its first element tells a
        // list from a single item.
        const std::string shape = !carried.is_array()                 ? "nil"
                                  : doc_get_text(carried.at(0)) == "" ? "list"
                                                                      : "item";
        EXPECT_EQ(shape, c.carried_shape);

        const enemy_status_t read = ReadBack(bytes);
        EXPECT_EQ(read.level.level, 5);
        EXPECT_EQ(read.level.best, 7);
        EXPECT_EQ(read.reward_level, 9);
        EXPECT_EQ(read.hp, 12.5);
        EXPECT_EQ(read.race_override, kOneHpObject);
        EXPECT_EQ(read.stock_set, c.stock_set);
        // An amount without its flag is lost on purpose: 4 with stock_set false reads back as 0.
        EXPECT_EQ(read.stock, c.stock_set ? 4 : 0);
        EXPECT_EQ(CarriedIds(read), c.items);
        // Being equipment follows from the record's kind, 8 for the sword and 6 for the herb, and
        // must hold again after reading.
        for (const data::item_t& item : read.carried)
            EXPECT_EQ(item.is_equipment(), item.id == kSword) << item.id;
    }
}

TEST_F(EnemyUnitTest, OldSavesGiveTheSingleItemAndTheLevelAsRewardLevel) {
    // The values are read by position, so they have to be written in this order: timed passives,
    // level, best level, HP, item.
    data::packer_t out;
    data::encode_timed_passives({}, out);
    out.put_int32(4);
    out.put_int32(4);
    out.put_real(30.0);
    out.put_int32(kHerb);  // the former single carried item
    const enemy_status_t read = ReadBack(out.finish());
    EXPECT_EQ(read.level.level, 4);
    // The old form has no reward level; it is taken from the level, here 4.
    EXPECT_EQ(read.reward_level, 4);
    EXPECT_EQ(read.hp, 30.0);
    ASSERT_EQ(CarriedIds(read), std::vector<std::int32_t>{kHerb});
    // A bare id says nothing of an amount, so the item counts as one.
    EXPECT_EQ(read.carried.front().count(), 1);
    EXPECT_FALSE(read.stock_set);
}

TEST_F(EnemyUnitTest, DamagedBytesKeepTheDefaultsAndLevelsInRange) {
    const enemy_status_t fresh;
    // An empty buffer and three bytes that form no valid record; both must give a default status
    // instead of failing.
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0xFF, 0x00, 0x13}}) {
        const enemy_status_t read = ReadBack(bytes);
        EXPECT_EQ(read.level.level, 1);
        EXPECT_EQ(read.hp, fresh.hp);
        EXPECT_TRUE(read.carried.empty());
    }
    // A level out of range, a best level below 1, a text for the HP.
    data::packer_t out;
    data::encode_timed_passives({}, out);
    // Clamped down to the cap. The best level of -5 is invalid as well and ends at the cap too,
    // because it comes out no lower than the level.
    out.put_int32(INT_MAX);
    out.put_int32(-5);
    // A value of the wrong type is skipped, and the HP keeps its default.
    out.put_string("x");
    const enemy_status_t read = ReadBack(out.finish());
    EXPECT_EQ(read.level.level, unit::kEnemyLevelCap);
    EXPECT_EQ(read.level.best, unit::kEnemyLevelCap);
    EXPECT_EQ(read.reward_level, unit::kEnemyLevelCap);
    EXPECT_EQ(read.hp, fresh.hp);
}

TEST_F(EnemyUnitTest, CreationLevelIsCappedButTheRewardLevelIsNot) {
    // Above the cap of 32767 on purpose, so that the level and the reward level come apart from
    // the start.
    const auto enemy = Enemy(40000);
    EXPECT_EQ(enemy->level(), 32767);
    EXPECT_EQ(enemy->reward_level(), 40000);
    // Setting the level it already has reports an empty change and leaves the reward level alone.
    EXPECT_EQ(enemy->set_level(32767), data::level_t::change_t{});
    EXPECT_EQ(enemy->reward_level(), 40000);
    enemy->set_level(10);
    EXPECT_EQ(enemy->level(), 10);
    // The reward level moves by the same difference as the level: 32767 to 10 is 32757 down, and
    // 40000 less 32757 is 7243.
    EXPECT_EQ(enemy->reward_level(), 40000 - (32767 - 10));
}

TEST_F(EnemyUnitTest, SettingHp) {
    // The answer is true only in the case where the maximum grew: 80 without raise_only lifts it
    // to 80, while with raise_only 80 is cut to 40. The flag does not stop a lower value, since 5
    // replaces 10. The value 150000 is cut to 40 either way and leaves the maximum alone.
    struct case_t {
        double value;
        bool raise_only;
        double stored;
        bool answer;
        double max_after;
    };
    // From HP 10 of maximum 40.
    for (const case_t& c :
         {case_t{150000, true, 40, false, 40}, case_t{150000, false, 40, false, 40},
          case_t{20, true, 20, false, 40}, case_t{5, true, 5, false, 40},
          case_t{80, false, 80, true, 80}, case_t{80, true, 40, false, 40}}) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.raise_only);
        // A new enemy for each case, because a raised maximum would carry over into the next one.
        const auto enemy = Enemy(1);
        ASSERT_EQ(enemy->hp(), 40.0);  // a fresh enemy starts at its maximum
        enemy->set_hp_direct(10, false);
        EXPECT_EQ(enemy->set_hp_direct(c.value, c.raise_only), c.answer);
        EXPECT_EQ(enemy->hp(), c.stored);
        EXPECT_EQ(enemy->max_hp(), c.max_after);
    }
    // The record's base stat is 40 like the enemy's, yet an object unit of this sort has a maximum
    // of 1.
    const auto object = Enemy(1, 0, kOneHpObject);
    EXPECT_EQ(object->max_hp(), 1.0);
    EXPECT_EQ(object->max_hp_shown(), 1.0);
}

TEST_F(EnemyUnitTest, WeaknessThresholdGrowsWithTheLevel) {
    // The share grows in a straight line and stops at level 100. Level 34 is 33 of 99 steps, a
    // third of the way from 0.1 to 0.4, hence 0.2; level 150 stays at 0.4.
    struct case_t {
        std::int32_t level;
        std::uint32_t flags;
        double threshold;
    };
    // No configuration: shares 0.1 at level 1 to 0.4 at level 100; a boss
    // uses the unit share 0.2 at any level.
    for (const case_t& c :
         {case_t{1, 0, 0.1}, case_t{34, 0, 0.2}, case_t{100, 0, 0.4}, case_t{150, 0, 0.4},
          case_t{1, unit::kBossFlag, 0.2}, case_t{100, unit::kBossFlag, 0.2}}) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.flags);
        const auto enemy = Enemy(c.level, c.flags);
        // Taken from the unit and not written as 40, so the case holds whatever maximum the level
        // gives.
        const double max = enemy->max_hp();
        // A thousandth of the maximum on either side brackets the threshold: at level 1 with 40 HP
        // that is 3.96 in danger and 4.04 not.
        enemy->set_hp_direct((c.threshold - 0.001) * max, false);
        EXPECT_TRUE(enemy->is_in_danger());
        enemy->set_hp_direct((c.threshold + 0.001) * max, false);
        EXPECT_FALSE(enemy->is_in_danger());
        enemy->set_hp_direct(0.5, false);
        EXPECT_TRUE(enemy->is_in_danger());
    }
}

TEST_F(EnemyUnitTest, StockIsTakenFromTheFullAmountOnce) {
    // The caller names the full amount, 30, which the first take starts from. Taking 50 yields the
    // 30 there are, and a negative take yields nothing and removes nothing.
    struct case_t {
        std::int32_t take;
        std::int32_t taken;
        std::int32_t left;
    };
    for (const case_t& c : {case_t{10, 10, 20}, case_t{50, 30, 0}, case_t{-3, 0, 30}}) {
        SCOPED_TRACE(c.take);
        const auto enemy = Enemy(1);
        EXPECT_EQ(enemy->take_stock(30, c.take), c.taken);
        // Passing 30 again must not refill the stock: after taking 10 it answers 20, and after
        // taking everything it answers 0.
        EXPECT_EQ(enemy->stock(30), c.left);
    }
    // add_stock answers how much was really added. A negative amount adds nothing, and the sum
    // stops at INT_MAX, so only INT_MAX - 5 fits on top of 5.
    const auto enemy = Enemy(1);
    EXPECT_EQ(enemy->add_stock(5), 5);
    EXPECT_EQ(enemy->add_stock(-5), 0);
    EXPECT_EQ(enemy->add_stock(INT_MAX), INT_MAX - 5);
    // Once an amount is stored, the full amount of 30 no longer matters.
    EXPECT_EQ(enemy->stock(30), INT_MAX);
}

TEST_F(EnemyUnitTest, CarriedItemsGoToTheFrontAndLeaveAtOnce) {
    const auto enemy = Enemy(1);
    data::item_t worn = unit::enemy_item_of(kSword);
    // An owner on a worn sword; carrying it must clear the field to 0, as checked below.
    worn.count_or_owner = 0x20000009;
    enemy->carry(unit::enemy_item_of(kHerb));
    enemy->carry(worn);
    // An item without an id is ignored, so the list stays at two.
    enemy->carry(data::item_t{});
    // The sword was carried last and stands first.
    EXPECT_EQ(CarriedIds(enemy->status()), (std::vector<std::int32_t>{kSword, kHerb}));
    EXPECT_EQ(enemy->status().carried.front().count_or_owner, 0);

    const auto restored = Restored(enemy->saved_status());
    EXPECT_EQ(CarriedIds(restored->status()), (std::vector<std::int32_t>{kSword, kHerb}));
    EXPECT_EQ(restored->hp(), 40.0);
    // Taking hands over the whole list and empties it; the state saved afterwards holds none, so
    // loading it cannot bring the items back.
    EXPECT_EQ(restored->take_carried().size(), 2u);
    EXPECT_TRUE(restored->status().carried.empty());
    EXPECT_TRUE(ReadBack(restored->saved_status()).carried.empty());
}

TEST_F(EnemyUnitTest, HeldItemRollDrawsTheBattleEngine) {
    // Without value 126 no enemy carries anything.
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(Enemy(1)->status().carried.empty());

    // The indices up to 130 must exist before they are set. Values 127 to 130 are two pairs of a
    // number and an item: 1.0 with the sword and 3.0 with the herb.
    std::vector<std::string> elements = data_test::ConfigElements(143);
    elements[126] = data_test::Double(0.5);
    elements[127] = data_test::Double(1.0);
    elements[128] = data_test::Int(kSword);
    elements[129] = data_test::Double(3.0);
    elements[130] = data_test::Int(kHerb);
    WriteConfig(elements);
    // Drops the configuration already loaded, so that the next enemy reads the elements just
    // written.
    battle_config().unload();
    // Back to the default seed, so the sequence does not depend on what the enemies above drew.
    engine_ = vessik::battle::engine64_t{};
    std::vector<std::int32_t> rolled;
    for (int k = 0; k < 12; ++k) {
        const auto enemy = Enemy(1);
        // 0 stands for an enemy that carries nothing.
        rolled.push_back(enemy->status().carried.empty() ? 0 : enemy->status().carried.front().id);
    }
    // Pinned: a change of the draws' order or count moves the sequence.
    EXPECT_EQ(rolled, (std::vector<std::int32_t>{kHerb, 0, kSword, kSword, 0, kHerb, 0, 0, kHerb,
                                                 kHerb, kHerb, kHerb}));

    // Bosses, mutants, units with stat options and object units never roll.
    for (const std::uint32_t flags : {unit::kBossFlag, unit::kMutantFlag, 0x04u, 0x08u})
        for (int k = 0; k < 8; ++k) EXPECT_TRUE(Enemy(1, flags)->status().carried.empty());
    // Here the record and not a creation flag rules out the roll, so it has its own loop.
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(Enemy(1, 0, kOneHpObject)->status().carried.empty());
}

TEST_F(EnemyUnitTest, AFormChangeIsSavedAsTheRaceOverride) {
    const auto enemy = Enemy(3);
    const info::unitinf_t blind = info::find_unitinf(kBlindRace);
    EXPECT_FALSE(enemy->set_form(enemy->current_record(), false, false, 0)) << "nothing moved";
    EXPECT_TRUE(enemy->set_form(blind, false, false, 0));
    // The form's id is kept in the status, which is what lets it survive saving.
    EXPECT_EQ(enemy->status().race_override, kBlindRace);
    EXPECT_EQ(enemy->max_hp(), 40.0) << "the base record keeps the stats";

    // Restored passes the plain enemy record, so the blind form can come only from the saved
    // override, while the base record remains kEnemy.
    const auto restored = Restored(enemy->saved_status());
    EXPECT_EQ(restored->current_record(), blind);
    EXPECT_EQ(restored->base_record().id(), kEnemy);

    EXPECT_TRUE(enemy->set_form(info::find_unitinf(kEnemy), true, false, 0));
    EXPECT_EQ(enemy->status().race_override, 0) << "back to the base record";
    EXPECT_NE(enemy->flags() & unit::kMutantFlag, 0u) << "flag A is the mutant flag";
    // The same record with the flag cleared still counts as a change, unlike the first call, where
    // record and flags both stayed the same.
    EXPECT_TRUE(enemy->set_form(enemy->current_record(), false, false, 0));
    EXPECT_EQ(enemy->flags() & unit::kMutantFlag, 0u);
}

TEST_F(EnemyUnitTest, SightIsTheConfiguredRadiusUnlessBlind) {
    EXPECT_EQ(Enemy(1)->sight_radius(), (unit::sight_t{2, false})) << "no configuration";
    EXPECT_EQ(Enemy(1, 0, kBlindRace)->sight_radius(), (unit::sight_t{0, true}));
    // 96 elements make index 95, the sight radius, the last one.
    std::vector<std::string> elements = data_test::ConfigElements(96);
    elements[95] = data_test::Int(5);
    WriteConfig(elements);
    battle_config().unload();
    const auto enemy = Enemy(1);
    EXPECT_EQ(enemy->sight_radius(), (unit::sight_t{5, false}));
    // The sight follows the current form without making a new unit, and blindness overrides the
    // configured 5.
    enemy->set_form(info::find_unitinf(kBlindRace), false, false, 0);
    EXPECT_EQ(enemy->sight_radius(), (unit::sight_t{0, true})) << "the new form's passives";
}

TEST_F(EnemyUnitTest, TheMarkingConditionAnswersEveryRecordFlagQuery) {
    // 203 and 201 both carry the record flag, but 201 is exempt, so only the unexempt query tells
    // them apart. With the condition added, all three queries are true, even for a plain record
    // and for the exempt one.
    struct case_t {
        std::int32_t record;
        bool marked;
        bool record_flag;
        bool marked_condition;
        bool unexempt;
    };
    for (const case_t& c : {
             case_t{kEnemy, false, false, false, false},
             case_t{203, false, true, false, true},
             case_t{kOneHpObject, false, true, false, false},  // exempt by byte 69
             case_t{kEnemy, true, true, true, true},
             case_t{kOneHpObject, true, true, true, true},
         }) {
        SCOPED_TRACE(testing::Message() << c.record << " " << c.marked);
        const auto enemy = Enemy(1, 0, c.record);
        if (c.marked) enemy->add_passive(info::conditioninf_by_id(0x24000019), 3);
        EXPECT_EQ(enemy->has_record_flag(), c.record_flag);
        EXPECT_EQ(enemy->has_marked_condition(), c.marked_condition);
        EXPECT_EQ(enemy->has_record_flag_unexempt(), c.unexempt);
    }
}

}  // namespace
