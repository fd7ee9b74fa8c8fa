// File handles with share modes, file times, folders, temporary names, moves
// and deletion.
#include "platform/win/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "tests/support/temp_home.h"

namespace {

// Drives the Windows-style file calls on real files in a temporary home folder and checks the
// outcome from the host side. Paths are built as host paths and converted here for the calls under
// test, while the helpers that write and read contents use plain host streams. Failures are
// checked through the last error, read directly after the call, and injected faults stand for
// errors that are hard to cause for real.
std::wstring SystemPath(const std::filesystem::path& host) {
    return win::FromHostPath(host);
}

// Reads with a host stream, so looking at the contents opens no win::File handle with a share mode
// of its own. A missing file gives an empty string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is written out before the next line runs.
void WriteAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Opens the same file twice per case and expects the second open to succeed only if each handle's
// share mode allows the other's access.
TEST(FileTest, ShareModesRefuseConflictingOpens) {
    const std::wstring path = SystemPath(solvenk::testing::TempHome() / "shared.bin");
    WriteAll(win::ToHostPath(path), "abc");
    struct Case {
        win::Dword first_access, first_share, second_access, second_share;
        bool second_opens;
    };
    const Case cases[] = {
        {win::kGenericRead, win::kFileShareRead, win::kGenericRead, win::kFileShareRead, true},
        {win::kGenericRead, win::kFileShareRead, win::kGenericWrite, win::kFileShareRead, false},
        {win::kGenericWrite, 0, win::kGenericRead, win::kFileShareRead | win::kFileShareWrite,
         false},
        // The second handle's share mode must allow the first one's access.
        {win::kGenericWrite, win::kFileShareRead | win::kFileShareWrite, win::kGenericRead,
         win::kFileShareRead, false},
        {win::kGenericWrite, win::kFileShareRead | win::kFileShareWrite, win::kGenericRead,
         win::kFileShareRead | win::kFileShareWrite, true},
    };
    for (const Case& c : cases) {
        // Both handles live in the loop body and close at its end, so one case cannot block the
        // next.
        win::File first =
            win::File::Open(path, c.first_access, c.first_share, win::kOpenExisting, 0);
        ASSERT_TRUE(first.is_open());
        win::File second =
            win::File::Open(path, c.second_access, c.second_share, win::kOpenExisting, 0);
        EXPECT_EQ(second.is_open(), c.second_opens);
        if (!c.second_opens) {
            EXPECT_EQ(win::GetLastError(), win::kErrorSharingViolation);
        }
    }
    // A refused CREATE_ALWAYS does not truncate the file another handle holds.
    win::File reader =
        win::File::Open(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
    win::File writer = win::File::Open(path, win::kGenericWrite, 0, win::kCreateAlways, 0);
    EXPECT_FALSE(writer.is_open());
    EXPECT_EQ(ReadAll(win::ToHostPath(path)), "abc");
    EXPECT_FALSE(reader.Flush());  // nothing to flush without write access
    EXPECT_EQ(win::GetLastError(), win::kErrorAccessDenied);
    reader.Close();
    // The same open that was refused now succeeds, which shows that the reader's handle was the
    // obstacle.
    writer = win::File::Open(path, win::kGenericWrite, 0, win::kCreateAlways, 0);
    EXPECT_TRUE(writer.is_open());
}

// A missing file in an existing folder and a missing folder give different errors, so callers can
// tell the two apart.
TEST(FileTest, OpenReportsMissingFileOrFolder) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    EXPECT_FALSE(win::File::Open(SystemPath(home / "missing.txt"), win::kGenericRead, 0,
                                 win::kOpenExisting, 0)
                     .is_open());
    EXPECT_EQ(win::GetLastError(), win::kErrorFileNotFound);
    EXPECT_FALSE(win::File::Open(SystemPath(home / "no" / "x.txt"), win::kGenericWrite, 0,
                                 win::kCreateAlways, 0)
                     .is_open());
    EXPECT_EQ(win::GetLastError(), win::kErrorPathNotFound);
    // Even with CREATE_ALWAYS, the open must not make the parent folder.
    EXPECT_FALSE(std::filesystem::exists(home / "no"));
}

TEST(FileTest, FileTimesCountFrom1601) {
    // 1970-01-01 is 11644473600 seconds after 1601-01-01.
    EXPECT_EQ(win::FileTimeFromUnix(0, 0).Ticks(), 116444736000000000ull);
    // A tick is 100 nanoseconds: one second adds 10000000 and 250 nanoseconds add 2, with the
    // remainder dropped.
    EXPECT_EQ(win::FileTimeFromUnix(1, 250).Ticks(), 116444736000000000ull + 10000000 + 2);
    // Back to whole seconds; times before 1970 give 0.
    EXPECT_EQ(win::UnixSecondsOf(win::FileTimeFromUnix(1700000000, 999999999)), 1700000000);
    EXPECT_EQ(win::UnixSecondsOf(win::FileTime::FromTicks(5)), 0);
    // 2^32 has a low half of 0, which is less than 5, so the expected -1 comes out only if the
    // high half is compared first.
    EXPECT_EQ(
        win::CompareFileTime(win::FileTime::FromTicks(5), win::FileTime::FromTicks(1ull << 32)),
        -1);
    EXPECT_EQ(win::CompareFileTime(win::FileTime::FromTicks(7), win::FileTime::FromTicks(7)), 0);

    const std::filesystem::path file = solvenk::testing::TempHome() / "timed.txt";
    WriteAll(file, "12345");
    // The first entry is the access time and the second the modification time, which is the one
    // read back as the last write time.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    win::FileAttributeData data;
    ASSERT_TRUE(win::GetFileAttributesEx(SystemPath(file), &data));
    EXPECT_EQ(data.size, 5u);
    EXPECT_EQ(data.last_write_time.Ticks(), 116444736000000000ull + 1000000000ull * 10000000);
    // Masked because a folder may carry other attribute bits as well.
    EXPECT_EQ(win::GetFileAttributes(SystemPath(solvenk::testing::TempHome())) &
                  win::kFileAttributeDirectory,
              win::kFileAttributeDirectory);
    EXPECT_EQ(win::GetFileAttributes(SystemPath(file.parent_path() / "none")),
              win::kInvalidFileAttributes);
}

TEST(FileTest, CreateDirectoryTreeMakesParents) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    EXPECT_EQ(win::CreateDirectoryTree(SystemPath(home / "a" / "b" / "c")), win::kErrorSuccess);
    EXPECT_TRUE(std::filesystem::is_directory(home / "a" / "b" / "c"));
    // The path names the existing a and b in other case, so it counts as already there and no
    // second tree is made.
    EXPECT_EQ(win::CreateDirectoryTree(SystemPath(home / "A" / "B")), win::kErrorAlreadyExists);
    WriteAll(home / "file", "x");
    // A plain file in the folder's place gives its own error, distinct from that for an existing
    // folder.
    EXPECT_EQ(win::CreateDirectoryTree(SystemPath(home / "file")), win::kErrorFileExists);
}

// Asks twice in one folder with prefixes that come to the same three letters, so just the number
// part can keep the names apart.
TEST(FileTest, TempFileNamesAreUniqueNewFiles) {
    const std::wstring folder = SystemPath(solvenk::testing::TempHome());
    std::wstring first;
    std::wstring second;
    // The prefix is cut to its first three characters, so the X must not show up in the name.
    ASSERT_NE(win::GetTempFileName(folder, L"QORX", &first), 0u);
    ASSERT_NE(win::GetTempFileName(folder, L"QOR", &second), 0u);
    EXPECT_NE(first, second);
    const std::wstring name = first.substr(first.find_last_of(L'\\') + 1);
    EXPECT_EQ(name.size(), 11u);  // QOR + 4 hex digits + .tmp
    EXPECT_EQ(name.substr(0, 3), L"QOR");
    EXPECT_EQ(name.substr(7), L".tmp");
    // The call creates the file as well as naming it, which reserves the name.
    EXPECT_TRUE(std::filesystem::exists(win::ToHostPath(first)));
    std::wstring none;
    EXPECT_EQ(win::GetTempFileName(folder + L"\\missing", L"QOR", &none), 0u);
}

// Every failing copy must leave the old target whole, whether the cause is a real missing path or
// an injected fault.
TEST(FileTest, CopyReplacesWholeOrReportsWhyNot) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    WriteAll(home / "from.txt", "from");
    WriteAll(home / "to.txt", "to");
    const std::wstring from = SystemPath(home / "from.txt");
    const std::wstring to = SystemPath(home / "to.txt");
    EXPECT_FALSE(win::CopyFile(from, to, /*fail_if_exists=*/true));
    EXPECT_EQ(win::GetLastError(), win::kErrorFileExists);
    // The target is found despite its case, so to.txt itself is replaced.
    EXPECT_TRUE(win::CopyFile(from, SystemPath(home / "TO.TXT"), false));
    EXPECT_EQ(ReadAll(home / "to.txt"), "from");

    struct Case {
        const char* what;
        std::wstring from, to;
        win::Dword fault, error;
    };
    const Case cases[] = {
        {"missing source", SystemPath(home / "none.txt"), to, 0, win::kErrorFileNotFound},
        {"missing folder", from, SystemPath(home / "no" / "to.txt"), 0, win::kErrorPathNotFound},
        {"locked target", from, to, win::kErrorSharingViolation, win::kErrorSharingViolation},
        {"lock violation", from, to, win::kErrorLockViolation, win::kErrorLockViolation},
        {"mapped target", from, to, win::kErrorUserMappedFile, win::kErrorUserMappedFile},
    };
    // The copy above changed the target, so it gets its old text back for the check after each
    // failure.
    WriteAll(home / "to.txt", "to");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fault of 0 marks the cases that fail by themselves; the others arm the error for this
        // very target.
        if (c.fault != 0) win::SetFileFaultForTesting(win::FileCall::kCopy, c.fault, c.to);
        EXPECT_FALSE(win::CopyFile(c.from, c.to, false));
        EXPECT_EQ(win::GetLastError(), c.error);
        EXPECT_EQ(ReadAll(home / "to.txt"), "to");
    }
    // A fault for another target, or one used up, leaves the copy alone.
    win::SetFileFaultForTesting(win::FileCall::kCopy, win::kErrorSharingViolation,
                                SystemPath(home / "other.txt"), 2);
    EXPECT_TRUE(win::CopyFile(from, to, false));
    // Error 0 withdraws the fault still waiting for other.txt, so the next copy to that name goes
    // through.
    win::SetFileFaultForTesting(win::FileCall::kCopy, 0);
    EXPECT_TRUE(win::CopyFile(from, SystemPath(home / "other.txt"), false));
    // The folder holds from.txt, to.txt and other.txt; a leftover temporary file or a separate
    // TO.TXT would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home), {}), 3);
}

// Sets and clears the attribute and reads it back each time, since a successful return alone would
// not show a change.
TEST(FileTest, ReadOnlyAttributeComesAndGoes) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    WriteAll(home / "file.txt", "x");
    const std::wstring path = SystemPath(home / "file.txt");
    ASSERT_TRUE(win::SetFileAttributes(path, win::kFileAttributeReadonly));
    EXPECT_NE(win::GetFileAttributes(path) & win::kFileAttributeReadonly, 0u);
    // The normal attribute stands for no special ones, so setting it takes read-only away.
    ASSERT_TRUE(win::SetFileAttributes(path, win::kFileAttributeNormal));
    EXPECT_EQ(win::GetFileAttributes(path) & win::kFileAttributeReadonly, 0u);
    EXPECT_FALSE(win::SetFileAttributes(SystemPath(home / "none.txt"), win::kFileAttributeNormal));
    EXPECT_EQ(win::GetLastError(), win::kErrorFileNotFound);
}

// Moves onto an existing file without and with the replace flag, then with a full disk, and
// deletes at the end.
TEST(FileTest, MoveReplacesAndDeleteRemoves) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    WriteAll(home / "new.txt", "new");
    WriteAll(home / "old.txt", "old");
    // Without the replace flag an existing target is refused, and new.txt stays in place for the
    // next call.
    EXPECT_FALSE(win::MoveFileEx(SystemPath(home / "new.txt"), SystemPath(home / "old.txt"), 0));
    EXPECT_EQ(win::GetLastError(), win::kErrorAlreadyExists);
    EXPECT_TRUE(win::MoveFileEx(SystemPath(home / "new.txt"), SystemPath(home / "OLD.TXT"),
                                win::kMoveFileReplaceExisting | win::kMoveFileWriteThrough));
    EXPECT_EQ(ReadAll(home / "old.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(home / "new.txt"));

    // Armed without a path, so the fault applies to the next move without naming its target.
    win::SetFileFaultForTesting(win::FileCall::kMove, win::kErrorDiskFull);
    WriteAll(home / "next.txt", "next");
    EXPECT_FALSE(win::MoveFileEx(SystemPath(home / "next.txt"), SystemPath(home / "old.txt"),
                                 win::kMoveFileReplaceExisting));
    EXPECT_EQ(win::GetLastError(), win::kErrorDiskFull);
    EXPECT_EQ(ReadAll(home / "old.txt"), "new");

    // This deletion succeeds only if the failed move left its source in place; the second one then
    // finds nothing.
    EXPECT_TRUE(win::DeleteFile(SystemPath(home / "next.txt")));
    EXPECT_FALSE(win::DeleteFile(SystemPath(home / "next.txt")));
    EXPECT_EQ(win::GetLastError(), win::kErrorFileNotFound);
}

TEST(FileTest, MoveAcrossDevicesCopies) {
    // /dev/shm is a separate file system on Linux; skip where it is not.
    const std::filesystem::path other = "/dev/shm";
    // The error-code form returns false for a path it cannot query instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(other, error)) GTEST_SKIP() << "no /dev/shm";
    // The folder is shared by the whole machine, so the process id keeps test runs at the same
    // time from using one file.
    const std::filesystem::path source = other / ("solvenk-move-" + std::to_string(::getpid()));
    WriteAll(source, "across");
    const std::filesystem::path target = solvenk::testing::TempHome() / "moved.txt";
    // With a target already there, both moves below need the replace flag.
    WriteAll(target, "before");
    // The move may succeed or be refused, depending on the devices; what must not happen is
    // success with the source still there.
    EXPECT_FALSE(
        win::MoveFileEx(SystemPath(source), SystemPath(target), win::kMoveFileReplaceExisting) &&
        std::filesystem::exists(source));
    if (std::filesystem::exists(source)) {
        // Same device here after all, or refused without the copy flag.
        EXPECT_TRUE(win::MoveFileEx(SystemPath(source), SystemPath(target),
                                    win::kMoveFileReplaceExisting | win::kMoveFileCopyAllowed));
    }
    // On either path the result is the same: the target has the new text and the source is gone.
    EXPECT_EQ(ReadAll(target), "across");
    EXPECT_FALSE(std::filesystem::exists(source));
}

}  // namespace
