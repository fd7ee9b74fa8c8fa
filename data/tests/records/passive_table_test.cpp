// Passive tables: the kind hash, adding a passive id's records, the passives
// of items, their appends and mark, and item bonuses.
#include "data/records/passive_table.h"

#include <gtest/gtest.h>

#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using item_test::Passive;
using item_test::Unit;

// Follows passives from the master tables into a multimap keyed by passive kind, whose entries
// hold the record and a count. An item contributes the records of its own id, then those of its
// appends and of its mark; who wears it decides whether they apply. The sums, the test for a held
// record and the item bonuses all draw on these same sources. The fixture writes both tables
// before a test makes its items.
constexpr std::int32_t kSword = 0x21000001;   // kind 7, two slots
constexpr std::int32_t kShield = 0x21000002;  // kind 8, one slot
constexpr std::int32_t kCharm = 0x21000003;   // kind 6, intrinsic passives
constexpr std::int32_t kRing = 0x21000004;    // kind 9, party-wide

class PassiveTableTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btUnit", 76,
                   Unit(kSword, 7, 1, 0x08).bytes() + Unit(kShield, 8).bytes() +
                       Unit(kCharm, 6, 9, 0x40).bytes() + Unit(kRing, 9, 0, 0x20).bytes() +
                       Unit(5, 1).bytes());
        // Records for an append on a kind-7 item carry 0x800000 in their id, so append 4 on the
        // sword is looked up as 0x24800002. The mark's records are stored in the same way.
        WriteTable("btPassive", 48,
                   Passive(kSword, 2, 7) + Passive(kSword, 3, 8) + Passive(kCharm, 22) +
                       Passive(kRing, 50, 0, /*flags=*/0x02) + Passive(kRing, 55) +
                       Passive(0x24000002 | 0x800000, 1, 2, 0, 1.5f, 0.5f) +
                       Passive(0x24000002 | 0x800000, 23, 9) +
                       Passive(kMarkPassiveId | 0x800000, 2, kMarkPassiveId));
    }
};

TEST(PassiveKindHashTest, IsFnv1aOverTheKeysFourBytesLowFirst) {
    // Keys 0 and 0xFFFFFFFF hash alike in either byte order; 1 and 0x24000002 are the ones that
    // hold the low byte to the front.
    const struct {
        std::uint32_t key;
        std::uint32_t hash;
    } cases[] = {
        {0, 0x4b95f515}, {1, 0xfb69b604}, {0x24000002, 0x07ee9f4b}, {0xFFFFFFFF, 0xe3160fb1}};
    for (const auto& c : cases)
        EXPECT_EQ(passive_kind_hash(static_cast<info::passive>(c.key)), c.hash) << c.key;
}

TEST_F(PassiveTableTest, AddsOneEntryPerRecordOfTheIdUnlessTheCountIsZero) {
    unordered_multimap_ex table;
    EXPECT_EQ(table.max_load_factor(), 1.0f);
    table.add_passive_records(kSword, 0);
    EXPECT_TRUE(table.empty());
    table.add_passive_records(kSword, 3);
    ASSERT_EQ(table.size(), 2u);
    // The count is stored in the entry and does not multiply entries: two records added with count
    // 3 give two entries, not six.
    EXPECT_EQ(table.find(2)->second.second, 3u);
    EXPECT_EQ(table.find(3)->second.first.id, kSword);
    EXPECT_FALSE(table.contains(22));

    unordered_multimap_ex moved(std::move(table));
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_TRUE(table.empty());  // NOLINT(bugprone-use-after-move): the source is left empty
    // The moved-from table must remain usable, not just empty.
    table.add_passive_records(kCharm, 1);
    EXPECT_EQ(table.size(), 1u);
}

TEST_F(PassiveTableTest, ItemPassivesFollowOwnerAllAndTheMastersFlags) {
    item_t charm = Make(kCharm);
    // This field has two meanings: a stack count for the intrinsic charm, and the wearer's id for
    // the sword and the ring.
    charm.count_or_owner = 4;
    item_t sword = Make(kSword);
    sword.count_or_owner = 5;
    item_t ring = Make(kRing);
    ring.count_or_owner = 6;
    const struct {
        const char* name;
        const item_t* item;
        std::int32_t owner;
        bool all;
        std::size_t entries;
        std::uint32_t count;  // of the first entry
    } cases[] = {
        {"intrinsic counts its stack", &charm, 0, false, 1, 4},
        {"worn by the owner", &sword, 5, false, 2, 1},
        {"all", &sword, 0, true, 2, 1},
        {"worn by another", &sword, 7, false, 0, 0},
        {"party-wide worn by another: shared records", &ring, 7, false, 1, 1},
    };
    // The sword's owner is 5, so asking for 7 gives nothing unless `all` is set. The ring has two
    // records, but just the one written with flags 0x02 reaches a character who does not wear it.
    for (const auto& c : cases) {
        unordered_multimap_ex table;
        add_item_passives(table, *c.item, c.owner, c.all);
        ASSERT_EQ(table.size(), c.entries) << c.name;
        if (c.entries != 0) {
            EXPECT_EQ(table.begin()->second.second, c.count) << c.name;
        }
    }
}

TEST_F(PassiveTableTest, TwoEqualAppendsAddTheirPassiveOnceWithCountTwoAndTheMarkItsOwn) {
    item_t sword = Make(kSword);
    // Both appends lead to the same passive id, so its records of kinds 1 and 23 are entered once
    // with count 2 rather than twice with count 1.
    sword.append = {4, 4};
    // This flag marks the item, which brings in the mark's kind-2 record beside the sword's own.
    sword.flags |= 0x200;
    const unordered_multimap_ex table = unordered_multimap_ex::merged(sword, 0, true);
    const auto sums = table.sum_by_record(1);
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums.begin()->second, 2u);
    EXPECT_EQ(table.count(23), 1u);
    EXPECT_EQ(table.count(2), 2u);  // the sword's own and the mark's
    EXPECT_EQ(append_passive_id(4, 7), 0x24800002);
    // 0 means that this append has no passive for the kind.
    EXPECT_EQ(append_passive_id(2, 7), 0);
    EXPECT_EQ(append_passive_id(1, 8), 0x24410002);
}

TEST_F(PassiveTableTest, ContainsRecordTestsOnlyKindsTestableOnItems) {
    item_t sword = Make(kSword);
    sword.append = {4, 0};
    EXPECT_TRUE(unordered_multimap_ex::contains_record(sword, 2, 7));
    // Kind and record id must both match: the sword has kind 2 with 7, while 8 belongs to its kind
    // 3.
    EXPECT_FALSE(unordered_multimap_ex::contains_record(sword, 2, 8));
    EXPECT_TRUE(unordered_multimap_ex::contains_record(sword, 23, 9));
    EXPECT_FALSE(unordered_multimap_ex::contains_record(sword, 1, 2));  // held, not testable
    EXPECT_EQ(item_passive_sums(sword, 0, true, 3).size(), 1u);
}

TEST_F(PassiveTableTest, ItemBonusAddsBaseEntriesAndAppendStatPassives) {
    // A kind-7 master with base 2.5 and entries: 0 present to target 1,
    // 1 present and scaled to target 2, 2 absent.
    WriteTable("btUnit", 76,
               Unit(kSword, 7, 1, 0x08)
                       .F32(60, 2.5f)
                       .Put(36, 0x9 | (0xE << 4) | (0x3 << 8), 2)
                       .F32(44, 3.7f)
                       .F32(48, 2.0f)
                       .F32(52, 100.0f)
                       .bytes() +
                   Unit(kShield, 8).bytes() + Unit(kCharm, 6).bytes());
    item_t sword = Make(kSword);
    sword.append = {4, 0};
    // Targets index this array, so the factor 3.0 applies to target 2 alone.
    const std::array<double, 4> scale = {1.0, 1.0, 3.0, 1.0};
    // The entry word is 0x3E9, four bits an entry from the low end: 8 for present, 4 for scaled,
    // and the target in the low two bits. So 9 is target 1 unscaled and E is target 2 scaled,
    // while 3 lacks the present bit and its 100.0 never reaches target 3.
    const bonus_accumulators_t values = item_bonus_values(sword, scale);
    EXPECT_DOUBLE_EQ(values.base, 2.5);
    // 3.7 -> 3; 2.0 x 3.0 = 6 plus the append's (0.5 x 3.0 + 1.5) = 3.
    EXPECT_EQ(values.values, (std::array<std::int32_t, 4>{0, 3, 9, 0}));

    bonus_groups_t groups;
    item_bonus_for_kind(sword, groups, scale);
    item_bonus_for_kind(Make(kShield), groups, scale);
    // Group 0 receives the sword's base; adding the shield afterwards leaves it at 2.5.
    EXPECT_DOUBLE_EQ(groups.groups[0].base, 2.5);
    EXPECT_TRUE(item_master_is_plain_weapon(info::find_unitinf(kSword)));
    EXPECT_TRUE(item_master_is_plain_weapon(info::find_unitinf(kCharm)));
    EXPECT_FALSE(item_master_is_plain_weapon(info::find_unitinf(kShield)));
}

}  // namespace
