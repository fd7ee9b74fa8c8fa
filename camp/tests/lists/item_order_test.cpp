// The item list order: stacks merged, then a stable sort by wearer, master
// order, kind, appends, strength and stack size.
#include "camp/lists/item_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tests/item_test_support.h"

namespace {

using vessik::data::item_t;

constexpr std::int32_t kPlayer = 0x01000001;
constexpr std::int32_t kMember = 0x01000002;
constexpr std::int32_t kPotion = 0x02000001;
constexpr std::int32_t kSword = 0x02000101;
constexpr std::int32_t kArmour = 0x02000201;
constexpr std::int32_t kHeavyArmour = 0x02000202;
constexpr std::int32_t kLightArmour = 0x02000203;
constexpr std::int32_t kGone = 0x02000999;  // no master record
// Herbs whose use effects are compared: 30 (flag 0x10: the base alone),
// 22.5 ((5 + s1) x 1.5), 15 (s0 x 0.5 + 10), type 3: 21 ((2 x s1 + 1) x 1),
// 6 (selector out of range: (2 x 0 + 3) x 2) and 6 on another target kind.
constexpr std::int32_t kFlatHerb = 0x02000301;
constexpr std::int32_t kScaledHerb = 0x02000302;
constexpr std::int32_t kHalfHerb = 0x02000303;
constexpr std::int32_t kStatTonic = 0x02000304;
constexpr std::int32_t kPlainTonic = 0x02000305;
constexpr std::int32_t kOtherTonic = 0x02000306;

std::string Effect(std::int32_t id, std::int32_t type, std::int32_t selector_or_flags,
                   std::int32_t target_kind, float w0, float w1, float w2 = 0.0f) {
    return data_test::Record(88)
        .I32(0, id)
        .I32(28, type)
        .I32(32, selector_or_flags)
        .I32(36, target_kind)
        .F32(52, w0)
        .F32(56, w1)
        .F32(60, w2)
        .bytes();
}

std::string Master(std::int32_t id, std::int32_t kind, std::uint32_t order, std::int32_t stack,
                   float bonus_base = 0.0f) {
    return item_test::Unit(id, kind, stack)
        .I32(64, static_cast<std::int32_t>(order))
        .F32(60, bonus_base)
        .bytes();
}

// An item with a tag the expectations name it by (kept in the extra word of
// ordinary items and the second append of equipment, which the order reads
// only as a count of used slots).
struct tagged_t {
    std::string tag;
    item_t item;
};

class ItemOrderTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btUnit", 76,
                   Master(kPotion, 6, 5, /*stack=*/5) + Master(kSword, 7, 10, 1) +
                       Master(kArmour, 8, 20, 1, 4.5f) + Master(kHeavyArmour, 8, 20, 1, 5.5f) +
                       Master(kLightArmour, 8, 20, 1, 4.0f) + Master(kFlatHerb, 10, 30, 9) +
                       Master(kScaledHerb, 10, 30, 9) + Master(kHalfHerb, 10, 30, 9) +
                       Master(kStatTonic, 10, 30, 9) + Master(kPlainTonic, 10, 30, 9) +
                       Master(kOtherTonic, 10, 30, 9));
        WriteTable("btSkill", 88,
                   Effect(kFlatHerb, 2, 0x10, 0, /*m=*/1.0f, /*b=*/30.0f) +
                       Effect(kScaledHerb, 2, 0, 0, /*m=*/1.5f, /*b=*/5.0f) +
                       Effect(kHalfHerb, 2, 0x08, 0, /*m=*/1.0f, /*b=*/10.0f) +
                       Effect(kStatTonic, 3, 2, 1, /*p=*/2.0f, /*q=*/1.0f, /*r=*/1.0f) +
                       Effect(kPlainTonic, 3, 9, 1, /*p=*/2.0f, /*q=*/3.0f, /*r=*/2.0f) +
                       Effect(kOtherTonic, 3, 9, 2, /*p=*/2.0f, /*q=*/3.0f, /*r=*/2.0f));
    }

    static item_t Stack(std::int32_t id, std::int32_t count, std::uint32_t flags = 0x10) {
        item_t item;
        item.id = id;
        item.master = info::find_unitinf(id).bytes();
        item.flags = flags;
        item.count_or_owner = count;
        return item;
    }
    static item_t Worn(std::int32_t id, std::int32_t owner, std::uint32_t flags = 0x11) {
        item_t item = Stack(id, owner, flags);
        return item;
    }

    // Organises the items and answers their tags in the new order.
    static std::vector<std::string> Organised(std::vector<tagged_t> tagged,
                                              vessik::data::item_list_value_t& value) {
        value.items.clear();
        for (const tagged_t& t : tagged) value.items.push_back(t.item);
        vessik::data::item_list_t list(value);
        vessik::camp::organise_items(list, kPlayer, {10.0, 10.0, 10.0, 10.0});
        std::vector<std::string> tags;
        for (const item_t& item : value.items) {
            std::string tag = "?";
            for (const tagged_t& t : tagged)
                if (t.item.id == item.id && t.item.flags == item.flags &&
                    t.item.count_or_owner == item.count_or_owner && t.item.extra == item.extra)
                    tag = t.tag;
            tags.push_back(tag);
        }
        return tags;
    }
};

TEST_F(ItemOrderTest, OrganisingPutsItemsInTheListOrder) {
    struct Case {
        const char* name;
        std::vector<tagged_t> items;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the player's equipment first, even unidentified",
         {{"potion", Stack(kPotion, 3)}, {"worn", Worn(kSword, kPlayer, 0x09)}},
         {"worn", "potion"}},
        {"the player's, then a member's, then nobody's",
         {{"loose", Worn(kSword, 0)},
          {"member", Worn(kSword, kMember)},
          {"mine", Worn(kSword, kPlayer)}},
         {"mine", "member", "loose"}},
        {"identified before unidentified of one master",
         {{"unknown", Worn(kSword, 0, 0x09)}, {"known", Worn(kSword, 0, 0x11)}},
         {"known", "unknown"}},
        {"a larger stack first",
         {{"three", Stack(kPotion, 3)}, {"five", Stack(kPotion, 5)}},
         {"five", "three"}},
        {"strength 4.5 rounds to 4, 5.5 to 6",
         {{"heavy", Worn(kHeavyArmour, 0)}, {"armour", Worn(kArmour, 0)}},
         {"armour", "heavy"}},
        {"4.5 and 4.0 both round to 4: equal, kept",
         {{"armour", Worn(kArmour, 0)}, {"light", Worn(kLightArmour, 0)}},
         {"armour", "light"}},
        {"master order before kind",
         {{"sword", Worn(kSword, 0)}, {"potion", Stack(kPotion, 1)}},
         {"potion", "sword"}},
        {"use effects of type 2: the smaller value first",
         {{"flat", Stack(kFlatHerb, 1)},
          {"scaled", Stack(kScaledHerb, 1)},
          {"half", Stack(kHalfHerb, 1)}},
         {"half", "scaled", "flat"}},
        {"use effects of type 3 with one target kind: the smaller value first",
         {{"stat", Stack(kStatTonic, 1)}, {"plain", Stack(kPlainTonic, 1)}},
         {"plain", "stat"}},
        {"type 3 on different target kinds, or types 2 and 3: not compared",
         {{"stat", Stack(kStatTonic, 1)},
          {"other", Stack(kOtherTonic, 1)},
          {"flat", Stack(kFlatHerb, 1)}},
         {"stat", "other", "flat"}},
        {"a missing master goes last",
         {{"gone", Stack(kGone, 1)}, {"potion", Stack(kPotion, 1)}},
         {"potion", "gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vessik::data::item_list_value_t value;
        EXPECT_EQ(Organised(c.items, value), c.expected);
    }
}

TEST_F(ItemOrderTest, StacksAreMergedBeforeSorting) {
    vessik::data::item_list_value_t value;
    value.items = {Stack(kPotion, 2), Stack(kSword, 1), Stack(kPotion, 2)};
    value.items[1] = Worn(kSword, 0);
    vessik::data::item_list_t list(value);
    vessik::camp::organise_items(list, kPlayer, {});
    ASSERT_EQ(value.items.size(), 2u);
    EXPECT_EQ(value.items[0].id, kPotion);
    EXPECT_EQ(value.items[0].count_or_owner, 4);
}

TEST_F(ItemOrderTest, EqualRecordsKeepTheirOrderAndSortingTwiceChangesNothing) {
    // Two unidentified swords of one master and items without masters:
    // equal records, whose order the sort must keep.
    vessik::data::item_list_value_t value;
    std::vector<item_t> items;
    for (std::uint32_t k = 0; k < 12; ++k) {
        item_t item = k % 3 == 0 ? Worn(kSword, 0, 0x09) : Stack(kGone, 1, 0x08);
        item.extra = k;  // tells them apart; not part of the order
        items.push_back(item);
    }
    items.push_back(Stack(kPotion, 4));
    value.items = items;
    vessik::data::item_list_t list(value);
    vessik::camp::organise_items(list, kPlayer, {});
    std::vector<std::uint32_t> first;
    for (const item_t& item : value.items) first.push_back(item.extra);
    EXPECT_EQ(value.items.front().id, kPotion);
    // The potion goes before each of them; they keep their old order.
    const std::vector<std::uint32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(std::vector<std::uint32_t>(first.begin() + 1, first.end()), expected);
    vessik::camp::organise_items(list, kPlayer, {});
    std::vector<std::uint32_t> second;
    for (const item_t& item : value.items) second.push_back(item.extra);
    EXPECT_EQ(second, first);
}

}  // namespace
