// Slot copy, swap and delete, with files locked by another program standing
// in through the file layer's faults.
#include "scenario/saves/slot_operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/product.h"
#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "scenario/saves/save_game.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/slot_table.h"
#include "scenario/tests/slot_files.h"
#include "vlib/path_table.h"

namespace {

// Runs slot copy, swap and delete on real files and compares file bytes, table entries and
// leftover work files before and after. MakeSlot writes only the files, so each test calls
// RefreshSaveSlots(true) before it relies on the table. Faults set on a single path make one step
// of an operation fail, which shows whether the call retries, rolls back or gives up.
std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(win::ToHostPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Exists(const std::wstring& path) {
    return win::GetFileAttributes(path) != win::kInvalidFileAttributes;
}

class SlotOperationsTest : public ::testing::Test {
protected:
    void SetUp() override { CPathTable::Init(product::kKeyPathW); }
    void TearDown() override {
        // A test that stops at a failed assertion could leave its copy fault set, and the next
        // test's copies would then meet it.
        win::SetFileFaultForTesting(win::FileCall::kCopy, 0);
        reset_slot_table_for_testing();
        reset_save_slots_for_testing();
    }

    // A used slot with its data file and a thumbnail labelled for it.
    static void MakeSlot(int slot, const std::string& caption) {
        WriteSlotData(slot, caption);
        // The thumbnail records the slot number it belongs to, and a reader of the slot checks it.
        ASSERT_TRUE(WriteThumbnailFile(SaveSlotPath(slot, L".bmp").c_str(),
                                       static_cast<std::uint32_t>(slot), caption, Bitmap(24),
                                       false));
    }
    static const slot_entry_t& Entry(int slot) {
        return slot_table()[static_cast<std::size_t>(slot)];
    }
    // Copy and swap keep their temporary files under different names, so the caller says which set
    // to look for. One file left over is enough to return true, and the tests expect none after a
    // failure as well as after a success.
    static bool WorkFilesLeft(bool swap) {
        const wchar_t* copy_files[] = {L".snap.wrk", L".body.bak", L".snap.bak"};
        const wchar_t* swap_files[] = {L".a.body.bak", L".a.snap.bak", L".b.body.bak",
                                       L".b.snap.bak"};
        bool left = false;
        if (swap) {
            for (const wchar_t* extension : swap_files)
                left = left || Exists(SaveFilePath(kWorkSlot, extension));
        } else {
            for (const wchar_t* extension : copy_files)
                left = left || Exists(SaveFilePath(kWorkSlot, extension));
        }
        return left;
    }
};

TEST_F(SlotOperationsTest, CopyGivesTheDestinationTheSourcesFilesAndEntry) {
    MakeSlot(103, "auto");
    RefreshSaveSlots(true);
    ASSERT_TRUE(copy_save_slot(5, 103));
    // The data file is copied byte for byte, but the thumbnail cannot be: it has to name slot 5
    // instead of 103, or reading it for slot 5 would fail.
    EXPECT_EQ(ReadBytes(SaveSlotPath(5, L".dat")), ReadBytes(SaveSlotPath(103, L".dat")));
    thumbnail_t thumbnail;
    EXPECT_EQ(ReadSlotThumbnail(5, thumbnail), 0) << "the thumbnail's record names slot 5";
    EXPECT_EQ(thumbnail.text, "auto");
    EXPECT_EQ(Entry(5).header.caption, "auto");
    EXPECT_EQ(Entry(5).in_use, 1);
    EXPECT_FALSE(WorkFilesLeft(false));
}

TEST_F(SlotOperationsTest, SlotsOutsideTheirRangesAreRefused) {
    MakeSlot(4, "four");
    MakeSlot(110, "break");
    RefreshSaveSlots(true);
    const std::string before = ReadBytes(SaveSlotPath(4, L".dat"));
    // Slot 100 is refused as a destination and slot 110 as a source, although slot 4 and slot 110
    // both hold data, so it is the range that decides.
    EXPECT_FALSE(copy_save_slot(100, 4));
    EXPECT_FALSE(copy_save_slot(4, 110));
    EXPECT_FALSE(copy_save_slot(6, 7)) << "an empty source";
    // Copying a slot onto itself counts as success and leaves its bytes as they were.
    EXPECT_TRUE(copy_save_slot(4, 4));
    EXPECT_FALSE(swap_save_slots(2, 3)) << "two empty slots";
    EXPECT_FALSE(swap_save_slots(4, 100));
    EXPECT_FALSE(delete_save_slot(100));
    EXPECT_EQ(ReadBytes(SaveSlotPath(4, L".dat")), before);
    EXPECT_FALSE(Exists(SaveSlotPath(100, L".dat")));
    EXPECT_FALSE(Exists(SaveSlotPath(6, L".dat")));
}

TEST_F(SlotOperationsTest, ALockedDestinationIsRetriedThenRolledBack) {
    struct Case {
        const char* what;
        int failures;  // 50 ms apart
        bool copied;
    };
    // Six failures 50 ms apart make 0.3 s and are outlasted by the retries; twenty make 1 s and
    // are not. The retry limit must stay between these two for both cases to hold.
    const Case cases[] = {{"locked for 0.3 s", 6, true}, {"locked for 1 s", 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both slots are written again for each case, because the first one leaves slot 5 holding
        // the source's data.
        MakeSlot(3, "source");
        MakeSlot(5, "old");
        RefreshSaveSlots(true);
        const std::string old_data = ReadBytes(SaveSlotPath(5, L".dat"));
        const std::string old_picture = ReadBytes(SaveSlotPath(5, L".bmp"));
        win::SetFileFaultForTesting(win::FileCall::kCopy, win::kErrorSharingViolation,
                                    SaveSlotPath(5, L".dat"), c.failures);
        EXPECT_EQ(copy_save_slot(5, 3), c.copied);
        win::SetFileFaultForTesting(win::FileCall::kCopy, 0);
        if (c.copied) {
            EXPECT_EQ(ReadBytes(SaveSlotPath(5, L".dat")), ReadBytes(SaveSlotPath(3, L".dat")));
            EXPECT_EQ(Entry(5).header.caption, "source");
        } else {
            EXPECT_EQ(ReadBytes(SaveSlotPath(5, L".dat")), old_data);
            EXPECT_EQ(ReadBytes(SaveSlotPath(5, L".bmp")), old_picture);
            EXPECT_EQ(Entry(5).header.caption, "old");
        }
        EXPECT_FALSE(WorkFilesLeft(false));
    }
}

TEST_F(SlotOperationsTest, SwapMovesAUsedSlotIntoAnEmptyOne) {
    MakeSlot(8, "eight");
    RefreshSaveSlots(true);
    const std::string data = ReadBytes(SaveSlotPath(8, L".dat"));
    // A swap with an empty slot amounts to a move: slot 2 gets the files and the entry, and slot 8
    // loses both files and is marked unused.
    ASSERT_TRUE(swap_save_slots(2, 8));
    EXPECT_EQ(ReadBytes(SaveSlotPath(2, L".dat")), data);
    thumbnail_t thumbnail;
    EXPECT_EQ(ReadSlotThumbnail(2, thumbnail), 0);
    EXPECT_EQ(Entry(2).header.caption, "eight");
    EXPECT_FALSE(Exists(SaveSlotPath(8, L".dat")));
    EXPECT_FALSE(Exists(SaveSlotPath(8, L".bmp")));
    EXPECT_EQ(Entry(8).in_use, 0);
    EXPECT_FALSE(WorkFilesLeft(true));
}

TEST_F(SlotOperationsTest, ASwapFailingWhileOverwritingRestoresBothSlots) {
    MakeSlot(1, "one");
    MakeSlot(9, "nine");
    RefreshSaveSlots(true);
    const std::string one = ReadBytes(SaveSlotPath(1, L".dat"));
    const std::string nine = ReadBytes(SaveSlotPath(9, L".dat"));
    // The second overwrite fails once for good (a full disk).
    win::SetFileFaultForTesting(win::FileCall::kCopy, win::kErrorDiskFull,
                                SaveSlotPath(9, L".dat"));
    EXPECT_FALSE(swap_save_slots(1, 9));
    EXPECT_EQ(ReadBytes(SaveSlotPath(1, L".dat")), one);
    EXPECT_EQ(ReadBytes(SaveSlotPath(9, L".dat")), nine);
    EXPECT_EQ(Entry(1).header.caption, "one");
    EXPECT_EQ(Entry(9).header.caption, "nine");
    EXPECT_FALSE(WorkFilesLeft(true));
}

TEST_F(SlotOperationsTest, DeleteMarksTheSlotEmptyEvenWhenItsFileIsGone) {
    MakeSlot(6, "six");
    RefreshSaveSlots(true);
    // The file goes while the table still lists the slot as used. A data file that is already
    // missing does not stop the delete, which still removes the thumbnail and clears the entry.
    win::DeleteFile(SaveSlotPath(6, L".dat"));
    EXPECT_TRUE(delete_save_slot(6));
    EXPECT_EQ(Entry(6).in_use, 0);
    EXPECT_FALSE(Exists(SaveSlotPath(6, L".bmp")));

    MakeSlot(7, "seven");
    RefreshSaveSlots(true);
    win::SetFileFaultForTesting(win::FileCall::kDelete, win::kErrorAccessDenied,
                                SaveSlotPath(7, L".dat"));
    // When the file cannot be deleted the entry stays in use, so the table goes on matching the
    // disk.
    EXPECT_FALSE(delete_save_slot(7));
    EXPECT_EQ(Entry(7).in_use, 1);
    // An empty path gives an error at once from both retry helpers.
    EXPECT_EQ(DeleteFileRetry(L""), win::kErrorPathNotFound);
    EXPECT_FALSE(CopyFileRetry(L"", SaveSlotPath(7, L".dat").c_str()));
}

}  // namespace
