// Wildcard matching and folder enumeration.
#include "platform/win/find.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "tests/support/temp_home.h"

namespace {

TEST(FindTest, MatchWildcardFollowsTheSystemRules) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    };
    // A name without a dot is tried with one added, so "xy" under "x?y" becomes "xy.": "?" takes
    // "y", and the last "y" then meets ".". "AxxBxxC.C" has a dot and stays as it is: the stars
    // take "xx" and "xxC.".
    const Case cases[] = {
        {L"*.pak", L"data.PAK", true},
        {L"*.pak", L"data.pak.bak", false},
        {L"*.*", L"README", true},  // a name without "." is tried as "README."
        {L"*", L"anything.x", true},
        {L"A?", L"AB", false},  // tried as "AB.", one character too many
        {L"A?.", L"ab", true},
        {L"A?C", L"ABC.", false},
        {L"x?y", L"xy", false},  // "?" never matches the end
        {L"a*b*c", L"AxxBxxC.C", true},
        {L"a*b*c", L"AxxBxxC", false},  // "AxxBxxC." ends in "."
        {L"**.dat", L"x.dat", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::MatchWildcard(c.pattern, c.name), c.matches) << c.pattern << L" " << c.name;
    }
}

TEST(FindTest, FindsNamesInAnyCaseInOrder) {
    const std::filesystem::path home = solvenk::testing::TempHome();
    // Each file holds its own name as text, so c.txt is five bytes long; the size check below
    // counts on that.
    for (const char* name : {"b.pak", "A.PAK", "c.txt"}) std::ofstream(home / name) << name;
    std::filesystem::create_directory(home / "Sub");
    const std::wstring folder = win::FromHostPath(home) + L"\\";

    win::FindData data;
    auto handle = win::FindFirstFile(folder + L"*.pak", &data);
    ASSERT_TRUE(handle);
    // The first search call already fills in a match, so the list starts with it before the loop
    // asks for more.
    std::vector<std::wstring> names{data.file_name};
    while (win::FindNextFile(*handle, &data)) names.push_back(data.file_name);
    EXPECT_EQ(win::GetLastError(), win::kErrorNoMoreFiles);
    // b.pak was created first, so this order is not the order of creation.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A.PAK", L"b.pak"}));

    handle = win::FindFirstFile(folder + L"C.TXT", &data);
    ASSERT_TRUE(handle);
    EXPECT_EQ(data.file_name, L"c.txt");
    EXPECT_EQ(data.size, 5u);
    // On disk a name without "." also matches as it is, as the system does.
    handle = win::FindFirstFile(folder + L"SU?", &data);
    ASSERT_TRUE(handle);
    EXPECT_EQ(data.file_name, L"Sub");
    handle = win::FindFirstFile(folder + L"sub", &data);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(data.attributes & win::kFileAttributeDirectory);

    // The folder exists but nothing in it fits, which is a different error from a folder that is
    // itself missing.
    EXPECT_FALSE(win::FindFirstFile(folder + L"*.none", &data));
    EXPECT_EQ(win::GetLastError(), win::kErrorFileNotFound);
    EXPECT_FALSE(win::FindFirstFile(folder + L"missing\\*.pak", &data));
    EXPECT_EQ(win::GetLastError(), win::kErrorPathNotFound);
}

}  // namespace
