// The item operations of the scripts and the item labels.
#include "data/items/item_ops.h"

#include <gtest/gtest.h>

#include "data/items/item_labels.h"
#include "data/items/item_selection.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_battle.h"
#include "data/tests/item_test_support.h"
#include "tools/doc_json_reader.h"

namespace {

using namespace vessik::data;
using namespace item_test;
using data_test::Record;

// Drives the script-facing item functions, which work on one shared selection instead of taking an
// item. A script first selects an entry by position or makes an item, and the calls after it then
// act on that selection and may move it to another list or clear it. The fixture therefore writes
// the masters, texts and image they look up and empties the stores before each test. Later tests
// cover erasing by id, the random engines of the weapon re-roll and the printed labels.
constexpr std::int32_t kValet = 0x02000010;
constexpr std::int32_t kCursedSword = 0x21000006;  // kind 7, seals when worn
constexpr std::int32_t kKeptHerb = 0x21000011;     // kind 6, stored first (byte 74 bit 2)
constexpr std::int32_t kUnknownLook = 0x21000030;  // the unknown name of kNamedLook

// Adds a valet, a sealing sword, a marked herb and an item with an unknown look to the shared
// masters, together with the texts and the image the labels need.
class ItemOpsTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btUnit", 76,
                   ItemMasters() + Unit(kValet, 1, 3).bytes() +
                       Unit(kCursedSword, 7, 3, 0x04).bytes() +
                       Unit(kKeptHerb, 6, 9).U8(74, 0x04).bytes() +
                       Unit(0x21000031, 6, 9).I32(8, kUnknownLook).bytes());
        // Gives the sword image 0x1c, which its label shows as {1c}.
        WriteTable("btImage", 64, Record(64).I32(0, kSword).I32(4, 0x1c).bytes());
        std::vector<std::uint8_t> texts;
        std::string error;
        json_to_doc_options_t options;
        // The position in each array matters: "some %s" must stand at index 4 and "sharp %s" and
        // "marked %s" at index 5 for the labels to find them. The keys of group 1 are item ids in
        // decimal, so 553648129 is kSword (0x21000001).
        ASSERT_TRUE(json_to_doc(
            R"({"0": {"101": ["unknown", "", "", "", "some %s"], "259": ["", "", "", "keen %s"],
                                          "260": ["", "", "", "", "", "sharp %s"],
                                          "258": ["", "", "", "", "", "marked %s"]},
                                    "1": {"553648129": "sword", "553648144": "potion",
                                          "553648176": "red flask"}})",
            options, texts, error))
            << error;
        WriteLoose("data/btText.dat", std::string(texts.begin(), texts.end()));
        // Drops texts loaded earlier, so that the next lookup reads the file just written.
        text_table().unload();
        clear_data_store_for_testing();
    }
    void TearDown() override {
        // The text table outlives the test, so these texts are dropped before the base class
        // cleans up.
        text_table().unload();
        ItemTest::TearDown();
    }
    // Returns the live entries by reference: assigning to it replaces the items but leaves the
    // bag's limit as it was.
    static std::vector<item_t>& Bag() { return sections().items.change().items; }
    static item_t Worn(std::int32_t id, std::int32_t owner, std::uint32_t flags = 0) {
        item_t item = Make(id);
        item.count_or_owner = owner;
        item.flags |= flags;
        return item;
    }
    static item_t Stack(std::int32_t id, std::int32_t count) {
        item_t item = Make(id);
        item.count_or_owner = count;
        return item;
    }
};

// Positions count from 1, and negative ones from the end: with three entries -1 is entry 3, while
// 0, 4 and -4 name nothing and leave index and group at 0. Group 1 is the bag and group 2 the
// storage.
TEST_F(ItemOpsTest, SelectionByPositionAndAnIndexLeftPastTheEnd) {
    Bag() = {Stack(kPotion, 2), Make(kRing), Make(kShield)};
    struct Case {
        std::int32_t n;
        bool selected;
        std::int32_t index;
    };
    for (const Case& c : {Case{0, false, 0}, Case{4, false, 0}, Case{-4, false, 0},
                          Case{-1, true, 3}, Case{1, true, 1}}) {
        EXPECT_EQ(DAT_SelectItem(c.n), c.selected) << c.n;
        EXPECT_EQ(DAT_GetSelectItemIndex(), c.index) << c.n;
        EXPECT_EQ(DAT_GetSelectItemGroup(), c.selected ? 1 : 0) << c.n;
    }
    // The selection keeps index 3 while the bag shrinks to two entries. Every call has to test the
    // index again and refuse, without touching the storage.
    DAT_SelectItem(3);
    Bag().pop_back();  // another change leaves the index past the end
    EXPECT_FALSE(DAT_HasSelectItem());
    EXPECT_EQ(DAT_GetSelectItemID(), 0);
    EXPECT_EQ(DAT_CanEquip(kHero), 2);
    EXPECT_FALSE(DAT_SetSelectItemLevel(3));
    EXPECT_FALSE(DAT_AddStorage());
    EXPECT_TRUE(sections().strage.get().items.empty());
    // The same kind is found in another list.
    sections().strage.change().items = {Make(kRing), Stack(kPotion, 5)};
    // The search goes by id, not by amount: the bag's stack of 2 leads to the storage's stack of
    // 5, and the selection moves there.
    DAT_SelectItem(1);
    EXPECT_TRUE(DAT_FindStorage());
    EXPECT_EQ(DAT_GetSelectItemGroup(), 2);
    EXPECT_EQ(DAT_GetSelectItemIndex(), 2);
    EXPECT_EQ(DAT_GetSelectItemStack(), 5);
}

// Append n is asked for with bit 7 + n, so bits 8 and 11 give appends 1 and 4. Bit 9 is the mark,
// which takes no slot and is not counted as an append. The mask 0x1FF20 compares bits 8 to 16 and
// bit 5.
TEST_F(ItemOpsTest, FlagsCarryAppendsAndKeepTheProtectedBits) {
    Bag() = {Make(kSword), Stack(kPotion, 3)};
    DAT_SelectItem(1);
    // Two slots: appends 1 and 4 stay; the mark bit is the mark.
    const std::int32_t asked = (1 << 8) | (1 << 11) | 0x200 | 0x20;
    EXPECT_TRUE(DAT_SetSelectItemFlags(asked));
    EXPECT_EQ(Bag()[0].append, (std::array<std::int32_t, 2>{1, 4}));
    EXPECT_EQ(DAT_GetSelectItemFlags() & 0x1FF20, asked & 0x1FF20);
    EXPECT_EQ(DAT_GetSelectItemAppends(), 2);

    DAT_SelectItem(2);
    // A potion has no append slots. Its protected bits must survive, and of the three bits asked
    // for only bit 9 gets in.
    const std::uint32_t before = Bag()[1].flags;
    EXPECT_TRUE(DAT_SetSelectItemFlags(0x200 | 0x20 | 0x1));
    EXPECT_EQ(Bag()[1].flags, (before & kProtectedItemFlags) | 0x200) << "bit 9 only";
    EXPECT_EQ(Bag()[1].append, (std::array<std::int32_t, 2>{0, 0}));
}

// Follows one made item from the selection into the bag, onto the hero, off again, into storage
// and out. The selection moves along at each step, which is why no call in between selects
// anything.
TEST_F(ItemOpsTest, MadeItemsAddEquipAndEraseThroughTheLists) {
    EXPECT_FALSE(DAT_AddItem()) << "nothing selected";
    EXPECT_TRUE(sections().items.get().items.empty());
    EXPECT_EQ(DAT_CanAddItem(), 2);
    EXPECT_FALSE(_DAT_MakeItem(0x21000999, 1, 0, 0));
    // 500 is far above the master's stack of 9, and making the item does not cut it down.
    ASSERT_TRUE(_DAT_MakeItem(kPotion, 500, 0, 0x10));
    EXPECT_EQ(DAT_GetSelectItemGroup(), -1);
    EXPECT_EQ(DAT_GetSelectItemStack(), 500) << "the stack asked is kept";
    EXPECT_EQ(DAT_GetSelectItemFlags() & 0x18, 0x10) << "mode 2 is identified";
    EXPECT_EQ(DAT_CanEraseItem(), 3);
    EXPECT_EQ(DAT_CanEquip(kHero), 3);
    EXPECT_FALSE(DAT_Unequip()) << "a made item is no list entry";

    // Making the sword replaces the potion, which was never added, so the storage later holds one
    // entry only.
    ASSERT_TRUE(_DAT_MakeItem(kSword, 1, 2, 0x10));
    EXPECT_EQ(DAT_GetSelectItemLevel(), 2);
    EXPECT_EQ(DAT_CanAddItem(), 0);
    EXPECT_TRUE(DAT_AddItem());
    EXPECT_EQ(DAT_GetSelectItemGroup(), 1);
    EXPECT_EQ(DAT_CanEquip(0), 8);
    EXPECT_EQ(DAT_CanEquip(kHero), 0);
    EXPECT_TRUE(DAT_Equip(kHero));
    EXPECT_EQ(DAT_GetSelectItemOwner(), kHero);
    EXPECT_TRUE(DAT_Unequip());
    EXPECT_EQ(DAT_GetSelectItemOwner(), 0);
    EXPECT_TRUE(DAT_Unequip()) << "an entry that is not worn answers true too";
    EXPECT_TRUE(DAT_AddStorage());
    EXPECT_EQ(DAT_GetSelectItemGroup(), 2);
    EXPECT_EQ(DAT_GetStorageCount(), 1);
    // The result is false because no entry is left, not because erasing failed.
    EXPECT_FALSE(DAT_EraseItem()) << "the entry is gone";
    EXPECT_EQ(DAT_GetStorageCount(), 0);
    EXPECT_FALSE(DAT_HasSelectItem());
}

// Four entries cover the cases: worn but not sealed, worn and sealed, plain, and marked by its
// master.
TEST_F(ItemOpsTest, BagIntoStorageKeepsWornUnsealedEquipment) {
    sections().strage.change().limit = kNoItemLimit;
    Bag() = {Worn(kSword, kValet), Worn(kCursedSword, kHero, kItemSealed), Stack(kPotion, 3),
             Stack(kKeptHerb, 2)};
    const std::size_t bag_before = Bag().size();
    // The check reports the sealed sword as locked, yet the real call below stores it all the
    // same; only the valet's unsealed sword ends up back in the bag.
    EXPECT_EQ(DAT_CanAllStorage(2), 9) << "the sealed worn sword is locked";
    EXPECT_EQ(Bag().size(), bag_before) << "the check changes nothing";
    EXPECT_EQ(Bag()[0].count_or_owner, kValet);
    // Mode 2 counts three entries, leaving out the valet's sword, and mode 1 only the marked herb.
    EXPECT_EQ(_DAT_GetItemCount(2), 3);
    EXPECT_EQ(_DAT_GetItemCount(1), 1);

    EXPECT_TRUE(DAT_AllStorage(2)) << "emptied before the worn sword came back";
    ASSERT_EQ(Bag().size(), 1u);
    EXPECT_EQ(Bag()[0].id, kSword);
    EXPECT_EQ(Bag()[0].count_or_owner, kValet) << "put on again";
    EXPECT_TRUE(DAT_HasStorage(kCursedSword));
    EXPECT_EQ(DAT_GetStorageCount(), 3);

    // Mode 1 stores only what its master marks; a full bag overflows.
    Bag() = {Stack(kPotion, 3), Stack(kKeptHerb, 2)};
    // Three entries are left from the first half and would not fit the limit of 1. With the bag's
    // limit at 0 nothing can go back there, so of the two stacks one ends in storage and one in
    // delivery.
    sections().strage.change().items.clear();
    sections().items.change().limit = 0;
    sections().strage.change().limit = 1;
    EXPECT_EQ(DAT_CanAllStorage(3), 5) << "storage fills";
    EXPECT_TRUE(DAT_AllStorage(1));
    EXPECT_TRUE(Bag().empty());
    EXPECT_EQ(DAT_GetStorageCount(), 1);
    EXPECT_EQ(DAT_GetDeliveryCount(), 1) << "the bag and storage are full: delivery";
}

// As with erasing from a list, false can mean that units remain: 5 - 3 leaves 2. For the rings,
// the loose one at index 1 goes first and then the one at the end, which leaves the hero's.
TEST_F(ItemOpsTest, ErasingByIdTakesUnitsAndWornEntriesLast) {
    Bag() = {Stack(kPotion, 5)};
    EXPECT_FALSE(DAT_EraseItem2(kPotion, 3)) << "the stack remains";
    EXPECT_EQ(Bag()[0].count_or_owner, 2);
    Bag() = {Worn(kRing, kHero), Make(kRing), Worn(kRing, kOther)};
    EXPECT_TRUE(DAT_EraseItem2(kRing, 2));
    ASSERT_EQ(Bag().size(), 1u);
    EXPECT_EQ(Bag()[0].count_or_owner, kHero) << "the loose one first, then from the end";
    EXPECT_FALSE(DAT_EraseItem2(0, 3));
}

// The start values are exact, so they change as soon as something draws from these engines or
// seeds them in another order.
TEST_F(ItemOpsTest, AutoRollEnginesStartFromTheSeederAndNeedAWeapon) {
    const equipment_engines_t& engines = auto_roll_engines();
    EXPECT_EQ(engines.append.value(), 0x0139408DFBDE15B0u);
    EXPECT_EQ(engines.mark.value(), 0x0139408DAE2CC59Bu);
    EXPECT_EQ(engines.seal.value(), 0x0139408D27529AD0u);
    EXPECT_EQ(engines.identify.value(), 0x0139408D432A8BE5u);
    Bag() = {Stack(kPotion, 2), Make(kSword)};
    DAT_SelectItem(1);
    EXPECT_FALSE(DAT_SetSelectEquopmentAutoLF(0x25000001)) << "not a weapon";
    DAT_SelectItem(2);
    // Gives the sword a bonus that a refused re-roll would visibly overwrite.
    Bag()[1].extra = 4;
    EXPECT_FALSE(DAT_SetSelectEquopmentAutoLF(0x25000999)) << "no floor record";
    EXPECT_EQ(Bag()[1].extra, 4u) << "nothing changed";
}

// Inside a battle the re-roll draws from the battle's engines and leaves
// the program-wide ones as they were; every re-roll drops the item caches.
TEST_F(ItemOpsTest, AutoRollDrawsFromTheRunningBattlesEngines) {
    constexpr std::int32_t kFloor = 0x25000010;
    // The re-roll refuses a floor without a record, so one is needed even though only its id is
    // set.
    WriteTable("btFloor", 160, Record(160).I32(0, kFloor).bytes());
    Bag() = {Make(kSword)};
    DAT_SelectItem(1);
    // This has to be a copy: a reference would change with the engines, and the comparisons below
    // would always agree.
    const equipment_engines_t program_wide = auto_roll_engines();
    data_test::FakeBattle battle;
    // Gives the battle's engine a state of its own, copied on the next line, so that a draw from
    // it shows as a difference.
    battle.engines.append.low = 7;
    const auto battle_append = battle.engines.append;
    const std::int32_t changes = item_change_counter();
    set_running_battle(&battle);
    EXPECT_TRUE(DAT_SetSelectEquopmentAutoLF(kFloor));
    // The battle is a local object, so the pointer to it must be cleared before the test ends.
    // Clearing it here also sends the next re-roll to the program-wide engines.
    set_running_battle(nullptr);
    EXPECT_NE(battle.engines.append, battle_append);
    EXPECT_EQ(auto_roll_engines().append, program_wide.append);
    EXPECT_NE(item_change_counter(), changes) << "the item caches are dropped";

    EXPECT_TRUE(DAT_SetSelectEquopmentAutoLF(kFloor));
    EXPECT_NE(auto_roll_engines().append, program_wide.append) << "outside a battle";
    // These engines are shared by the whole program, so the draw above is undone for the tests
    // that follow.
    auto_roll_engines() = program_wide;
}

// The first label reads from left to right: image, the seal's colour, the append's text around the
// name, the bonus, and [] to end the colour. Append 4 uses text 260, so "sharp %s" becomes "sharp
// sword".
TEST_F(ItemOpsTest, LabelsColourSealsAppendsAndBonus) {
    item_t sword = Worn(kSword, kHero, kItemSealed);
    sword.append = {4, 0};
    // The field is unsigned, so -3 is stored wrapped around and has to be read as signed again to
    // print as -3.
    sword.extra = static_cast<std::uint32_t>(-3);
    item_t marked = Make(kSword);
    marked.flags |= kItemMark;
    // This item is unidentified and its master names a look, whose text fills "some %s". The
    // potion after it has none and falls back to the bare "unknown".
    item_t unknown = Make(0x21000031, 1);
    item_t blank = Make(kPotion, 1);
    const item_label_options_t colour_bonus{0, 5, 10, 3, 8, true, true, false};
    struct Case {
        const char* name;
        const item_t* item;
        item_label_options_t options;
        std::string label;
    };
    const item_t plain_zero = Make(kSword);
    for (const Case& c : {
             Case{"sealed worn, coloured, -3", &sword, colour_bonus,
                  "{1c}[ff8080]sharp sword -3[]"},
             Case{"bonus 0 adds nothing",
                  &plain_zero,
                  {0, 5, 10, 3, 8, false, true, false},
                  "sword"},
             Case{"the mark's name first",
                  &marked,
                  {0, 5, 10, 3, 8, false, false, false},
                  "marked sword"},
             Case{"unknown look", &unknown, {}, "some red flask"},
             Case{"no unknown name", &blank, {}, "unknown"},
             Case{"shown as identified", &blank, {0, 0, 0, 0, 0, false, false, true}, "potion"},
         }) {
        EXPECT_EQ(item_label_text(*c.item, c.options), c.label) << c.name;
    }
    item_t potions = Stack(kPotion, 3);
    // Only the stack gets a count. For a sword the same field holds its owner and must not be
    // printed as a number.
    EXPECT_EQ(item_label_with_count(potions), L"[ffff40]potion x3[]");
    EXPECT_EQ(item_label_with_count(Make(kSword)), L"[ffff40]sword[]");
}

}  // namespace
