// Valet records: entry, youkon, youriki ranks, experience and build-up.
#include "data/records/valet_records.h"

#include <gtest/gtest.h>

#include <limits>

#include "data/items/item_list.h"
#include "data/rules/valet_ops.h"
#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"
#include "data/save/script_vars.h"
#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using data_test::Int;
using data_test::Record;

// Exercises the stored state of a valet: its points, ranks, experience, paid build-up, pool, hit
// points and its way through a save. The fixture writes the level, unit and master tables and a
// configuration with small limits; the tests then change the save sections directly or through the
// rule functions and read both back. Money is script value 3. The expected numbers rest on levels
// 2, 3 and 4 beginning at 100, 300 and 600 experience points.
constexpr std::int32_t kValet = 0x02000010;
// Has no row in the unit table, so lookups for it must give zero, null or the default.
constexpr std::int32_t kStranger = 0x02000099;

class ValetRecordsTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btLevel", 12, item_test::Levels());
        // Byte 33 holds the level of the master row, 4, which gives a new valet its peak of 600
        // points.
        WriteTable("btUnit", 76, item_test::Unit(kValet, 1).U8(33, 4).bytes());
        // One learn entry by level, one youriki entry of rank 1.
        WriteTable("btMaster", 128,
                   Record(128)
                       .I32(0, kValet)
                       .I32(8, 501)
                       .Put(12, 1, 2)
                       .Put(14, 9, 2)
                       .I32(20, 502)
                       .Put(24, 32767, 2)
                       .Put(26, 1, 2)
                       .bytes());
        // Kept as a member so that a test can change single values and write the file again. Here
        // 186 is the shared youkon limit, 196 the number of youriki ranks, and 197 to 200 hold a
        // required value and a price for rank 1 and then for rank 2.
        config_ = data_test::ConfigElements();
        config_[7] = Int(99);
        config_[186] = Int(50);
        config_[196] = Int(2);
        config_[197] = Int(100);
        config_[198] = Int(1000);
        config_[199] = Int(200);
        config_[200] = Int(2000);
        WriteConfig(config_);
    }
    // Puts a record straight into the save section, past the rules, so the level and the
    // experience need not agree and no peak experience is noted.
    valet_record_t& Add(std::int32_t level, std::int32_t exp,
                        std::array<std::int32_t, 4> youkon = {}) {
        valet_record_t& record = sections().dvalet.change()[kValet];
        record.level = level;
        record.best_level = level;
        record.experience = exp;
        record.youkon = youkon;
        return record;
    }
    std::vector<std::string> config_;
};

TEST_F(ValetRecordsTest, YoukonStaysWithinTheSharedLimit) {
    Add(1, 0, {0, 10, 20, 15});
    const struct {
        std::int32_t index;
        std::int32_t limit;
        std::int32_t amount;
        std::int32_t added;
    } cases[] = {
        {1, 15, 10, 5}, {0, 0, 9, 0}, {4, 50, 1, 0}, {5, 0, 1, 0}, {-1, 0, 1, 0}, {2, 20, -30, -20},
    };
    // The rows share one record and depend on their order. At first 10 + 20 + 15 = 45 of 50 points
    // are used, so index 1 may reach 15 and gains 5 of the 10 asked for. Now nothing is free, so
    // index 2 is limited to its own 20, and taking 30 away removes just those 20. Indices 0, 4, 5
    // and -1 accept nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(_BTL_GetValetYoukonLimit(kValet, c.index), c.limit) << c.index;
        EXPECT_EQ(BTL_ComputeAddYoukonCost(kValet, c.index, c.amount), 0) << c.index;
        EXPECT_EQ(add_valet_youkon(kValet, c.index, c.amount), c.added) << c.index;
    }
    // Index 4 reads the sum of the points: 15 + 0 + 15.
    EXPECT_EQ(valet_youkon(kValet, 4), 30);
    EXPECT_EQ(_BTL_GetValetYoukonLimit(kStranger, 1), 0);
}

TEST_F(ValetRecordsTest, YoukonCostsConfigurationValue187PerPoint) {
    config_[187] = Int(3);
    WriteConfig(config_);
    // A loaded configuration is not read again by itself; without this the price could still come
    // from the earlier file.
    battle_config().unload();
    Add(1, 0, {0, 10, 20, 10});
    // 40 of the 50 points are used, so 10 can still be gained. Four points cost 4 * 3 = 12; asking
    // for 40 is charged as 10 points, 30. Giving points back is free.
    EXPECT_EQ(BTL_ComputeAddYoukonCost(kValet, 1, 4), 12);
    EXPECT_EQ(BTL_ComputeAddYoukonCost(kValet, 1, 40), 30);  // the gain is clamped to 10
    EXPECT_EQ(BTL_ComputeAddYoukonCost(kValet, 1, -4), 0);
    EXPECT_EQ(valet_youkon(kValet, 1), 10);  // a price changes nothing
}

TEST_F(ValetRecordsTest, YourikiRanksCostMoneyAndRequireTheirValue) {
    Add(1, 0);
    EXPECT_EQ(valet_youriki_rank_limit(kValet), 2);
    EXPECT_EQ(youriki_limit(), 200);
    set_ivalue(3, 5000);
    set_valet_youriki(kValet, 199);
    // Going from rank 0 to 2 adds both prices, 1000 + 2000 = 3000, and needs the value of rank 2,
    // which is 200. With 199 the raise below is refused although the money would do.
    EXPECT_EQ(valet_youriki_info(kValet, 0, 2), (youriki_info_t{0, 3000, 200, 2}));
    EXPECT_FALSE(raise_valet_youriki(kValet, 2));
    // The setter returns the change actually made, here from 199 to 200.
    EXPECT_EQ(set_valet_youriki(kValet, 900), 1);  // clamped to the limit 200
    // Asked about rank 5, it answers for rank 2, the highest there is.
    EXPECT_EQ(valet_youriki_info(kValet, 0, 5), (youriki_info_t{-1, 3000, 200, 2}));
    ASSERT_TRUE(raise_valet_youriki(kValet, 2));
    EXPECT_EQ(valet_youriki_rank(kValet), 2);
    // The raise took 3000 of the 5000.
    EXPECT_EQ(ivalue_at(3), 2000);
    EXPECT_EQ(youriki_rank_config(1), 100);
    EXPECT_EQ(youriki_rank_config(3), 0);
    EXPECT_EQ(set_valet_youriki_rank(kValet, 0), -2);
    // Rank 0 is stored as the absence of an entry, not as an entry of zero.
    EXPECT_FALSE(sections().ryriki.get().contains(kValet));
}

TEST_F(ValetRecordsTest, AddingYourikiOrRanksPastTheIntegerRangeReachesTheLimit) {
    Add(1, 0);
    set_valet_youriki(kValet, 150);
    set_valet_youriki_rank(kValet, 1);
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // 150 plus the largest integer does not fit in 32 bits. The sum has to be limited without
    // wrapping round, so that 50 is gained and not a negative amount.
    EXPECT_EQ(BTL_AddValetYouriki(kValet, kMax), 50);
    EXPECT_EQ(valet_youriki(kValet), 200);
    EXPECT_EQ(BTL_AddValetYourikiRank(kValet, kMax), 1);
    EXPECT_EQ(valet_youriki_rank(kValet), 2);
    EXPECT_EQ(BTL_AddValetYouriki(kValet, std::numeric_limits<std::int32_t>::min()), -200);
    EXPECT_EQ(valet_youriki(kValet), 0);
}

TEST_F(ValetRecordsTest, ANewValetBelowItsMastersLevelKeepsThePeak) {
    // Asked for level 2, the new record starts with that level's 100 points, while the peak is
    // noted from the master's level 4, 600 points.
    const auto [record, created] = valet_entry(kValet, 2);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(record->level, 2);
    EXPECT_EQ(record->experience, 100);
    EXPECT_EQ(valet_best_exp(kValet), 600);
    EXPECT_EQ(valet_level_from_best(kValet, *record), 4);
    // The second call finds the record made above and reports that it created nothing.
    EXPECT_FALSE(valet_entry(kValet, 2).second);
    EXPECT_EQ(valet_entry(kStranger, 1).first, nullptr);

    sections().cvalet.change()[kValet] = 3;
    // Entry for battle also removes the valet's counter from cvalet.
    valet_entry_for_battle(kValet, 1);
    EXPECT_FALSE(sections().cvalet.get().contains(kValet));
}

TEST_F(ValetRecordsTest, ExperienceMovesTheLevelAndRemainExpReadsTheTable) {
    valet_record_t& record = Add(2, 150);
    // Level 3 begins at 300, so 150 points are missing.
    EXPECT_EQ(BTL_GetRemainExp(kValet), 150);
    EXPECT_EQ(BTL_GetRemainExp(kStranger), 0);
    // 150 + 500 = 650 passes both 300 and 600, so the level goes from 2 to 4 in one call.
    EXPECT_EQ(add_valet_exp(record, 500), (level_t::change_t{2, 2, 4}));
    EXPECT_EQ(record.level, 4);
    // A loss larger than the experience stops at 0, and the level falls back to 1 with it.
    EXPECT_EQ(add_valet_exp(record, -5000), (level_t::change_t{-1, 4, 4}));
    EXPECT_EQ(record.experience, 0);
    EXPECT_EQ(record.level, 1);
    record.level = 5;
    record.experience = 5000;
    EXPECT_EQ(BTL_GetRemainExp(kValet), 0);  // past the table
}

TEST_F(ValetRecordsTest, BuildUpCarriesTheSurplusPaysAndRaisesThePeak) {
    // No peak noted yet: the build-up notes it before restoring to it, so
    // that the 150 points are not lost.
    Add(2, 150);
    // The price of a step is looked up by the level it reaches. From level 2 the steps cost 20, 30
    // and 40, listed as running totals 20, 50 and 90 after a leading 0.
    const std::vector<std::int32_t> per_level = {0, 0, 10, 20, 30, 40};
    set_ivalue(3, 45);
    EXPECT_EQ(valet_buildup_info(kValet, false, per_level),
              (std::vector<std::int32_t>{0, 20, 50, 90}));
    // With the flag set, the list ends at what the money allows: 45 pays for 20 but not for 50.
    EXPECT_EQ(valet_buildup_info(kValet, true, per_level), (std::vector<std::int32_t>{0, 20}));
    // A refused build-up returns an empty result; the checks after the next call show that it took
    // no money.
    EXPECT_EQ(build_up_valet(kValet, 2, per_level), buildup_result_t{});  // 50 > 45

    // Level 2 begins at 100, so 150 points carry a surplus of 50 to level 3. The step costs 20 and
    // leaves 25 of the 45.
    EXPECT_EQ(build_up_valet(kValet, 1, per_level), (buildup_result_t{2, 2, 3, true}));
    const valet_record_t& record = *find_valet(kValet);
    EXPECT_EQ(record.level, 3);
    EXPECT_EQ(record.experience, 350);  // 300 plus the surplus of 50
    EXPECT_EQ(ivalue_at(3), 25);
    EXPECT_EQ(valet_best_exp(kValet), 350);
}

TEST_F(ValetRecordsTest, PoolIsCappedByConfigurationValue185) {
    config_[185] = Int(30);
    WriteConfig(config_);
    battle_config().unload();
    // The setter returns the change, not the new pool: 50 is cut to 30, and the negative value
    // then empties the pool, a change of -30.
    EXPECT_EQ(set_pool(50), 30);
    EXPECT_EQ(set_pool(-5), -30);
    set_valet_active(kValet, true);
    EXPECT_TRUE(sections().avalet.get().contains(kValet));
    set_valet_active(kValet, false);
    // Inactive valets are erased, not stored as false, so the section ends up empty.
    EXPECT_TRUE(sections().avalet.get().empty());
}

TEST_F(ValetRecordsTest, BuildRecordSetsYoukonAndTheYourikiEntries) {
    // The first three values are the youkon for indices 1 to 3. They are set in order under the
    // shared limit of 50: 5 fits, 60 is cut to the remaining 45, and nothing is left for the 7.
    // The fifth value becomes the counter and the sixth the rank.
    sections().build.change()[kValet] = build_record_t{{5, 60, 7, 0, 2, 1, 0}};
    Add(1, 0);
    apply_build_record(kValet);
    EXPECT_EQ(valet_record_or_empty(kValet), (std::array<std::int32_t, 4>{0, 5, 45, 0}));
    EXPECT_EQ(sections().cvalet.get().at(kValet), 2);
    EXPECT_EQ(valet_youriki_rank(kValet), 1);
    EXPECT_EQ(valet_youriki(kValet), 0);
    const valet_level_info_t info = valet_level_info(kValet);
    EXPECT_EQ(info.counter, 2);
    EXPECT_EQ(info.level, valet_level(kValet));
    EXPECT_EQ(valet_level_info(kStranger).level, 0);
}

TEST_F(ValetRecordsTest, HitPointsLiveInTheStatusRecordAndReachTheSave) {
    // Without a noted value the hit points read as the largest double, which is not the same as
    // zero.
    EXPECT_EQ(valet_hp(kValet), std::numeric_limits<double>::max());
    set_valet_hp(kValet, 12.5);
    EXPECT_EQ(valet_hp(kValet), 12.5);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(data_save_writer(saved));
    // Changed after saving, so that getting 12.5 back proves the value came from the saved bytes.
    set_valet_hp(kValet, 3.0);
    ASSERT_TRUE(data_save_reader(saved.data(), saved.data() + saved.size()));
    EXPECT_EQ(valet_hp(kValet), 12.5);
    EXPECT_EQ(valet_hp(kStranger), std::numeric_limits<double>::max());
}

}  // namespace

namespace {

TEST_F(ValetRecordsTest, ABagAndAValetMadeByTheRulesSurviveSaveAndLoad) {
    // Writing replaces the whole table, so the valet's row has to be repeated next to the item
    // rows.
    WriteTable("btUnit", 76,
               item_test::ItemMasters() + item_test::Unit(kValet, 1).U8(33, 4).bytes());
    item_list_t bag(sections().items);
    item_t sword = item_test::ItemTest::Make(item_test::kSword);
    ASSERT_TRUE(sword.add_append(3));
    ASSERT_TRUE(sword.add_append(0x13));
    sword.extra = static_cast<std::uint32_t>(-2);
    bag.add(sword);
    item_t potions = item_test::ItemTest::Make(item_test::kPotion);
    potions.count_or_owner = 12;  // two stacks of 9 and 3
    bag.add(potions);
    bag.add(potions);
    // Equipping follows the last add, because adding may move the stored items and leave this
    // pointer dangling.
    bag.equip(&bag.items()[0], item_test::kHero, false, nullptr);
    ASSERT_NE(valet_entry(kValet, 2).first, nullptr);
    add_valet_youkon(kValet, 2, 7);

    // Copies, not references: the reset below clears the sections they are compared with.
    const std::vector<item_t> items = sections().items.get().items;
    const valet_record_t valet = *find_valet(kValet);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(data_save_writer(saved));
    // Clears the live state, so that whatever is found afterwards must have come from the saved
    // bytes.
    reset_game_data();
    ASSERT_TRUE(data_save_reader(saved.data(), saved.data() + saved.size()));

    const std::vector<item_t>& loaded = sections().items.get().items;
    // Stops the test on a size mismatch, since the loop indexes both lists with the same position.
    ASSERT_EQ(loaded.size(), items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        EXPECT_TRUE(item_t::same_kind(loaded[k], items[k])) << k;
        EXPECT_EQ(loaded[k].count_or_owner, items[k].count_or_owner) << k;
    }
    EXPECT_EQ(loaded[0].append, (std::array<std::int32_t, 2>{3, 0}));
    EXPECT_EQ(find_valet(kValet)->youkon, valet.youkon);
    EXPECT_EQ(find_valet(kValet)->level, valet.level);
    EXPECT_EQ(valet_best_exp(kValet), 600);
}

}  // namespace
