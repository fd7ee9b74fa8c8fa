// Reward items: the bins and take-out order of each reward rank, the
// default cell, the engines left as found, rare items and the answer for
// the rewarded enemy.
#include "battle/system/reward_items.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "battle/system/defeat_checks.h"
#include "battle/tests/floor_contents_support.h"
#include "data/rules/game_mode.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace {

namespace battle = vessik::battle;
namespace data = vessik::data;
using battle_test::kWideRoom;
using vessik::Interface::command_kind_t;

// Exercises the laying of reward items on a battle floor, from the choice of records to the number
// returned to the script. The fixture writes unit records, each test adds drop or difficulty
// records, and FloorAt then opens the battle that the reward call works on. What was laid is read
// back from the battle's lower objects, by record id or by group. Laid items pile up over calls,
// so tests that call more than once either clear them or count on the sum. This constant is passed
// for both coordinates when the script gives no cell.
constexpr std::int32_t kNone = INT32_MIN;

// A drop record with the chance `percent` on every level.
std::string Drop(const std::string& id, int percent = 100) {
    return "record\nid " + id + "\nweight_lo[0] 1\nweight_hi[0] 99\nweight_from[0] " +
           std::to_string(percent) + "\nweight_to[0] " + std::to_string(percent) + "\n";
}

// The groups of reward records: weapons for the three lead units, armour,
// an accessory and the three consumables.
enum group_t { kWeaponA, kWeaponB, kWeaponC, kArmour, kAccessory, kConsumable };

class RewardItemsTest : public battle_test::FloorContentsTest {
protected:
    // Some records exist to be refused: 0x02000005 has the equipment type 0x108, which none of the
    // three lead units takes, and 0x03000002 and 0x04000002 carry the flags that the exclusion
    // test relies on. The eight records from 0x06300001 on are the rare items.
    void SetUp() override {
        FloorContentsTest::SetUp();
        // The lead units 10, 20, 30 take the equipment types 0x101, 0x102,
        // 0x104.
        WriteRecords(
            "table btUnit\n"
            "record\nid 10\nkind 1\nsize 1\nsubtype 0x101\n"
            "record\nid 20\nkind 1\nsize 1\nsubtype 0x102\n"
            "record\nid 30\nkind 1\nsize 1\nsubtype 0x104\n"
            "record\nid 0x02000001\nkind 7\nsize 1\nequip_type 0x101\n"
            "record\nid 0x02000002\nkind 7\nsize 1\nequip_type 0x101\n"
            "record\nid 0x02000003\nkind 7\nsize 1\nequip_type 0x102\n"
            "record\nid 0x02000004\nkind 7\nsize 1\nequip_type 0x104\n"
            "record\nid 0x02000005\nkind 7\nsize 1\nequip_type 0x108\n"
            "record\nid 0x03000001\nkind 8\nsize 1\n"
            "record\nid 0x04000001\nkind 9\nsize 1\n"
            "record\nid 0x04000002\nkind 9\nsize 1\nflags68 0x02\n"
            "record\nid 0x03000002\nkind 8\nsize 1\nflags71 0x80\n"
            "record\nid 0x06000060\nkind 10\nsize 1\nmodel_id 0x21000060\nquantity 2\n"
            "record\nid 0x06000061\nkind 10\nsize 1\nmodel_id 0x21000061\nquantity 2\n"
            "record\nid 0x06000062\nkind 10\nsize 1\nmodel_id 0x21000062\nquantity 2\n"
            "record\nid 0x06000099\nkind 10\nsize 1\nmodel_id 0x21000099\n"
            "record\nid 0x06300001\nkind 6\nsize 1\n"
            "record\nid 0x06300002\nkind 6\nsize 1\n"
            "record\nid 0x06300003\nkind 6\nsize 1\n"
            "record\nid 0x06300004\nkind 6\nsize 1\n"
            "record\nid 0x06300005\nkind 6\nsize 1\n"
            "record\nid 0x06300006\nkind 6\nsize 1\n"
            "record\nid 0x06300007\nkind 6\nsize 1\n"
            "record\nid 0x06300008\nkind 6\nsize 1\n");
        // The 5 written here comes back as -5.0 in the test of the returned answer.
        WriteRecords("table btFloor\nrecord\nid 1001\nlevel 3\nyoukon[1] 5\n");
    }

    void Drops(const std::string& records) { WriteRecords("table btDropped\n" + records); }
    void RareChance(const std::string& chance) {
        WriteRecords("table btDifficulty\nrecord\nid 0\nreward_rate 1\nrare_chance[0] " + chance +
                     "\n");
    }

    // The laid items by record id, in the order they were laid.
    static std::vector<std::int32_t> LaidIds(const battle::system_t& system) {
        // The battle's map runs in cell order, which says nothing about when an item was laid.
        // Sorting by object id restores that order, as long as later objects get higher ids. Lower
        // objects that are not items are skipped.
        std::map<std::uint32_t, std::int32_t> by_object;
        for (const auto& [cell, object] : system.lowers)
            if (const auto* item = dynamic_cast<const battle::unit::litem_t*>(object.get()))
                by_object[item->id()] = item->item.id;
        std::vector<std::int32_t> ids;
        for (const auto& [object, id] : by_object) ids.push_back(id);
        return ids;
    }
    static std::map<group_t, int> Groups(const std::vector<std::int32_t>& ids) {
        static const std::map<std::int32_t, group_t> kGroups = {
            {0x02000001, kWeaponA},    {0x02000002, kWeaponA},   {0x02000003, kWeaponB},
            {0x02000004, kWeaponC},    {0x03000001, kArmour},    {0x04000001, kAccessory},
            {0x03000002, kArmour},     {0x04000002, kAccessory}, {0x06000060, kConsumable},
            {0x06000061, kConsumable}, {0x06000062, kConsumable}};
        std::map<group_t, int> counts;
        // The lookup throws on an id without a group, so laying 0x02000005, 0x06000099 or a rare
        // item fails the test instead of going uncounted.
        for (const std::int32_t id : ids) ++counts[kGroups.at(id)];
        return counts;
    }
    static void Clear(battle::system_t& system) { system.lowers.clear(); }
    // Three of these must not be laid: 0x02000005 fits no lead unit, 0x06000099 belongs to no
    // group, and 0x05000001 has a drop record but no unit record in the fixture.
    static std::string AllDrops() {
        return Drop("0x02000001") + Drop("0x02000002") + Drop("0x02000003") + Drop("0x02000004") +
               Drop("0x02000005") + Drop("0x03000001") + Drop("0x04000001") + Drop("0x06000060") +
               Drop("0x06000061") + Drop("0x06000062") + Drop("0x06000099") + Drop("0x05000001");
    }
};

TEST_F(RewardItemsTest, EachRankTakesItsBinsInItsOrder) {
    Drops(AllDrops());
    // Every row adds up to nine items, for example 3 + 2 + 1 + 3 for rank 0 and 2 + 2 + 2 + 2 + 1
    // for rank 3. Two pieces of armour come from a single armour record, so a record may be laid
    // more than once. Ranks 0 and 1 give the same result, and 7 gives the same as 3.
    const struct {
        std::int32_t rank_variable;
        std::map<group_t, int> laid;
    } cases[] = {
        {0, {{kWeaponA, 3}, {kArmour, 2}, {kAccessory, 1}, {kConsumable, 3}}},
        {1, {{kWeaponA, 3}, {kArmour, 2}, {kAccessory, 1}, {kConsumable, 3}}},
        {2, {{kWeaponA, 3}, {kWeaponB, 3}, {kArmour, 2}, {kAccessory, 1}}},
        {3, {{kWeaponA, 2}, {kWeaponB, 2}, {kWeaponC, 2}, {kArmour, 2}, {kAccessory, 1}}},
        {7, {{kWeaponA, 2}, {kWeaponB, 2}, {kWeaponC, 2}, {kArmour, 2}, {kAccessory, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank_variable);
        data::set_ivalue(13, c.rank_variable);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        EXPECT_EQ(battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 0, false), 0.0);
        EXPECT_EQ(Groups(LaidIds(system)), c.laid);
        // Pushed commands and the open battle would otherwise carry over into the next rank's
        // case.
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(RewardItemsTest, ExcludedAndNeverRewardedRecordsStayOut) {
    // 0x04000002 is left out on request, 0x03000002 always.
    Drops(Drop("0x02000001") + Drop("0x04000002") + Drop("0x03000002"));
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 0, false);
    EXPECT_EQ(Groups(LaidIds(system)), (std::map<group_t, int>{{kWeaponA, 3}, {kAccessory, 1}}));
    // Without this the second call's items would be added to the first's, and the weapon count
    // would be 6 instead of 3.
    Clear(system);
    battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 0, true);
    EXPECT_EQ(Groups(LaidIds(system)), (std::map<group_t, int>{{kWeaponA, 3}}));
}

TEST_F(RewardItemsTest, WithoutACellTheRewardsGatherAtTheFirstRoomsCentre) {
    // The room spans columns 21 to 28 and rows 1 to 6, far from the grid's
    // corner: its centre is (24, 3).
    const std::string wall(20, '#');
    const std::vector<std::string> far_room = {
        wall + "###########", wall + "#11111111##", wall + "#11111111##", wall + "#11111111++",
        wall + "#11111111##", wall + "#11111111##", wall + "#11111111##", wall + "###########"};
    // One accessory record yields one laid item, so its cell can be compared directly with the
    // expected one. The room has an even number of columns and rows, and the lower middle is
    // expected: 24 of 24 and 25, 3 of 3 and 4.
    Drops(Drop("0x04000001"));
    battle::system_t& system = FloorAt(far_room, 1001, 3);
    battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 0, false);
    ASSERT_EQ(system.lowers.size(), 1u);
    const auto& cell = system.lowers.begin()->second->cell();
    EXPECT_EQ(std::pair(cell.x, cell.y), std::pair(24, 3));
    Clear(system);
    battle::_BTL_AddRewardItem(20, 2, 4, 0.0f, 0, false);
    ASSERT_EQ(system.lowers.size(), 1u);
    const auto& given = system.lowers.begin()->second->cell();
    EXPECT_EQ(std::pair(given.x, given.y), std::pair(22, 4)) << "a script cell is 2 less";
}

TEST_F(RewardItemsTest, TheSameStateLaysTheSameItemsAndLeavesTheEnginesAlone) {
    std::string drops;
    // A chance of 40 rather than 100 makes the outcome depend on the engine state, so that equal
    // results mean something.
    for (const char* id : {"0x02000001", "0x02000002", "0x03000001", "0x04000001", "0x06000060",
                           "0x06000061", "0x06000062"})
        drops += Drop(id, 40);
    Drops(drops);
    RareChance("0.5");
    data::set_ivalue(13, 1);
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    // These are copies, taken before the call; references would compare the engines with
    // themselves.
    const auto ritem = system.ritem;
    const auto racqs = system.racqs;
    battle::_BTL_AddRewardItem(kNone, kNone, 4, 1.0f, 0, false);
    const std::vector<std::int32_t> first = LaidIds(system);
    EXPECT_EQ(system.ritem, ritem);
    EXPECT_EQ(system.racqs, racqs);
    // The first call's items are left lying on purpose. The second call's ids follow them in the
    // list, so the list must be twice as long and its second half must equal the first.
    battle::_BTL_AddRewardItem(kNone, kNone, 4, 1.0f, 0, false);
    const std::vector<std::int32_t> both = LaidIds(system);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(both.size(), 2 * first.size());
    EXPECT_EQ(std::vector(both.begin() + std::ptrdiff_t(first.size()), both.end()), first);
}

TEST_F(RewardItemsTest, RareItemsNeedTheSwitchAndFollowTheChance) {
    // The whole part of the chance is a sure count and the fraction decides on one more: 2 gives 2
    // items each time, 2.5 gives 2 or 3. A switch of 1e-8 is not zero but still counts as off.
    const struct {
        const char* chance;
        float rare_switch;
        std::set<std::size_t> laid;  // the counts seen over many engine states
    } cases[] = {
        {"5", 0.0f, {0}}, {"5", 1e-8f, {0}},     {"0", 1.0f, {0}},
        {"2", 1.0f, {2}}, {"2.5", 1.0f, {2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chance);
        RareChance(c.chance);
        // The previous case's tables and difficulty are still loaded. Both must be dropped before
        // FloorAt, or the newly written chance would not be read.
        info::unload_master_tables();
        info::reset_current_difficulty();
        battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
        std::set<std::size_t> seen;
        for (std::uint64_t seed = 1; seed <= 32; ++seed) {
            // The reward call leaves the engines as it found them, so repeating it alone would
            // give one and the same count 32 times. The product is cut to 32 bits: seed 2 gives
            // 0x13C6EF372, stored as 0x3C6EF372.
            system.ritem.low = static_cast<std::uint32_t>(seed * 0x9E3779B9u);
            system.ritem.high = static_cast<std::uint32_t>(seed);
            battle::_BTL_AddRewardItem(kNone, kNone, 4, c.rare_switch, 0, false);
            std::size_t rare = 0;
            // Shifting out 20 bits leaves the class of the id: 0x06300001 gives 0x063 and counts,
            // while 0x06000060 gives 0x060 and does not.
            for (const std::int32_t id : LaidIds(system)) rare += (id >> 20) == 0x063;
            seen.insert(rare);
            Clear(system);
        }
        // The sets must match both ways: for 2.5, both 2 and 3 have to turn up within the 32
        // states, and no other count may.
        EXPECT_EQ(seen, c.laid);
        pushed_.clear();
        battle::_BTL_Release();
    }
}

TEST_F(RewardItemsTest, LaidItemsAreKnownSettledAndLabelled) {
    Drops(Drop("0x06000060") + Drop("0x02000001"));
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 0, false);
    std::vector<std::uint32_t> laid;
    for (const auto& [cell, object] : system.lowers) {
        // Casting to a reference throws if a lower object is not an item, so nothing else may lie
        // on the floor here.
        const auto& item = dynamic_cast<const battle::unit::litem_t&>(*object).item;
        laid.push_back(object->id());
        EXPECT_FALSE(item.is_unidentified()) << std::hex << item.id;
        EXPECT_EQ(data::dungeon_instance().get().identify.get().state(item.id),
                  (data::identify_state_t{2, 1}));
        if (item.id == 0x06000060) {
            EXPECT_EQ(item.count_or_owner, 2) << "the record's quantity";
        }
    }
    // The single weapon record is laid three times but the single consumable record only once.
    ASSERT_EQ(laid.size(), 4u) << "three weapons and a consumable";
    std::vector<std::uint32_t> footers;
    for (const auto& push : pushed_)
        if (push.kind == command_kind_t::footer && push.container == "b") {
            footers.push_back(push.actor);
            EXPECT_FALSE(push.text.empty());
        }
    // The ids were gathered in cell order. Sorted, they must equal the footers in the order
    // pushed, so this also checks that each item gets one label and that labels go out by rising
    // object id.
    std::sort(laid.begin(), laid.end());
    EXPECT_EQ(footers, laid);
}

TEST_F(RewardItemsTest, TheAnswerIsTheEnemysNegatedYoukon) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 3);
    (void)system;
    EXPECT_EQ(battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 0, false), 0.0) << "id 0";
    EXPECT_EQ(battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 701, false), -5.0);
    // This call shuts the gate that the next line tests, so the test stops here if it fails.
    ASSERT_TRUE(battle::_BTL_BossGrabCanceller());
    EXPECT_EQ(battle::_BTL_AddRewardItem(kNone, kNone, 4, 0.0f, 701, false), 0.0) << "gate shut";
}

}  // namespace
