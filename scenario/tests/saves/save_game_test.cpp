// Saving and loading game data: the automatic ring, the interrupt slot, the
// system memory file and the failures that must leave the slots intact.
#include "scenario/saves/save_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/process.h"
#include "core/version_info.h"
#include "data/save/data_store.h"
#include "platform/sysinfo/version_resource.h"
#include "platform/win/byte_order.h"
#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/scenario_services.h"
#include "scenario/player/system_flags.h"
#include "scenario/saves/save_slot_file.h"
#include "scenario/saves/save_snapshot.h"
#include "scenario/saves/slot_table.h"
#include "scenario/tests/log_capture.h"
#include "scenario/tests/save_game_fixture.h"
#include "script/prepare_script.h"
#include "script/script_variables.h"
#include "script/tests/script_fixture.h"

namespace {

// The clock hook takes a plain function pointer, so the time it reports has to live in a global.
// Tests move it forward by hand, and SetUp puts it back to 100.
double g_now = 0;
double FakeClock() {
    return g_now;
}

// A file that does not exist reads as an empty string, so two absent files compare equal. Tests
// that rely on equal bytes also check existence or a non-empty result.
std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(win::ToHostPath(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Exists(const std::wstring& path) {
    return win::GetFileAttributes(path) != win::kInvalidFileAttributes;
}

class SaveGameTest : public SaveGameFixture {
protected:
    void SetUp() override {
        SaveGameFixture::SetUp();
        set_save_clock_for_testing(&FakeClock);
        g_now = 100;
    }

    // Prepares the main object with the current variables and writes it into
    // `slot`.
    static std::int32_t SaveSlot(int slot, const char* caption = "cap") {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The
        // write's result goes back to the caller, who judges it.
        EXPECT_EQ(SaveGame(caption, "restart", false, true, false), 0);
        main_save_data().header.script = "trial";  // saved from no script here
        return SaveGameData(kSaveCommandBase + slot, true);
    }
    // Writes the interrupt slot as the battle's interrupt save does, saved
    // at the script "trial".
    static void SaveInterrupt() {
        // The last argument selects the interrupt save object, so the script name goes into
        // interrupt_save_data() and not into the main one.
        ASSERT_EQ(SaveGame("break", "restart", false, true, true), 0);
        interrupt_save_data().header.script = "trial";
        ASSERT_EQ(SaveGameData(kSaveCommandBase + kInterruptSlot, true), 0);
    }
    // Changes the time in the table and not that of the file, so it has to follow
    // RefreshSaveSlots.
    static void SetTime(int slot, std::uint64_t time) {
        slot_table()[static_cast<std::size_t>(slot)].file_time = time;
    }
};

TEST_F(SaveGameTest, TheAutomaticRingAdvancesFromTheNewestSlot) {
    // No automatic files: the search leaves 109 and the save goes to 100.
    EXPECT_EQ(SaveGame("auto", nullptr, true, false, false), 0);
    EXPECT_TRUE(Exists(SaveSlotPath(100, L".dat")));
    EXPECT_EQ(last_auto_slot(), 100);

    for (const int slot : {101, 102, 103}) ASSERT_EQ(SaveSlot(slot), 0);
    // Forgets that slot 100 was the last one used, so the next save must find the newest slot by
    // its time. The reset also covers the clock, which is installed again.
    reset_save_game_for_testing();
    set_save_clock_for_testing(&FakeClock);
    RefreshSaveSlots(true);
    for (const int slot : {100, 101, 103}) SetTime(slot, 1000 + slot);
    // Slot 102 is now the newest with 5000 against 1100, 1101 and 1103. The save goes to the slot
    // after it, 103, although that one is in use.
    SetTime(102, 5000);
    EXPECT_EQ(SaveGame("auto", nullptr, true, false, false), 0);
    EXPECT_EQ(last_auto_slot(), 103);
}

// The header carries the program's product version a.b.c as a << 24 |
// b << 16 | c, a and b cut to 8 bits; 0 without a version record.
// A new game's variable reset resets the game data, which asks the scripts
// for the storage size: the storage takes their base size.
TEST_F(SaveGameTest, ANewGameAsksTheScriptsForTheStorageSize) {
    // Replaces the fixture's "_global" and so has to come before PrepareScript. Of the three
    // returned numbers, the first, 100, becomes the storage limit checked below.
    AddFile("script\\_global.scb",
            "function initialized() end\n"
            "function DAT_GetStorageSettings() return 100, 300, 20 end\n");
    PrepareScript();
    InitVar(/*new_game=*/true, /*keep_game_data=*/false);
    EXPECT_EQ(vessik::data::sections().strage.get().limit, 100u);
}

TEST_F(SaveGameTest, HeadersCarryTheProgramVersion) {
    struct Case {
        std::uint32_t ms, ls, expected;
    };
    for (const Case c : {Case{2u << 16 | 3, 4u << 16 | 5, 0x02030004u},
                         Case{0x1FFu << 16 | 0x102, 0xFFFFu << 16, 0xFF02FFFFu}}) {
        win::VersionResource resource;
        resource.fixed = win::FixedFileInfo{};
        resource.fixed->product_version_ms = c.ms;
        resource.fixed->product_version_ls = c.ls;
        win::SetFileVersionResourceForTesting(win::GetModuleFileName(), resource);
        // Makes the next save read the resource just set instead of a version kept from the
        // previous row.
        reset_version_info_for_testing();
        ASSERT_EQ(SaveGame("cap", "restart", false, true, false), 0);
        EXPECT_EQ(main_save_data().header.program_version, c.expected);
    }
    // No version resource at all: the save must still succeed, with version 0 in its header.
    win::SetFileVersionResourceForTesting(win::GetModuleFileName(), std::nullopt);
    reset_version_info_for_testing();
    ASSERT_EQ(SaveGame("cap", "restart", false, true, false), 0);
    EXPECT_EQ(main_save_data().header.program_version, 0u);
    win::ResetVersionResourcesForTesting();
    reset_version_info_for_testing();
}

TEST_F(SaveGameTest, AnAutomaticSaveRightAfterLoadingItsSlotOverwritesIt) {
    ASSERT_EQ(SaveSlot(105), 0);
    RefreshSaveSlots(true);
    ASSERT_EQ(LoadGameData(kLoadCommandBase + 105), 0);

    // Half a second after the load still counts as right after it, so slot 105 is reused. One full
    // second, tried below, no longer does, and the ring moves on to 106.
    g_now += 0.5;
    EXPECT_EQ(SaveGame("auto", nullptr, true, false, false), 0);
    EXPECT_EQ(last_auto_slot(), 105);
    EXPECT_FALSE(Exists(SaveSlotPath(106, L".dat")));

    // Loads again so that the second wait is measured from a fresh load of the same slot.
    ASSERT_EQ(LoadGameData(kLoadCommandBase + 105), 0);
    g_now += 1.0;
    EXPECT_EQ(SaveGame("auto", nullptr, true, false, false), 0);
    EXPECT_EQ(last_auto_slot(), 106);
}

TEST_F(SaveGameTest, EqualTimesPickTheEndOfTheRunFromSlot100) {
    for (const int slot : {100, 101, 105, 109}) ASSERT_EQ(SaveSlot(slot), 0);
    RefreshSaveSlots(true);
    struct Case {
        const char* what;
        std::uint64_t times[4];  // of 100, 101, 105, 109
        int latest;
    };
    // When slot 100 does not share the newest time, the highest slot that has it wins: {10, 20,
    // 40, 40} gives 109. When slot 100 does share it, the ring has wrapped, and the run of equal
    // times is followed up from 100. {40, 20, 30, 40} ends at once at 100, and {40, 40, 30, 40}
    // goes on to 101.
    const Case cases[] = {
        {"newest of distinct times", {10, 20, 40, 30}, 105},
        {"equal times: the highest", {10, 20, 40, 40}, 109},
        {"a wrap from 109 to 100 within one second", {40, 20, 30, 40}, 100},
        {"a wrap run from 100", {40, 40, 30, 40}, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int slots[] = {100, 101, 105, 109};
        // `slots` and `times` run in parallel; the slots in between were never saved.
        for (int i = 0; i < 4; ++i) SetTime(slots[i], c.times[i]);
        FindLatestAutoSlot();
        EXPECT_EQ(last_auto_slot(), c.latest);
    }
}

TEST_F(SaveGameTest, SaveResultsOfSlotsAndCommands) {
    ASSERT_EQ(SaveSlot(7), 0);
    const std::string before = ReadBytes(SaveSlotPath(7, L".dat"));
    // Gives the prepared save a different content, so that a write slipping through the refusal
    // would show in the bytes of slot 7.
    script_variables()["changed"] = {1, 0};
    EXPECT_EQ(SaveGame("again", nullptr, false, true, false), 0);
    EXPECT_EQ(SaveGameData(kSaveCommandBase + 7, false), kSaveSlotInUse);
    EXPECT_EQ(ReadBytes(SaveSlotPath(7, L".dat")), before);
    // An automatic slot in use is overwritten.
    ASSERT_EQ(SaveSlot(101), 0);
    EXPECT_EQ(SaveGameData(kSaveCommandBase + 101, false), 0);
    // Ids outside the tables name no slot.
    EXPECT_EQ(SaveGameData(kSaveCommandBase + 111, true), kSaveLoadNoSlot);
    EXPECT_EQ(SaveGameData(kLoadCommandBase, true), kSaveLoadNoSlot);
    EXPECT_EQ(LoadGameData(kSaveCommandBase), kSaveLoadNoSlot);
    // A valid slot without a file is a read failure, distinct from an id that names no slot.
    EXPECT_EQ(LoadGameData(kLoadCommandBase + 9), kLoadReadFailed);
    // Without the game data's writer the save is refused before writing.
    set_data_save_writer(nullptr);
    EXPECT_EQ(SaveGame("x", nullptr, true, true, false), kSaveLoadDataFailed);
}

TEST_F(SaveGameTest, ACaptionWithAStarKeepsTheObjectsCaption) {
    ASSERT_EQ(SaveGame("first", nullptr, false, true, false), 0);
    // The leading star makes the save keep the caption already in the object, so "first" survives
    // and nothing of the new text is stored.
    ASSERT_EQ(SaveGame("*second", nullptr, false, true, false), 0);
    EXPECT_EQ(main_save_data().header.caption, "first");
    EXPECT_EQ(main_save_data().header.product_code, "solvenk_1");
    EXPECT_EQ(main_save_data().header.marker, -1);
}

TEST_F(SaveGameTest, FailedWritesKeepTheTableAsOnDisk) {
    LogCapture log;
    struct Case {
        int slot;
        std::int32_t result;
        const char* line;
    };
    // The log numbers slots from one, so slot 3 appears as 4. A failed normal save is reported to
    // the caller, while failed automatic and interrupt saves return kSaveLoadDone and leave just
    // the log line.
    const Case cases[] = {
        {3, kSaveWriteFailed, "saveload:SaveGameData: error. Normal game data(4) save error."},
        {104, kSaveLoadDone, "saveload:SaveGameData: error. Auto game data(105) save error."},
        {110, kSaveLoadDone, "saveload:SaveGameData: error. Interrupt game data(111) save error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_EQ(SaveGame("cap", nullptr, false, true, c.slot == kInterruptSlot), 0);
        // The fault hits the move that puts the finished file into its slot, for this path alone.
        // Afterwards neither the table nor the disk may show the slot as used.
        win::SetFileFaultForTesting(win::FileCall::kMove, win::kErrorDiskFull,
                                    SaveSlotPath(c.slot, L".dat"));
        EXPECT_EQ(SaveGameData(kSaveCommandBase + c.slot, true), c.result);
        EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
        EXPECT_EQ(slot_table()[static_cast<std::size_t>(c.slot)].in_use, 0);
        EXPECT_FALSE(Exists(SaveSlotPath(c.slot, L".dat")));
    }
    // A successful automatic save also writes the memory file; the failed one to slot 104 must not
    // have done so.
    EXPECT_FALSE(Exists(SaveFilePath(kMemoryFile)));
}

TEST_F(SaveGameTest, AnAutomaticSaveKeepsTheMemoryFileAndQueuesItsThumbnail) {
    ASSERT_EQ(SaveSlot(2), 0);
    // A normal save queues no thumbnail, so the entry found later comes from the automatic save.
    EXPECT_TRUE(save_snapshot().queue.empty());
    ASSERT_EQ(SaveSlot(100), 0);
    // The memory file is a byte-for-byte copy of the automatic slot. The picture is merely queued
    // at this point, so no .bmp exists yet.
    EXPECT_EQ(ReadBytes(SaveFilePath(kMemoryFile)), ReadBytes(SaveSlotPath(100, L".dat")));
    EXPECT_FALSE(Exists(SaveSlotPath(100, L".bmp")));
    EXPECT_EQ(save_snapshot().queue, std::vector<std::int32_t>{100});
    const slot_entry_t& entry = slot_table()[100];
    EXPECT_EQ(entry.in_use, 1);
    EXPECT_EQ(entry.header.caption, "cap");
    EXPECT_EQ(entry.header.label, "restart");
}

TEST_F(SaveGameTest, ALoadRestoresVariablesAndEntersTheSavedLabel) {
    _AddMemoryVerName("Memory");
    script_variables()["Plain"] = {42, 0};
    script_variables()["Memory"] = {5, 0};
    ASSERT_EQ(SaveGame("cap", "restart", false, true, false), 0);
    main_save_data().header.script = "trial";  // saved from no script here
    ASSERT_EQ(SaveGameData(kSaveCommandBase + 4, true), 0);
    // The memory file has no "Memory": it reads 0 whatever the slot holds.
    script_variables().clear();
    script_variables()["Other"] = {1, 0};
    ASSERT_EQ(SaveSlot(100), 0);

    // Empties the running variables, so that "Plain" can only get its 42 from the slot.
    script_variables().clear();
    ASSERT_EQ(LoadGameData(kLoadCommandBase + 4), 0);
    EXPECT_EQ(GetScriptVar("Plain"), 42);
    EXPECT_EQ(GetScriptVar("Memory"), 0);
    EXPECT_TRUE(_GetSystemFlag(1));
    CLuaScript* host = GetScriptHost();
    ASSERT_NE(host, nullptr);
    lua_getglobal(host->state(), "entered");
    lua_getglobal(host->state(), "loaded");
    // `entered` was pushed first and lies at -2, `loaded` at -1. `loaded` counts the runs of
    // load_init, so 1 means it ran exactly once.
    EXPECT_STREQ(lua_tostring(host->state(), -2), "restart");
    EXPECT_EQ(lua_tonumber(host->state(), -1), 1);
    lua_pop(host->state(), 2);
}

TEST_F(SaveGameTest, ABlockLargerThanItsDataAreaIsAFailedLoad) {
    save_data_t save;
    save.header.marker = -1;
    save.header.script = "trial";
    // Bytes 8 to 11 hold the block's size, little-endian: FF FF 00 00 is 65535, while the whole
    // data area has 14 bytes. The file itself can be read, so the result is a data failure and not
    // a read failure.
    save.data = {'S', 'C', 'R', ' ', 1, 0, 0, 0, 0xFF, 0xFF, 0, 0, 'a', 0};
    ASSERT_TRUE(WriteSaveFile(SaveSlotPath(8, L".dat").c_str(), save, true));
    LogCapture log;
    EXPECT_EQ(LoadGameData(kLoadCommandBase + 8), kSaveLoadDataFailed);
    EXPECT_NE(log.text().find("saveload:LoadGameData: error. LoadScriptData"), std::string::npos);
}

// A slot saved where no save point named a script has nowhere to resume: it
// is refused as unreadable with its number in the log, and the running
// game's variables and slot objects stay as they were.
TEST_F(SaveGameTest, ASlotThatNamesNoScriptIsRefusedBeforeTheGameIsTouched) {
    script_variables()["Plain"] = {42, 0};
    ASSERT_EQ(SaveGame("cap", "camp", false, true, false), 0);
    main_save_data().header.script.clear();
    // Writing a save without a script name succeeds; it is the load that refuses it.
    ASSERT_EQ(SaveGameData(kSaveCommandBase + 6, true), 0);
    // The caption and "Plain" are changed after the write, so a load that touched them would show
    // up as "cap" or 42.
    main_save_data().header.caption = "running";
    script_variables()["Plain"] = {7, 0};

    LogCapture log;
    EXPECT_EQ(LoadGameData(kLoadCommandBase + 6), kLoadReadFailed);
    EXPECT_NE(log.text().find("saveload:LoadGameData: error. Game data(7) names no script"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(GetScriptVar("Plain"), 7);
    EXPECT_EQ(main_save_data().header.caption, "running");
    EXPECT_TRUE(ProcessList().empty()) << "no script was entered";
}

// The memory file's block with one entry per name, then a tail that stands
// for the game data.
save_data_t MemoryFile(const script_var_map_t& cells) {
    save_data_t save;
    save.header.marker = -1;
    save.data = WriteScriptVariables(cells);
    save.data.insert(save.data.end(), {0xAA, 0xBB});
    return save;
}

// Covers three kinds of entry: "Kept" is in the file and gets its current value, "New" is added,
// and "Zed", which was not registered as a memory variable, keeps what the file says.
TEST_F(SaveGameTest, RedefiningMemoryVariablesRewritesTheMemoryFile) {
    _AddMemoryVerName("Kept");
    _AddMemoryVerName("New");
    const std::wstring path = SaveFilePath(kMemoryFile);
    ASSERT_TRUE(WriteSaveFile(path.c_str(), MemoryFile({{"Kept", {1, 0}}, {"Zed", {3, 0}}}), true));
    script_variables()["Kept"] = {7, 8};
    script_variables()["New"] = {9, 0};

    ASSERT_TRUE(_RedefinitionMemoryVar(nullptr));
    save_data_t read;
    ASSERT_TRUE(ReadSaveFile(path.c_str(), read));
    // A 12-byte head, then per entry the name with its zero byte and 8 bytes of values: 12 + 5 + 8
    // + 4 + 8 = 37. "New" adds 3 + 9 = 12, so the stored size becomes 49 and the tail starts at
    // index 49.
    const std::size_t old_size = 12 + 5 + 8 + 4 + 8;
    EXPECT_EQ(win::ReadLe32(read.data.data() + 8), old_size + 3 + 9);
    script_var_map_t cells;
    ASSERT_TRUE(LoadScriptVariables(cells, read.data));
    EXPECT_EQ(cells, (script_var_map_t{{"Kept", {7, 8}}, {"New", {9, 0}}, {"Zed", {3, 0}}}));
    EXPECT_EQ(read.data[old_size + 12], 0xAA) << "the game data moves behind the block";
    EXPECT_EQ(read.data.back(), 0xBB);

    // One name, and the refusals that leave the file byte for byte.
    script_variables()["Zed"] = {4, 0};
    // Given a name, the call accepts "Zed" although it was not registered as a memory variable.
    ASSERT_TRUE(_RedefinitionMemoryVar("Zed"));
    const std::string written = ReadBytes(path);
    EXPECT_FALSE(_RedefinitionMemoryVar(""));
    EXPECT_EQ(ReadBytes(path), written);
    save_data_t magicless = MemoryFile({{"Kept", {1, 0}}});
    // Spoils the first letter of the block's tag, so the data no longer counts as a variable
    // block.
    magicless.data[0] = 'X';
    ASSERT_TRUE(WriteSaveFile(path.c_str(), magicless, true));
    const std::string bad = ReadBytes(path);
    EXPECT_FALSE(_RedefinitionMemoryVar(nullptr));
    EXPECT_EQ(ReadBytes(path), bad);
    save_data_t oversized = MemoryFile({{"Kept", {1, 0}}});
    // Claims 5000 bytes for a data area of 27: 12 for the head, 13 for "Kept" and 2 for the tail.
    win::WriteLe32(oversized.data.data() + 8, 5000);
    ASSERT_TRUE(WriteSaveFile(path.c_str(), oversized, true));
    const std::string overlong = ReadBytes(path);
    EXPECT_FALSE(_RedefinitionMemoryVar(nullptr));
    EXPECT_EQ(ReadBytes(path), overlong);
    win::DeleteFile(path);
    // Without a memory file the call fails, and it must not create one.
    EXPECT_FALSE(_RedefinitionMemoryVar(nullptr));
    EXPECT_FALSE(Exists(path));
}

TEST_F(SaveGameTest, TheInterruptSaveIsConsumedByItsLoadAndComesBackAtTheNextStart) {
    SaveInterrupt();
    const std::wstring slot = SaveSlotPath(kInterruptSlot, L".dat");
    const std::wstring backup = SaveFilePath(kInterruptBackupFile);
    const std::string bytes = ReadBytes(slot);
    // Guards the comparisons below, since an absent file would also read as an empty string.
    ASSERT_FALSE(bytes.empty());
    // Stands in for the slot's picture, which must be gone once the backup has been restored.
    std::ofstream(win::ToHostPath(SaveSlotPath(kInterruptSlot, L".bmp")), std::ios::binary)
        << "picture";

    ASSERT_EQ(LoadGameData(kLoadCommandBase + kInterruptSlot), 0);
    // The load takes the save out of its slot, but its bytes live on in the backup until
    // RestoreInterruptBackup puts them back and removes the backup.
    EXPECT_FALSE(Exists(slot));
    EXPECT_EQ(ReadBytes(backup), bytes);
    EXPECT_EQ(slot_table()[kInterruptSlot].in_use, 0);

    EXPECT_TRUE(RestoreInterruptBackup());
    EXPECT_EQ(ReadBytes(slot), bytes);
    EXPECT_FALSE(Exists(backup));
    EXPECT_FALSE(Exists(SaveSlotPath(kInterruptSlot, L".bmp")));
    EXPECT_EQ(slot_table()[kInterruptSlot].in_use, 1);
}

TEST_F(SaveGameTest, AFailedInterruptCopyKeepsTheSave) {
    SaveInterrupt();
    const std::wstring slot = SaveSlotPath(kInterruptSlot, L".dat");
    const std::wstring backup = SaveFilePath(kInterruptBackupFile);
    const std::string bytes = ReadBytes(slot);

    // The fault applies to one copy onto the backup path. The second load below succeeds in making
    // the backup without the fault being cleared.
    win::SetFileFaultForTesting(win::FileCall::kCopy, win::kErrorDiskFull, backup);
    ASSERT_EQ(LoadGameData(kLoadCommandBase + kInterruptSlot), 0);
    EXPECT_EQ(ReadBytes(slot), bytes) << "the load keeps the slot when the backup failed";
    EXPECT_FALSE(Exists(backup));

    ASSERT_EQ(LoadGameData(kLoadCommandBase + kInterruptSlot), 0);
    ASSERT_TRUE(Exists(backup));
    win::SetFileFaultForTesting(win::FileCall::kCopy, win::kErrorDiskFull, slot);
    // Returns true even though the copy back failed, so the result does not prove that the slot
    // was restored. What matters is that the backup survives for the next attempt, which succeeds.
    EXPECT_TRUE(RestoreInterruptBackup());
    EXPECT_EQ(ReadBytes(backup), bytes) << "the start-up keeps the backup when the copy failed";
    EXPECT_FALSE(Exists(slot));
    EXPECT_TRUE(RestoreInterruptBackup());
    EXPECT_EQ(ReadBytes(slot), bytes);
}

}  // namespace
