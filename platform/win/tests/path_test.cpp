// Path helpers on backslash paths.
#include "platform/win/path.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The cases pin down where removal stops. "C:\a" keeps its backslash as "C:\" because that is the
// root, while "C:\a\b" loses the separator and gives "C:\a". A trailing backslash counts as the
// last separator, so "a\b\" only shrinks to "a\b".
TEST(PathTest, RemoveFileSpecKeepsTheRoot) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"\\a\\b.txt", L"\\a"}, {L"\\a", L"\\"},      {L"\\", L"\\"},          {L"a", L""},
        {L"C:\\a", L"C:\\"},     {L"a\\b\\", L"a\\b"}, {L"C:\\a\\b", L"C:\\a"},
    };
    for (const auto& [given, expected] : cases) {
        // The helper edits its argument in place, so each round works on a copy of the constant
        // case.
        std::wstring path = given;
        win::PathRemoveFileSpec(path);
        EXPECT_EQ(path, expected) << given;
    }
}

TEST(PathTest, BackslashesAddedAndRemoved) {
    std::wstring path = L"\\a";
    win::PathAddBackslash(path);
    EXPECT_EQ(path, L"\\a\\");
    // Adding is idempotent: a path that already ends in a backslash stays as it is.
    win::PathAddBackslash(path);
    EXPECT_EQ(path, L"\\a\\");
    win::PathRemoveBackslash(path);
    EXPECT_EQ(path, L"\\a");
    std::wstring root = L"\\";
    win::PathRemoveBackslash(root);
    EXPECT_EQ(root, L"\\");
    // An empty path must stay empty, since a lone backslash would turn it into the root.
    std::wstring empty;
    win::PathAddBackslash(empty);
    EXPECT_EQ(empty, L"");
}

TEST(PathTest, ExtensionOfTheLastComponentOnly) {
    // The only dot is in the folder name, so there is no extension and the result is the length,
    // 9.
    EXPECT_EQ(win::PathFindExtension(std::wstring_view(L"\\a.b\\file")), 9u);
    EXPECT_EQ(win::PathFindExtension(std::wstring_view(L"\\a\\map.bin")), 6u);
    EXPECT_EQ(win::PathFindExtension(std::wstring_view(L"name.")), 4u);
    // A space after the dot rules out an extension, so the result is again the length, 5.
    EXPECT_EQ(win::PathFindExtension(std::wstring_view(L"a.b c")), 5u);
    // Code page 932: 0x83 0x5C is one character whose second byte is not a
    // backslash, so "x.d" + that character stays one component.
    const std::string sjis = "dir.v\\x.d\x83\x5C";
    // Taking the final 0x5C for a separator would give the length, 11, instead of the dot at 7.
    EXPECT_EQ(win::PathFindExtension(std::string_view(sjis)), 7u);
    EXPECT_EQ(win::PathFindExtension(std::string_view("dir.v\\x")), 7u);
}

TEST(PathTest, NarrowFileNameAndBaseNameSplitOnlyAtRealSeparators) {
    struct Case {
        std::string_view path;
        // Byte offset where the last component starts; for "dir\" it equals the length, 4.
        std::size_t file_name;
        // The last component without its final extension only: "name.ext.spr" gives "name.ext".
        std::string_view base_name;
    };
    // "\x83\x5C" is one code page 932 character whose trail byte is 0x5C.
    const Case cases[] = {
        {"script\\a\x83\x5C.scb", 7, "a\x83\x5C"},
        {"\x83\x5C\\b.png", 3, "b"},
        {"chr/sub\\name.ext.spr", 8, "name.ext"},
        {"C:plain", 2, "plain"},
        {"plain", 0, "plain"},
        {"dir\\", 4, ""},
        {"ab\x83", 0, "ab\x83"},  // a lone lead byte at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win::PathFindFileName(c.path), c.file_name) << c.path;
        EXPECT_EQ(win::PathFindBaseName(c.path), c.base_name) << c.path;
    }
}

TEST(PathTest, CombineJoinsRelativeAndKeepsRooted) {
    EXPECT_EQ(win::PathCombine(L"\\prog\\", L"data\\a.dat"), L"\\prog\\data\\a.dat");
    // The joined path is normalised: ".." takes "data" away again.
    EXPECT_EQ(win::PathCombine(L"\\prog", L"data\\..\\b.dat"), L"\\prog\\b.dat");
    EXPECT_EQ(win::PathCombine(L"\\prog", L".\\c"), L"\\prog\\c");
    EXPECT_EQ(win::PathCombine(L"\\prog", L"\\abs\\d"), L"\\abs\\d");
    // Surplus ".." steps stop at the root instead of failing.
    EXPECT_EQ(win::PathCombine(L"\\prog", L"..\\..\\..\\e"), L"\\e");
    EXPECT_TRUE(win::PathIsRelative(L"data\\a"));
    EXPECT_FALSE(win::PathIsRelative(L"\\data"));
    EXPECT_FALSE(win::PathIsRelative(L"C:\\data"));
    EXPECT_TRUE(win::PathIsUNC(L"\\\\server\\share"));
    EXPECT_EQ(win::PathFindFileName(L"\\a\\b.c"), 3u);
}

}  // namespace
