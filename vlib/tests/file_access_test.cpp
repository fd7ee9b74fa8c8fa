// Whole-file loading, crash-safe saving and save-image sections.
#include "vlib/file_access.h"

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "platform/win/file.h"
#include "platform/win/local_alloc.h"
#include "vlib/tests/vlib_test_support.h"
#include "vlib/zip.h"

namespace {

// Saves go to a folder under the temporary home, while loads use loose files and packs in the
// program folder. Each save test looks at the target on disk, at whatever else is left in its
// folder, and at the log.
class FileAccessTest : public vlib_test::VlibTest {
protected:
    // The registered writer is a local object of the test that set it, so the program-wide pointer
    // must be cleared before the next test.
    void TearDown() override {
        set_data_save_writer(nullptr);
        VlibTest::TearDown();
    }

    // Only names the folder. WriteOldTarget creates it; tests that skip that call rely on the save
    // to do so.
    std::filesystem::path Folder() const { return solvenk::testing::TempHome() / "saves"; }
    std::wstring Target() const { return win::FromHostPath(Folder() / "slot.dat"); }

    void WriteOldTarget() {
        std::filesystem::create_directories(Folder());
        // The temporary stream closes at the end of this statement, so the old contents are on
        // disk before the test goes on.
        std::ofstream(Folder() / "slot.dat", std::ios::binary) << "old contents";
    }

    // Whether any file other than the target is left in the folder.
    bool StrayFiles() const {
        // The iterator throws if the folder does not exist, so call this only after something has
        // been saved there.
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            if (entry.path().filename() != "slot.dat") return true;
        }
        return false;
    }

    // Returns the loaded bytes, or "<null>" when LoadFile gave no block. A max of 0 means no
    // limit. The block is owned here and freed on return, and the four zero bytes after the data
    // are checked on each successful load.
    std::string Load(const std::wstring& path, win::Dword max = 0, win::Dword* count = nullptr) {
        win::Dword size = 0xDEAD;
        win::LocalPtr<char> block(static_cast<char*>(LoadFile(path.c_str(), &size, max)));
        if (count) *count = size;
        if (!block) return "<null>";
        EXPECT_EQ(std::memcmp(block.get() + size, "\0\0\0\0", 4), 0);
        return std::string(block.get(), size);
    }
};

TEST_F(FileAccessTest, LoadFileAddsFourZeroBytesAndHonoursTheMaximum) {
    WriteLoose("doc/ten.txt", "0123456789");
    WriteLoose("doc/hundred.txt", std::string(100, 'h'));
    win::Dword count = 0;
    EXPECT_EQ(Load(L"doc\\ten.txt", 0, &count), "0123456789");
    EXPECT_EQ(count, 10u);
    // An absolute path in the wrong case still finds the file. The count is the number of bytes
    // returned, 4, and not the file's size of 100.
    EXPECT_EQ(Load(ProgramFolder() + L"DOC\\HUNDRED.TXT", 4, &count), "hhhh");
    EXPECT_EQ(count, 4u);

    WritePack("a.pak", {vlib_test::Dir("data", {vlib_test::File("packed.bin", "from the pack")})});
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(Load(L"data\\packed.bin"), "from the pack");
    // The maximum holds for packed entries as it does for loose files.
    EXPECT_EQ(Load(L"data\\packed.bin", 4), "from");
}

// A failed load leaves the caller's count alone, hence the 77. A null path is logged as (NULL),
// and the count pointer may be null too.
TEST_F(FileAccessTest, LoadFileOfAMissingFileLogsItsPath) {
    win::Dword count = 77;
    EXPECT_EQ(LoadFile(L"data\\none.dat", &count, 0), nullptr);
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(LoadFile(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Log(), L"File not found. \"data\\none.dat\"\r\nFile not found. \"(NULL)\"\r\n");
}

TEST_F(FileAccessTest, TextFilesAreDecodedByTheirMarkAndAMissingOneIsLogged) {
    // FE FF marks big-endian text, then 00 61 is "a" and 30 42 is U+3042. The literal is split
    // because "a" would otherwise be read as a further hex digit of \x00, and the length is given
    // because the zero byte would end the string early.
    WriteLoose("doc/be.txt", std::string("\xFE\xFF\x00"
                                         "a\x30\x42",
                                         6));
    WriteLoose("doc/empty.txt", "");
    EXPECT_EQ(ReadTextFileWide(L"doc\\be.txt"), std::wstring(L"a\x3042"));
    EXPECT_EQ(ReadTextFileWide(L"doc\\empty.txt"), std::wstring());
    // A missing file gives no value, while the empty file above gives an empty string, so callers
    // can tell them apart.
    EXPECT_FALSE(ReadTextFileWide(L"doc\\memo.txt"));
    EXPECT_EQ(Log(), L"File not found. \"doc\\memo.txt\"\r\n");
}

// Both names are found, so neither is logged as missing. The pack still mounts with its last 4
// bytes gone and fails only when the entry is read; a folder fails at the open.
TEST_F(FileAccessTest, LoadFileOfAFoundButUnreadableFileLogsTheFailedStep) {
    // The pack's data area is cut inside the entry's stream.
    WritePack("a.pak", {vlib_test::File("cut.bin", std::string(4000, 'c'))});
    std::filesystem::resize_file(program_ / "a.pak",
                                 std::filesystem::file_size(program_ / "a.pak") - 4);
    ASSERT_TRUE(MountAll());
    WriteLoose("folder/inside.txt", "x");
    win::Dword count = 0;
    EXPECT_EQ(LoadFile(L"cut.bin", &count, 0), nullptr);
    EXPECT_EQ(LoadFile(L"folder", &count, 0), nullptr);
    EXPECT_EQ(Log(),
              L"LoadFile:ReadPackEntry: error. \"cut.bin\"\r\n"
              L"LoadFile:_CFile::open: error. \"folder\"\r\n");
}

TEST_F(FileAccessTest, LoadWholeFileGivesTheBytesWithoutTheZerosOrNothing) {
    WritePack("a.pak", {vlib_test::Dir("data", {vlib_test::File("packed.bin", "packed")})});
    ASSERT_TRUE(MountAll());
    using bytes_t = std::vector<std::uint8_t>;
    EXPECT_EQ(LoadWholeFile("data\\packed.bin"), bytes_t({'p', 'a', 'c', 'k', 'e', 'd'}));
    EXPECT_EQ(LoadWholeFile(L"data\\packed.bin", 2), bytes_t({'p', 'a'}));
    EXPECT_EQ(LoadWholeFile("data\\none.bin"), std::nullopt);
    // The cast selects the overload for narrow paths.
    EXPECT_EQ(LoadWholeFile(static_cast<const char*>(nullptr)), std::nullopt);
    EXPECT_EQ(Log(), L"File not found. \"data\\none.bin\"\r\nFile not found. \"(NULL)\"\r\n");
}

TEST_F(FileAccessTest, LoadFileRefusesFilesOf4GiBAndMore) {
    // A sparse file: its size does not fit a 32-bit count with the four
    // terminating bytes.
    WriteLoose("data/huge.bin", "");
    // This is one byte short of 4 GiB. With the four zero bytes the block would need 0x100000003
    // bytes, which wraps to 3 in a 32-bit count.
    std::filesystem::resize_file(program_ / "data" / "huge.bin", 0xFFFFFFFFull);
    EXPECT_EQ(Load(L"data\\huge.bin"), "<null>");
    EXPECT_EQ(Log(), L"LoadFile:LocalAlloc: error. 8\r\n");
    // The limit applies before the block is sized, so only 3 bytes are needed; the hole in a
    // sparse file reads as zeros.
    EXPECT_EQ(Load(L"data\\huge.bin", 3), std::string(3, '\0'));  // a smaller maximum still reads
}

TEST_F(FileAccessTest, SaveFileReplacesTheTargetThroughATemporaryFile) {
    WriteOldTarget();
    // The second pass replaces the file saved by the first, so both flush settings overwrite an
    // existing target.
    for (const bool flush : {false, true}) {
        const std::string data = flush ? "flushed" : "plain";
        EXPECT_TRUE(SaveFileBuffer(Target().c_str(), data.data(),
                                   static_cast<win::Dword>(data.size()), flush));
        EXPECT_EQ(vlib_test::ReadHost(Folder() / "slot.dat"), data);
        EXPECT_FALSE(StrayFiles());
    }
    // Null data counts as no data whatever the length says: the save succeeds and leaves an empty
    // file.
    EXPECT_TRUE(SaveFileBuffer(Target().c_str(), nullptr, 5, false));
    EXPECT_EQ(vlib_test::ReadHost(Folder() / "slot.dat"), "");
    EXPECT_EQ(Log(), L"");
}

// Each row breaks a different step of the save. The first writer stores its 7 bytes before
// returning false, so a partly filled temporary file has to be removed. The expected logs stop
// where a temporary file's path begins, as that name is not fixed. A move_fault of 0 means that
// the move is not disturbed.
TEST_F(FileAccessTest, FailedSavesKeepTheOldTargetAndLeaveNoTemporaryFile) {
    struct Case {
        const char* what;
        SaveWriter writer;
        win::Dword move_fault;
        const char* log_start;
    };
    const Case cases[] = {
        {"writer returns false",
         [](_CFile& file) { return StandardWriter("partial", 7)(file) && false; }, 0,
         "SaveFile:writer: error. --\r\n + \""},
        {"writer throws", [](_CFile&) -> bool { throw std::runtime_error("x"); }, 0,
         "SaveFile:writer: error. --\r\n + \""},
        {"move fails after the write", StandardWriter("new", 3), win::kErrorDiskFull,
         "SaveFile:MoveFileEx: error. 112\r\n + \""},
        {"empty writer", SaveWriter(), 0, "SaveFile:writer: error. --\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteOldTarget();
        reset_log_for_testing();
        const size_t before = Log().size();
        win::SetFileFaultForTesting(win::FileCall::kMove, c.move_fault);
        EXPECT_FALSE(SaveFile(Target().c_str(), c.writer, true));
        // The fault is program-wide and would hit later saves if it stayed set.
        win::SetFileFaultForTesting(win::FileCall::kMove, 0);
        EXPECT_EQ(vlib_test::ReadHost(Folder() / "slot.dat"), "old contents");
        EXPECT_FALSE(StrayFiles());
        const std::wstring log = Log().substr(before);
        // Widens the text one character at a time, which is enough for plain ASCII.
        const std::wstring start(c.log_start, c.log_start + std::strlen(c.log_start));
        EXPECT_EQ(log.substr(0, start.size()), start);
        // The temporary file's name is expected only when there was a writer to run; the log for
        // an empty one shows no path.
        if (c.writer) {
            EXPECT_NE(log.find(L"\\QOR"), std::wstring::npos);
        }
    }
    // This variant writes in place, so an empty writer has to be turned down before the target is
    // opened and emptied.
    EXPECT_FALSE(SaveFileNoTmp(Target().c_str(), SaveWriter(), false));
    EXPECT_EQ(vlib_test::ReadHost(Folder() / "slot.dat"), "old contents");
}

TEST_F(FileAccessTest, ShortWriteFailsAndKeepsTheTarget) {
    WriteOldTarget();
    // A file-size limit makes the write stop part way, as a full disk does.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit {};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit limit = old_limit;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 5000 bytes of data
    // cannot fit in 1000.
    limit.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string data(5000, 'd');
    const bool saved =
        SaveFileBuffer(Target().c_str(), data.data(), static_cast<win::Dword>(data.size()), false);
    // The limit covers the whole process, so it is put back before the checks and before any other
    // file is written.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(vlib_test::ReadHost(Folder() / "slot.dat"), "old contents");
    EXPECT_FALSE(StrayFiles());
    // Searching backwards from position 0 is a test for how the log starts. The writer logs its
    // own failure first, then SaveFile logs that the writer failed.
    EXPECT_EQ(Log().rfind(
                  L"StandardWriter:_CFile::write: error. 112\r\nSaveFile:writer: error. --\r\n", 0),
              0u);
}

TEST_F(FileAccessTest, MissingFoldersAreCreatedAndStillWrittenThroughATemporaryFile) {
    const std::filesystem::path target = Folder() / "new" / "deeper" / "slot.dat";
    // Starts as true so that the check below also fails if the writer is never called.
    bool target_seen_by_writer = true;
    const SaveWriter writer = [&](_CFile& file) {
        // While the writer runs, the target must not exist yet: the data goes to another file,
        // which is moved into place afterwards.
        target_seen_by_writer = std::filesystem::exists(target);
        return StandardWriter("fresh", 5)(file);
    };
    EXPECT_TRUE(SaveFile(win::FromHostPath(target).c_str(), writer, true));
    EXPECT_FALSE(target_seen_by_writer);
    EXPECT_EQ(vlib_test::ReadHost(target), "fresh");

    // A file standing where the folder should be: nothing can be written.
    std::ofstream(Folder() / "blocker") << "x";
    const std::wstring blocked = win::FromHostPath(Folder() / "blocker" / "slot.dat");
    EXPECT_FALSE(SaveFileBuffer(blocked.c_str(), "x", 1, false));
    // The log names SaveFileNoTmp, which shows that a save with no usable folder ends in the
    // in-place path and fails at its open.
    EXPECT_NE(Log().find(L"SaveFileNoTmp:_CFile::open: error."), std::wstring::npos);
}

// The missing folder is created here too. A writer that returns false makes the call fail and is
// logged, though no temporary file is involved.
TEST_F(FileAccessTest, SaveFileNoTmpWritesInPlace) {
    const std::filesystem::path target = Folder() / "direct" / "memo.txt";
    EXPECT_TRUE(SaveFileNoTmp(win::FromHostPath(target).c_str(), StandardWriter("memo", 4), true));
    EXPECT_EQ(vlib_test::ReadHost(target), "memo");
    EXPECT_FALSE(SaveFileNoTmp(
        win::FromHostPath(target).c_str(), [](_CFile&) { return false; }, false));
    EXPECT_EQ(Log(), L"SaveFileNoTmp:writer: error. --\r\n");
}

// Unpacks the saved file with ZipToByte and compares the result with the input, so the stored
// bytes themselves are not pinned.
TEST_F(FileAccessTest, SaveZippedFileRoundTrips) {
    const std::string data(3000, 'z');
    const std::wstring target = win::FromHostPath(Folder() / "zipped.bin");
    ASSERT_TRUE(
        SaveZippedFile(target.c_str(), data.data(), static_cast<win::Dword>(data.size()), true));
    const std::string zip = vlib_test::ReadHost(Folder() / "zipped.bin");
    win::Dword size = 0;
    win::LocalPtr<char> restored(
        static_cast<char*>(ZipToByte(zip.data(), static_cast<win::Dword>(zip.size()), &size)));
    ASSERT_TRUE(restored);
    EXPECT_EQ(std::string(restored.get(), size), data);
}

TEST_F(FileAccessTest, AppendSaveSectionRecordsTheGrowth) {
    std::vector<std::uint8_t> buffer(300, 1);
    std::vector<save_section_t> sections;
    // Even a failed append records a section, with length 0, so each call adds exactly one entry
    // to the list.
    EXPECT_FALSE(AppendSaveSection(buffer, sections));  // no writer registered
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].length, 0u);

    // The game data's writers: one that appends 1000 bytes, one that runs
    // out of memory.
    struct appending_writer_t final : data_save_writer_i {
        bool write_save_record(std::vector<std::uint8_t>& out) override {
            out.insert(out.end(), 1000, 2);
            return true;
        }
    } appending;
    struct failing_writer_t final : data_save_writer_i {
        bool write_save_record(std::vector<std::uint8_t>&) override { throw std::bad_alloc(); }
    } failing;
    set_data_save_writer(&appending);
    // Only the list is cleared. The buffer still holds its 300 bytes, since the failed call added
    // none, and the next section must start at offset 300.
    sections.clear();
    EXPECT_TRUE(AppendSaveSection(buffer, sections));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].offset, 300u);
    EXPECT_EQ(sections[0].length, 1000u);
    // The last of the old bytes is unchanged after the buffer has grown.
    EXPECT_EQ(buffer[299], 1);

    set_data_save_writer(&failing);
    // The writer's bad_alloc must not escape: the call returns false. The buffer then held 300 +
    // 1000 bytes, hence the offset 1300 with length 0.
    EXPECT_FALSE(AppendSaveSection(buffer, sections));
    EXPECT_EQ(sections.back().offset, 1300u);
    EXPECT_EQ(sections.back().length, 0u);
}

}  // namespace
