// Companions over their valet records and status entries: HP storage,
// placement with the stored HP, and release from the floor.
#include "battle/units/valet_unit.h"

#include <gtest/gtest.h>

#include <limits>

#include "battle/tests/battle_test_support.h"
#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/rules/unit_passives.h"
#include "data/save/data_store.h"

namespace {

namespace unit = vessik::battle::unit;
namespace data = vessik::data;

constexpr std::int32_t kValet = 300;
constexpr std::int32_t kFormPassive = 0x24000012;
// This value stands for full HP in the store. Reading limits it to the maximum, so it stays right
// when the maximum changes.
constexpr double kLargest = std::numeric_limits<double>::max();

class ValetUnitTest : public battle_test::UnitTablesTest {
protected:
    void SetUp() override {
        UnitTablesTest::SetUp();
        WriteRecords("table btUnit\nrecord\nid 300\nbase_stat[0] 100\n");
        // The position in the table is the level: level 1 starts at 0, level 2 at 100, level 3 at
        // 300 and level 4 at 600.
        WriteRecords(
            "table btLevel\nrecord\nexp 0\nrecord\nexp 0\nrecord\nexp 100\n"
            "record\nexp 300\nrecord\nexp 600\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000012\nkind 50\n");
        data::sections().dvalet.change()[kValet] = data::valet_record_t{};
    }
    // Making a companion also places it, so HP and conditions meant for it must be in the store
    // before this call.
    static std::unique_ptr<unit::valet_unit_t> valet() {
        unit::unit_args_t args;
        args.id = 0x20000002;
        args.record = info::find_unitinf(kValet);
        args.flags = 0x0002;
        return std::make_unique<unit::valet_unit_t>(args, unit::valet_extension_t{{3, false}, 7});
    }
    static bool in_active_set() { return data::sections().avalet.get().contains(kValet); }
};

TEST_F(ValetUnitTest, ZeroHpIsStoredAsTheSmallestNormalDouble) {
    auto v = valet();
    const std::uint32_t before = unit::valet_roster_counter();
    // A stored 0 is replaced by a tiny positive number, yet the HP still reads as 0 because it is
    // below 1. The roster counter moves when this reading passes from alive to dead.
    EXPECT_FALSE(v->set_hp(0.0, false, 0.0));
    EXPECT_EQ(data::valet_hp(kValet), 2.2250738585072014e-308);
    EXPECT_EQ(v->hp(), 2.2250738585072014e-308);
    EXPECT_EQ(v->current_hp(), 0.0) << "dead";
    EXPECT_EQ(unit::valet_roster_counter(), before + 1) << "alive to dead";
    v->set_hp(-3.0, false, 0.0);
    EXPECT_EQ(v->hp(), 0.0) << "never below 0";
    EXPECT_EQ(unit::valet_roster_counter(), before + 1) << "still dead";
}

TEST_F(ValetUnitTest, PlacementTakesTheStoredHpAtLeastOne) {
    for (const auto& [stored, placed] :
         {std::pair{0.4, 1.0}, std::pair{-2.0, 1.0}, std::pair{35.0, 35.0}}) {
        data::set_valet_hp(kValet, stored);
        auto v = valet();
        EXPECT_EQ(data::valet_hp(kValet), placed) << stored;
        EXPECT_TRUE(in_active_set());
    }
    // Removes the status entry itself, which differs from an entry with low HP: the companion is
    // placed full instead of with 1.
    data::status_instance().change().valets.clear();
    auto fresh = valet();
    EXPECT_EQ(data::valet_hp(kValet), kLargest) << "no entry: full";
    EXPECT_DOUBLE_EQ(fresh->current_hp(), fresh->max_hp());
}

TEST_F(ValetUnitTest, ReleaseOfADeadCompanionLeavesTheActiveSetWhole) {
    {
        auto alive = valet();
        alive->set_hp(20.0, false, 0.0);
        alive->release();
        EXPECT_TRUE(in_active_set()) << "released alive";
        EXPECT_EQ(data::valet_hp(kValet), 20.0);
    }
    auto dead = valet();
    // Half a point counts as dead, so this release takes the other path: the companion leaves the
    // active set and its stored HP is put back to full.
    dead->set_hp(0.5, false, 0.0);
    dead->release();
    EXPECT_FALSE(in_active_set());
    EXPECT_EQ(data::valet_hp(kValet), kLargest);
    EXPECT_TRUE(dead->left_dead());
    EXPECT_EQ(dead->hp(), 0.0) << "left dead answers 0";
}

TEST_F(ValetUnitTest, FormPassiveIsDroppedOnRelease) {
    data::valet_status_t& entry = data::status_instance().change().valets[kValet].change();
    entry.id = kValet;
    entry.hp = 50.0;
    // The stored condition has to be there before placement, because placing the companion is what
    // turns it into flag 0x0008 and a passive.
    entry.conditions.entries.push_back({kFormPassive, 0});
    auto v = valet();
    EXPECT_NE(v->flags() & 0x0008u, 0u);
    EXPECT_TRUE(v->has_passive_id(kFormPassive));
    v->release();
    EXPECT_FALSE(v->has_passive_id(kFormPassive));
    // The companion is destroyed before the store is read, so the check sees what remains after
    // its whole life.
    v.reset();
    EXPECT_TRUE(data::status_instance().get().valets[kValet].get().conditions.entries.empty());
    auto again = valet();
    EXPECT_EQ(again->flags() & 0x0008u, 0u) << "placed again without the form flag";
}

TEST_F(ValetUnitTest, LevelsMoveOnTheValetRecord) {
    auto v = valet();
    EXPECT_EQ(v->gain_exp(0), (data::level_t::change_t{}));
    // 350 lies between 300 and 600, so the level goes from 1 to 3 in one gain.
    EXPECT_EQ(v->gain_exp(350), (data::level_t::change_t{2, 1, 3}));
    EXPECT_EQ(v->level(), 3);
    EXPECT_EQ(data::valet_best_exp(kValet), 350) << "the peak follows a gain";
    EXPECT_EQ(v->set_level(2).change, -1);
    EXPECT_EQ(v->stored_status(), (data::level_t{2, 3, 100})) << "down: the level's minimum";
    v->set_level(3);
    EXPECT_EQ(v->stored_status().exp, 300) << "up: within the new band";
    // The loss stops at 0 experience and level 1. The change reads -1 although the level fell from
    // 3 to 1, so it is not a count of levels lost; the best level stays 3.
    EXPECT_EQ(v->gain_exp(-100000).change, -1);
    EXPECT_EQ(v->stored_status(), (data::level_t{1, 3, 0}));
}

TEST_F(ValetUnitTest, TheBaseRecordValueIsTheYourikiRankAndTheAltLevelTheBestLevel) {
    auto v = valet();
    EXPECT_EQ(v->base_record_value(), 0) << "no rank yet";
    // The rank is kept in a section of its own under the valet's id and is read at each call, so
    // the existing companion sees it at once.
    data::sections().ryriki.change()[kValet] = 4;
    EXPECT_EQ(v->base_record_value(), 4);
    v->gain_exp(350);
    v->set_level(2);
    EXPECT_EQ(v->alt_level(), 3) << "the best level, not the level";
}

}  // namespace
