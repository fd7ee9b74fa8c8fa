// Path tables: categories, base folders, fallbacks, the per-thread ring and
// bounded formatting.
#include "vlib/path_table.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "core/log.h"
#include "core/product.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

// Compares the paths built by CPathTable with ones composed by hand from the same base folders.
// Narrow results go through Wide, which converts from the ANSI code page so that both sides are
// wide strings. The table hands out pointers into buffers it uses again, so a result that must
// last is copied at once, by Wide or into a string.
std::wstring Wide(const char* narrow) {
    std::wstring wide(std::strlen(narrow) * 2 + 1, L'\0');
    const int size = win::MultiByteToWide(win::kCodePageAnsi, narrow, -1, wide.data(),
                                          static_cast<int>(wide.size()));
    // The length -1 makes the conversion count the terminating NUL, so it is taken off again; 0
    // means failure and gives an empty string.
    wide.resize(size > 0 ? static_cast<size_t>(size - 1) : 0);
    return wide;
}

class PathTableTest : public vlib_test::VlibTest {};

TEST_F(PathTableTest, CategoriesBuildTheirPaths) {
    const std::wstring program = ProgramFolder();
    const std::wstring documents = win::GetDocumentsFolder();
    const std::wstring user = documents + L"\\" + std::wstring(product::kKeyPathW) + L"\\";
    struct Case {
        const char* what;
        std::wstring path;
        std::wstring expected;
    };
    // No matching file exists here, so a missing extension comes from the category's last
    // fallback. A number is padded by the category's own pattern: 5 becomes bgm05a.wav for music
    // and save005.dat for a save. Unknown category numbers give the empty text.
    const Case cases[] = {
        {"picture without png or jpg", Wide(CPathTable::Get(path_category::kPicture, "title")),
         program + L"bmp\\title.jpg"},
        {"extension kept", Wide(CPathTable::Get(path_category::kData, "map.bin")),
         program + L"data\\map.bin"},
        {"default extension", Wide(CPathTable::Get(path_category::kData, "map")),
         program + L"data\\map.dat"},
        {"mount pattern", Wide(CPathTable::Get(path_category::kProgramFile, "*.pak")),
         program + L"*.pak"},
        {"number pattern", Wide(CPathTable::Get(path_category::kMusic, 5)),
         program + L"music\\bgm05a.wav"},
        {"sound falls back to wav", Wide(CPathTable::Get(path_category::kSound, "se")),
         program + L"sound\\se.wav"},
        {"unknown category", Wide(CPathTable::Get(static_cast<path_category>(28), "x")), L""},
        {"user save", CPathTable::GetW(user_path_category::kSave, 5), user + L"save\\save005.dat"},
        {"documents save", CPathTable::GetW(user_path_category::kDocumentsSave, 5),
         documents + L"\\save\\save005.dat"},
        {"user file", CPathTable::GetW(user_path_category::kUserFile, L"memo.txt"),
         user + L"memo.txt"},
        {"unknown user category", CPathTable::GetW(static_cast<user_path_category>(5), L"x"), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.path, c.expected) << c.what;
}

TEST_F(PathTableTest, FallbackFollowsWhatExistsLooseOrPacked) {
    WriteLoose("bmp/title.png", "png");
    // se.ogg exists only inside the archive, so getting ogg proves that the fallback asks the pack
    // index as well as the disk. Where nothing exists, as for "none", the last extension is
    // returned without a file behind it.
    WritePack("a.pak", {vlib_test::Dir("sound", {vlib_test::File("se.ogg", "ogg")})});
    ASSERT_TRUE(MountAll());
    EXPECT_EQ(Wide(CPathTable::Get(path_category::kPicture, "TITLE")),
              ProgramFolder() + L"bmp\\TITLE.png");
    EXPECT_EQ(Wide(CPathTable::Get(path_category::kSound, "se")),
              ProgramFolder() + L"sound\\se.ogg");
    EXPECT_EQ(Wide(CPathTable::Get(path_category::kVoice, "none")),
              ProgramFolder() + L"voice\\none.wav");
}

TEST_F(PathTableTest, NinthGetOverwritesTheFirst) {
    const char* first = CPathTable::Get(path_category::kDocument, "first");
    const std::string kept = first;
    const char* results[8];
    // The ring has eight slots. first took one and results[0] to results[6] the other seven, so
    // results[7] is the ninth call and lands on the first slot again, changing the text that first
    // points to.
    for (int i = 0; i < 8; ++i) results[i] = CPathTable::Get(path_category::kDocument, "later");
    EXPECT_EQ(results[7], first);
    EXPECT_NE(std::string(first), kept);
    for (int i = 0; i < 7; ++i) EXPECT_NE(results[i], first);
}

TEST_F(PathTableTest, OverlongPathsGiveTheEmptyTextAndLogOnce) {
    const std::string long_name(2000, 'x');
    EXPECT_STREQ(CPathTable::Get(path_category::kDocument, long_name.c_str()), "");
    EXPECT_STREQ(CPathTable::GetW(user_path_category::kUserFile, std::wstring(40000, L'y').c_str()),
                 L"");
    char small[16];
    EXPECT_STREQ(CPathTable::Format(small, sizeof small, CPathTable::resources(),
                                    static_cast<int>(path_category::kDocument), "readme.txt"),
                 "");
    // Three builds failed above, yet the whole log must hold one line, so a caller that keeps
    // asking for an overlong path cannot flood it.
    EXPECT_EQ(Log(), L"CPathTable::Build:wvsprintf: error. --\r\n");
    wchar_t fits[kPathBufferLength];
    EXPECT_EQ(std::wstring(CPathTable::FormatW(fits, kPathBufferLength, CPathTable::user(),
                                               static_cast<int>(user_path_category::kSave), 7)),
              GetBaseFolder(1) + L"save\\save007.dat");
}

TEST_F(PathTableTest, UserFolderIsTheLogsFolder) {
    reset_log_for_testing();
    EXPECT_EQ(GetBaseFolder(1) + L"solvenk_1.log", std::wstring(log_file_path()));
}

TEST_F(PathTableTest, FolderNamesAndBaseFolders) {
    EXPECT_EQ(GetBaseFolder(0), ProgramFolder());
    EXPECT_EQ(GetBaseFolder(2), win::GetTempFolder());
    EXPECT_EQ(GetBaseFolder(3), win::GetDocumentsFolder() + L"\\");
    EXPECT_EQ(GetBaseFolder(4), L"");
    // Name 1 belongs to base folder 3 and name 0 to base folder 1. A name brings its own leading
    // backslash and the trailing one is added, so an empty name leaves the documents folder
    // itself.
    CPathTable::SetFolderName(1, L"\\Other");
    EXPECT_EQ(GetBaseFolder(3), win::GetDocumentsFolder() + L"\\Other\\");
    CPathTable::SetFolderName(0, L"");
    EXPECT_EQ(GetBaseFolder(1), win::GetDocumentsFolder() + L"\\");
}

TEST_F(PathTableTest, TempFilePathsAndWideNames) {
    wchar_t path[kPathBufferLength];
    EXPECT_EQ(std::wstring(MakeTempFilePath(path, kPathBufferLength, "update")),
              win::GetTempFolder() + L"solvenk_1\\update.tmp");
    // A name that has an extension keeps it; only a bare one gets .tmp.
    EXPECT_EQ(std::wstring(MakeTempFilePath(path, kPathBufferLength, "list.txt")),
              win::GetTempFolder() + L"solvenk_1\\list.txt");
    EXPECT_EQ(Wide(GetPathFromWideName(path_category::kData, L"テーブル")),
              ProgramFolder() + L"data\\テーブル.dat");
}

}  // namespace
