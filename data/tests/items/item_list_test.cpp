// Item lists: adding and stacking, equipping, erasing, moving and merging.
#include "data/items/item_list.h"
#include "data/items/item_selection.h"

#include <gtest/gtest.h>

#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using namespace item_test;

// Exercises the list operations on small bags built from the shared item masters. Each test fills
// a plain list value, wraps it in a list object and then checks both the returned code or iterator
// and the value itself, because the object works directly on the value it was given. One field
// holds the units of a stack or the owner of equipment, so the two helpers set the same member for
// different purposes. The last tests use the stored bag section instead, to check its cached bytes
// and the shared selection.
class ItemListTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btUnit", 76, ItemMasters());
    }
    static item_t Potions(std::int32_t count, std::int32_t mode = 2) {
        item_t item = Make(kPotion, mode);
        item.count_or_owner = count;
        return item;
    }
    static item_t Worn(std::int32_t id, std::int32_t owner, bool sealed = false) {
        item_t item = Make(id);
        item.count_or_owner = owner;
        if (sealed) item.flags |= kItemSealed;
        return item;
    }
};

// Stands for a guard that lets every seal go, so that equipping can be compared with the call that
// passes no guard.
class AllowingGuard : public seal_guard_i {
public:
    bool allows_unseal(const item_t&) override { return true; }
};

// With a limit of one entry, the full list can only take units that fit its stack of 7: 7 + 2 = 9
// reaches the master's stack size, while 7 + 3 leaves one unit that would need a second entry.
TEST_F(ItemListTest, CanAddFollowsTheLimitAndTheRoomOfStacks) {
    item_list_value_t open{std::vector<item_t>(50, Make(kRing)), kNoItemLimit};
    item_list_value_t full{{Potions(7)}, 1};
    item_t empty;
    const struct {
        const char* name;
        item_list_value_t* list;
        item_t item;
        std::int32_t code;
    } cases[] = {
        {"no limit", &open, Make(kSword), kItemAllowed},
        {"two fit the stack of 7", &full, Potions(2), kItemAllowed},
        {"three do not", &full, Potions(3), kItemListFull},
        {"unidentified never merges", &full, Potions(1, 1), kItemListFull},
        {"equipment into a full list", &full, Make(kShield), kItemListFull},
        {"empty item", &open, empty, kItemInvalid},
        {"no units", &open, Potions(0), kItemInvalid},
    };
    for (const auto& c : cases) EXPECT_EQ(item_list_t(*c.list).can_add(c.item), c.code) << c.name;
}

// Of the 3 units added, 2 fill the stack of 7 and 1 fills the stack of 8. The iterator returned is
// the last entry that took units, here index 2 behind the ring.
TEST_F(ItemListTest, AddPoursIntoStacksOfTheSameKindThenAppendsTheRest) {
    item_list_value_t value{{Potions(7), Make(kRing), Potions(8)}, kNoItemLimit};
    item_list_t list(value);
    EXPECT_EQ(list.add(Potions(3)), list.begin() + 2);
    EXPECT_EQ(value.items[0].count_or_owner, 9);
    EXPECT_EQ(value.items[2].count_or_owner, 9);
    // Both stacks are at 9 now, so all 4 units go into a new entry at the end.
    const auto added = list.add(Potions(4));
    EXPECT_EQ(added, list.begin() + 3);
    EXPECT_EQ(added->count_or_owner, 4);
    list.add(Potions(2, 1));  // unidentified: its own entry
    EXPECT_EQ(value.items.size(), 5u);
}

// Only the ring already worn by the same owner comes off; the shield is of another kind and stays
// on. In find_equipped, place 1 is kind 8 and place 2 is kind 9.
TEST_F(ItemListTest, EquippingTakesOffTheOwnersUnsealedItemOfTheSameKind) {
    item_list_value_t value{{Worn(kRing, kHero), Make(kRing), Worn(kShield, kHero)}, kNoItemLimit};
    item_list_t list(value);
    EXPECT_EQ(list.can_equip(value.items[1], kHero), kItemAllowed);
    EXPECT_EQ(list.equip(&value.items[1], kHero, false, nullptr), 1);
    EXPECT_EQ(value.items[0].count_or_owner, 0);
    EXPECT_EQ(value.items[1].count_or_owner, kHero);
    EXPECT_EQ(value.items[2].count_or_owner, kHero);
    EXPECT_EQ(list.find_equipped(kHero, 2), list.begin() + 1);
    EXPECT_EQ(list.find_equipped(kHero, 1), list.begin() + 2);
    // Owner 0 means not worn, so asking for it must not return the loose ring at index 0.
    EXPECT_EQ(list.find_equipped(0, 2), list.end());

    // A sealed ring blocks both ways: the hero cannot put on another ring, as this one would have
    // to come off, and another unit cannot take it over.
    value.items[1].flags |= kItemSealed;
    EXPECT_EQ(list.can_equip(value.items[0], kHero), kItemLocked);
    EXPECT_EQ(list.can_equip(value.items[1], kOther), kItemLocked);
    EXPECT_EQ(list.can_unequip(&value.items[1]), kItemLocked);
    item_t outside = Make(kRing);
    EXPECT_EQ(list.can_unequip(&outside), kItemNotInList);
}

// The owner is checked before the item, which is why an empty item with owner 0 reports the
// missing owner. The mask counts for the kind 7 items: the hero's mask 1 shares a bit with the
// sword's 3 (1 & 3 = 1) but none with the axe's 4. Owner 77 has no unit record to take a mask
// from.
TEST_F(ItemListTest, EquipErrorsByKindMaskAndOwner) {
    const item_t empty;
    const struct {
        const char* name;
        item_t item;
        std::int32_t owner;
        std::int32_t code;
    } cases[] = {
        {"owner 0 even for an empty item", empty, 0, kItemNoOwner},
        {"empty item", empty, kHero, kItemInvalid},
        {"not equipment", Potions(1), kHero, kItemInvalid},
        {"kind 9", Make(kRing), kHero, kItemAllowed},
        {"kind 7 sharing a mask bit", Make(kSword), kHero, kItemAllowed},
        {"kind 7 of another mask", Make(kAxe), kHero, kItemWrongKind},
        {"kind 7 for an unknown owner", Make(kSword), 77, kItemNoOwner},
    };
    for (const auto& c : cases) EXPECT_EQ(c.item.equip_error(c.owner), c.code) << c.name;
}

// Both shields start unidentified. Equipping the first returns 2 instead of 1 because the seal
// took hold, and it identifies the item as well.
TEST_F(ItemListTest, ApplyingTheSealKeepsItUnlessTheGuardAllows) {
    item_list_value_t value{{Make(kCursed, 1), Make(kCursed, 1)}, kNoItemLimit};
    item_list_t list(value);
    EXPECT_EQ(list.equip(&value.items[0], kHero, true, nullptr), 2);
    EXPECT_EQ(value.items[0].flags & (kItemSealed | kItemIdentified),
              kItemSealed | kItemIdentified);
    AllowingGuard guard;
    // A different owner is used so that the first shield, sealed on the hero, does not get in the
    // way.
    EXPECT_EQ(list.equip(&value.items[1], kOther, true, &guard), 1);
    EXPECT_EQ(value.items[1].flags & kItemSealed, 0u);
}

// The result tells whether the entry is still there, not whether the call worked: 3 units become 2
// and give true, while the last unit takes its entry along and gives false.
TEST_F(ItemListTest, EraseTakesOneUnitOrTheEntry) {
    item_list_value_t value{{Potions(3), Potions(1), Worn(kShield, kHero, true)}, kNoItemLimit};
    item_list_t list(value);
    EXPECT_TRUE(list.erase(&value.items[0], false));
    EXPECT_EQ(value.items[0].count_or_owner, 2);
    EXPECT_FALSE(list.erase(&value.items[1], false));
    ASSERT_EQ(value.items.size(), 2u);
    // The potion's removal moved the shield from index 2 to 1, so a pointer taken before the erase
    // would no longer fit.
    EXPECT_EQ(list.can_erase(&value.items[1]), kItemLocked);
    // Removed as it is, sealed and worn.
    EXPECT_FALSE(list.erase(&value.items[1], true));
    EXPECT_EQ(value.items.size(), 1u);
}

// The refusals are asked for before anything moves, so each sees the same source.
TEST_F(ItemListTest, MoveChecksAndMovesUnitsBetweenLists) {
    item_list_value_t source{{Potions(3), Worn(kShield, kHero, true), Make(kRing)}, kNoItemLimit};
    item_list_value_t full{{Potions(9)}, 1};
    item_list_value_t target{{}, kNoItemLimit};
    item_list_t from(source);
    item_list_t to(target);
    item_t outside = Potions(1);
    EXPECT_EQ(to.can_move(from, &outside), kItemNotInList);
    EXPECT_EQ(from.can_move(from, &source.items[0]), kItemSameList);
    EXPECT_EQ(to.can_move(from, &source.items[1]), kItemLocked);
    EXPECT_EQ(item_list_t(full).can_move(from, &source.items[0]), kItemListFull);
    EXPECT_EQ(to.can_move(from, &source.items[0]), kItemAllowed);
    EXPECT_FALSE(to.can_move_all(from));  // the sealed shield stays

    // Passing true takes the whole stack of 3, and the potion's entry leaves the source. The
    // shield is then at index 0.
    const auto [moved, entry] = to.move(from, &source.items[0], true);
    EXPECT_TRUE(moved);
    EXPECT_EQ(entry->count_or_owner, 3);
    EXPECT_EQ(source.items.size(), 2u);
    // Only the seal held the shield back: it is still worn by the hero when the whole list may
    // move.
    source.items[0].flags &= ~kItemSealed;
    EXPECT_TRUE(to.can_move_all(from));
    EXPECT_EQ(source.items.size(), 2u);  // decided on copies
}

TEST_F(ItemListTest, MoveAllTakesWhatFitsAndCountsTheEntriesThatLeftWhole) {
    // A full stack of 9 and one free entry: the first potion takes the free
    // entry and the next four join it, the ring finds no room, and of the
    // last six only four fit: that entry stays with two.
    item_list_value_t source{{Potions(1), Potions(4), Make(kRing), Potions(6)}, kNoItemLimit};
    item_list_value_t storage{{Potions(9)}, 2};
    item_list_t from(source);
    item_list_t to(storage);
    // The count is of entries, not units: 1 + 4 + 4 = 9 units change lists, but only the first two
    // entries leave completely, so both the trial and the real move report 2.
    std::size_t moved = 0;
    EXPECT_FALSE(to.can_move_all(from, &moved));
    EXPECT_EQ(moved, 2u);
    EXPECT_EQ(source.items.size(), 4u) << "the trial changes nothing";
    EXPECT_FALSE(to.move_all(from, &moved));
    EXPECT_EQ(moved, 2u);
    ASSERT_EQ(source.items.size(), 2u);
    EXPECT_EQ(source.items[0].id, kRing);
    EXPECT_EQ(source.items[1].count_or_owner, 2);
    ASSERT_EQ(storage.items.size(), 2u);
    EXPECT_EQ(storage.items[1].count_or_owner, 9);
}

// The identified stacks hold 3 + 8 + 5 = 16 units, which pack into 9 and 7, so one entry
// disappears. The unidentified stack keeps its place between them.
TEST_F(ItemListTest, ConsolidateAndFindBestWorkOnIdentifiedStacks) {
    item_list_value_t value{{Potions(3), Potions(2, 1), Potions(8), Potions(5)}, kNoItemLimit};
    item_list_t list(value);
    EXPECT_EQ(list.find_best(kPotion, 0), list.begin());
    EXPECT_EQ(list.find_best(0, 0), list.end());
    list.consolidate();
    ASSERT_EQ(value.items.size(), 3u);
    EXPECT_EQ(value.items[0].count_or_owner, 9);
    EXPECT_EQ(value.items[1].count_or_owner, 2);  // unidentified, untouched
    EXPECT_EQ(value.items[2].count_or_owner, 7);
}

// The scores in this test are one point for each append in use and one for the mark: {3, 4} with
// the mark gives 3, {3, 4} alone 2 and {3, 0} 1. The unidentified sword is passed over although it
// is loose and would score 3.
TEST_F(ItemListTest, BestEquipmentPrefersUnwornThenOtherOwnersByScore) {
    const auto sword = [](std::int32_t owner, std::array<std::int32_t, 2> append, bool mark,
                          std::int32_t plus = 0, std::uint32_t id_flag = kItemIdentified) {
        item_t item = Make(kSword);
        item.count_or_owner = owner;
        item.append = append;
        item.extra = static_cast<std::uint32_t>(plus);
        item.flags = kItemEquipment | id_flag | (mark ? kItemMark : 0u);
        return item;
    };
    item_list_value_t value{
        {sword(kHero, {3, 4}, true), sword(kOther, {3, 0}, false), sword(kOther, {3, 4}, false),
         sword(0, {3, 4}, true, 0, kItemUnidentified), sword(0, {3, 0}, false, 2)},
        kNoItemLimit};
    item_list_t list(value);
    // The loose +2 sword is no match while no bonus is asked for, so the choice falls to swords
    // worn by others, and index 2 beats index 1 by 2 to 1.
    EXPECT_EQ(list.find_best(kSword, kHero), list.begin() + 2);     // another owner, score 2
    EXPECT_EQ(list.find_best(kSword, kHero, 2), list.begin() + 4);  // the unworn +2
    EXPECT_EQ(list.find_best(kSword, kOther), list.begin());        // the hero's, score 3
    // The end of the range is not included: entries 1 and 2 go, leaving the hero's sword, the
    // unidentified one and the +2.
    value.items.erase(value.items.begin() + 1, value.items.begin() + 3);
    EXPECT_EQ(list.find_best(kSword, kHero), list.begin());  // only the key owner's left
    EXPECT_EQ(list.find_best(kSword, kHero, 7), list.end());
}

// The bytes must be encoded once first, or there would be no valid copy for the change to spoil.
// The list is built on the section rather than on a bare value, which lets it report the change.
TEST_F(ItemListTest, ChangesMarkTheSectionStale) {
    cached_section_t<item_list_value_t>& bag = sections().items;
    bag.reset();
    bag.bytes();
    ASSERT_TRUE(bag.bytes_valid());
    item_list_t(bag).add(Potions(1));
    EXPECT_FALSE(bag.bytes_valid());
}

}  // namespace

namespace {

// Positions here count from 0, unlike those of DAT_SelectItem. A failed selection must also drop
// the made sword, or get() would go on returning it, and resetting the sections must not leave a
// pointer into the old bag.
TEST_F(ItemListTest, SelectionPointsIntoAListOrAtAMadeItemUntilTheReset) {
    cached_section_t<item_list_value_t>& bag = sections().items;
    bag.reset(item_list_value_t{{Potions(2), Make(kRing)}, kNoItemLimit});
    item_selection_t& selection = item_selection();
    selection.select(item_group_t::items, 1);
    ASSERT_NE(selection.get(), nullptr);
    EXPECT_EQ(selection.get()->id, kRing);
    selection.select_made(Make(kSword));
    EXPECT_EQ(selection.get()->id, kSword);
    selection.select(item_group_t::items, 2);  // outside the list: no list, no made item
    EXPECT_EQ(selection.get(), nullptr);
    selection.select(item_group_t::items, 0);
    reset_sections();
    EXPECT_EQ(selection.get(), nullptr);
}

}  // namespace
