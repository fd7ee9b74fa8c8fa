// _CFile: the folder-creating open, reopening and seeking.
#include "vlib/file_handle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "tests/support/temp_home.h"

namespace {

std::wstring SystemPath(const std::filesystem::path& host) {
    return win::FromHostPath(host);
}

// Neither folder exists before the open. The error must end at 0 even though folders had to be
// made on the way.
TEST(FileHandleTest, WritingTwoLevelsDownCreatesBothFolders) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    _CFile file;
    ASSERT_TRUE(file.open(SystemPath(home / "one" / "two" / "f.dat"), win::kGenericWrite, 0,
                          win::kCreateAlways, win::kFileAttributeNormal));
    EXPECT_EQ(file.last_error, 0u);
    win::Dword written = 0;
    EXPECT_TRUE(file.handle.Write("abc", 3, &written));
    file.close();
    EXPECT_FALSE(file.is_open());
    // The size is read after the close, once the handle has let go of the file.
    EXPECT_EQ(std::filesystem::file_size(home / "one" / "two" / "f.dat"), 3u);
}

// The two errors tell a missing file from a missing folder. Opening only an existing file must not
// create folders, unlike the writing open above, so "no" must still be absent at the end.
TEST(FileHandleTest, ReadingAMissingFileCreatesNothing) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    _CFile file;
    EXPECT_FALSE(file.open(SystemPath(home / "none.dat"), win::kGenericRead, win::kFileShareRead,
                           win::kOpenExisting, 0));
    EXPECT_EQ(file.last_error, win::kErrorFileNotFound);
    EXPECT_FALSE(file.open(SystemPath(home / "no" / "none.dat"), win::kGenericRead,
                           win::kFileShareRead, win::kOpenExisting, 0));
    EXPECT_EQ(file.last_error, win::kErrorPathNotFound);
    EXPECT_FALSE(std::filesystem::exists(home / "no"));
}

// Both opens pass 0 for sharing, which asks for sole use. The reader could not open the first file
// if the reopened object still held it.
TEST(FileHandleTest, OpeningAgainClosesTheFirstFile) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    const std::wstring first = SystemPath(home / "first.dat");
    _CFile file;
    ASSERT_TRUE(file.open(first, win::kGenericWrite, 0, win::kCreateAlways, 0));
    win::Dword written = 0;
    ASSERT_TRUE(file.handle.Write("12345", 5, &written));
    ASSERT_TRUE(
        file.open(SystemPath(home / "second.dat"), win::kGenericWrite, 0, win::kCreateAlways, 0));
    // The first file was released (no sharing refused) with its data.
    _CFile reader;
    ASSERT_TRUE(reader.open(first, win::kGenericRead, 0, win::kOpenExisting, 0));
    char data[8] = {};
    win::Dword read = 0;
    // Skips "12", so a read of up to 8 bytes returns the remaining three.
    EXPECT_TRUE(reader.seek(2));
    EXPECT_TRUE(reader.handle.Read(data, sizeof data, &read));
    EXPECT_EQ(std::string(data, read), "345");
    // Seeking without an open file reports failure.
    EXPECT_FALSE(_CFile().seek(0));
}

}  // namespace
