// The slot table's refresh, its newest slots and the main window's slot items.
#include "scenario/saves/slot_table.h"

#include <gtest/gtest.h>

#include "core/product.h"
#include "platform/win/file.h"
#include "vlib/path_table.h"

namespace {

// Checks how the slot table is read from slot files and what is derived from it: menu items, the
// newest slot of a range and the slot behind a command id. A test writes files, refreshes the
// table and then sets file times in the table itself, so that the order of age does not depend on
// how fast the files were written. The table outlives a test, so TearDown resets it.
class SlotTableTest : public ::testing::Test {
protected:
    void SetUp() override { CPathTable::Init(product::kKeyPathW); }
    void TearDown() override {
        reset_slot_table_for_testing();
        reset_save_slots_for_testing();
    }
    // A marker of 0 makes a file that exists but counts as never saved, so a refresh leaves its
    // slot unused.
    static void MakeSlot(int slot, const std::string& caption, std::int32_t marker = -1) {
        save_data_t save;
        save.header.marker = marker;
        save.header.caption = caption;
        ASSERT_TRUE(WriteSaveFile(SaveSlotPath(slot, L".dat").c_str(), save, true));
    }
    static void SetTime(int slot, std::uint64_t time) {
        // Changes the table only, not the file, so it has to come after the refresh that fills the
        // entry.
        slot_table()[static_cast<std::size_t>(slot)].file_time = time;
    }
};

TEST_F(SlotTableTest, ItemsShowUsedSlotsAndMarkTheNewestAsDefault) {
    MakeSlot(3, "three");
    MakeSlot(12, "twelve");
    MakeSlot(20, "never saved", /*marker=*/0);
    RefreshSaveSlots(true);
    // The two times differ by one in their second field, which is enough to make slot 12 the
    // newest.
    SetTime(3, win::FileTime{0, 30000000}.Ticks());
    SetTime(12, win::FileTime{0, 30000001}.Ticks());
    const auto items = SlotMenuItems();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        const app::slot_menu_item_t& item = items[static_cast<std::size_t>(slot)];
        const bool used = slot == 3 || slot == 12;
        EXPECT_EQ(item.load_enabled, used);
        // Saving is offered for slots 0 to 99 whether used or not; automatic and interrupt slots
        // can only be loaded.
        EXPECT_EQ(item.save_enabled, slot < 100);
        EXPECT_EQ(item.is_default, slot == 12);
        if (!used) {
            EXPECT_EQ(item.text, "データ無し");
        }
    }
    // Date, time and caption: "yyyy/MM/dd H:mm:ss caption".
    const std::string& text = items[12].text;
    // Guards the fixed index and the substr calls below, which need a text longer than the
    // caption.
    ASSERT_GT(text.size(), 11u);
    EXPECT_EQ(text[4], '/');
    EXPECT_EQ(text.substr(text.size() - 7), " twelve");
    EXPECT_EQ(items[3].text.substr(items[3].text.size() - 6), " three");
}

TEST_F(SlotTableTest, TheNewestOfARangeTakesTheLowestAmongEqualTimes) {
    for (const int slot : {5, 9, 101, 104}) MakeSlot(slot, "x");
    RefreshSaveSlots(true);
    // With all four times at 500 the lowest slot, 5, wins; raising slot 9 to 501 makes it the
    // newest.
    for (const int slot : {5, 9, 101, 104}) SetTime(slot, 500);
    EXPECT_EQ(FindNewestSlot(0, 100), 5);
    SetTime(9, 501);
    EXPECT_EQ(FindNewestSlot(0, 100), 9);
    EXPECT_EQ(FindNewestSlot(100, 110), 101);
    // A range without a used slot gives -1, and so does the empty range from 7 to 7.
    EXPECT_EQ(FindNewestSlot(10, 100), -1);
    EXPECT_EQ(FindNewestSlot(7, 7), -1);
    // The interrupt slot is never a default; its item is greyed while empty.
    const auto items = SlotMenuItems();
    // Slot 101 is a default with time 500 although slot 9 has 501, so automatic slots are not
    // compared with ordinary ones.
    EXPECT_TRUE(items[101].is_default);
    EXPECT_FALSE(items[110].load_enabled);
    EXPECT_FALSE(items[110].save_enabled);
}

TEST_F(SlotTableTest, ARefreshWithoutForceKeepsTheTableItHas) {
    RefreshSaveSlots(false);
    MakeSlot(1, "late");
    // The table was already loaded by the first call, so this one does not see the new file; only
    // a forced refresh does.
    RefreshSaveSlots(false);
    EXPECT_EQ(slot_table()[1].in_use, 0);
    RefreshSaveSlots(true);
    EXPECT_EQ(slot_table()[1].in_use, 1);
    EXPECT_EQ(slot_table()[1].header.caption, "late");
}

TEST_F(SlotTableTest, EntriesNotInUseAreAllZero) {
    MakeSlot(4, "gone later");
    MakeSlot(7, "never saved", /*marker=*/0);
    RefreshSaveSlots(true);
    ASSERT_EQ(slot_table()[4].in_use, 1);
    ASSERT_TRUE(win::DeleteFile(SaveSlotPath(4, L".dat")));
    RefreshSaveSlots(true);
    // Four ways to be unused: 0 and 110 never had a file, 4 lost its file after being listed, and
    // 7 has a file with marker 0. Slot 4 shows that old values are wiped, not just flagged.
    for (const int slot : {0, 4, 7, 110}) {
        SCOPED_TRACE(slot);
        const slot_entry_t& entry = slot_table()[static_cast<std::size_t>(slot)];
        EXPECT_EQ(entry.header.length, 0u);
        EXPECT_EQ(entry.header.version, 0u);
        EXPECT_EQ(entry.header.marker, 0);
        EXPECT_EQ(entry.header.program_version, 0u);
        EXPECT_EQ(entry.header.product_code + entry.header.caption + entry.header.script +
                      entry.header.label,
                  "");
        EXPECT_EQ(entry.file_time, 0u);
        EXPECT_EQ(entry.in_use, 0);
    }
}

TEST_F(SlotTableTest, CommandIdsMapToSlots) {
    // Save ids run from 40400 for slot 0 to 40510 for slot 110; an id on either side gives -1.
    EXPECT_EQ(SaveCommandSlot(40400), 0);
    EXPECT_EQ(SaveCommandSlot(40510), 110);
    EXPECT_EQ(SaveCommandSlot(40511), -1);
    EXPECT_EQ(SaveCommandSlot(40399), -1);
    EXPECT_EQ(LoadCommandSlot(40310), 110);
    EXPECT_EQ(LoadCommandSlot(40400), -1);
}

}  // namespace
