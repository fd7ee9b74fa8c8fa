// Read-text flags and choice history: marking pages, recording choices, the
// two files and their damaged forms.
#include "scenario/player/read_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/settings_values.h"
#include "platform/win/folders.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/system_flags.h"
#include "scenario/tests/log_capture.h"
#include "tests/support/temp_home.h"
#include "vlib/path_table.h"

namespace {

namespace fs = std::filesystem;

// Checks the two records kept per script: one bit for each page read, and the values chosen at
// each choice point. A script is found by its bare name, without folder, extension or case. The
// first use after a reset loads the file, so a reset stands for a new run of the program. Page
// marks stay in memory until SaveNewReadFlags writes them, while AddChoiceToHistory saves by
// itself. The parsers are also run directly on cut and damaged bytes.
constexpr int kDisableCtrlSkipFlag = 24;

class ReadFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CPathTable::Init(L"");
        reset_read_flags_for_testing();
    }
    void TearDown() override {
        reset_read_flags_for_testing();
        reset_settings_values_for_testing();
        // Marking a new page can end skip mode and set flag 24, so the frame state and the flag
        // are both put back for the next test.
        scenario_frame_state() = {};
        _SetSystemFlag(kDisableCtrlSkipFlag, false);
    }

    static fs::path HostPath(const std::wstring& path) { return win::ToHostPath(path); }
    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<std::uint8_t> FileBytes(const std::wstring& path) {
        std::ifstream in(HostPath(path), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
        // The save folder may not exist yet when a test writes a file before the first save.
        fs::create_directories(HostPath(path).parent_path());
        std::ofstream(HostPath(path), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static const read_flags_record_t& OnlyRecord() {
        // ASSERT needs a function that returns void, so a wrong count is only reported and the
        // call goes on. front() needs a record, so call this only after a page was marked.
        EXPECT_EQ(read_flags_records().size(), 1u);
        return read_flags_records().front();
    }
};

TEST_F(ReadFlagsTest, PagesSetTheirBitsAndGrowTheRecord) {
    EXPECT_TRUE(MarkPageRead("script\\trial.scb", 0));
    EXPECT_EQ(OnlyRecord().name, "trial");
    EXPECT_EQ(OnlyRecord().bits, (std::vector<std::uint8_t>{0x01}));
    EXPECT_TRUE(read_flags_state().last_page_new);
    EXPECT_TRUE(read_flags_state().dirty);

    EXPECT_TRUE(MarkPageRead("trial", 17));
    // Page p is bit p % 8 of byte p / 8: page 17 is bit 1 of byte 2, hence 0x02. Byte 1 is filled
    // with zero on the way.
    EXPECT_EQ(OnlyRecord().bits, (std::vector<std::uint8_t>{0x01, 0x00, 0x02}));
    EXPECT_EQ(read_flags_state().last_page, 17);

    // Another folder, another case and another extension: the same script.
    EXPECT_FALSE(MarkPageRead("other/dir/TRIAL.lua", 17));
    EXPECT_FALSE(read_flags_state().last_page_new);
    EXPECT_TRUE(CurrentPageRead());
    EXPECT_EQ(read_flags_records().size(), 1u);

    // A negative page or a null name is refused with false, the same answer as for a page read
    // before.
    EXPECT_FALSE(MarkPageRead("trial", -1));
    EXPECT_FALSE(MarkPageRead(nullptr, 3));
    {
        LogCapture log;
        EXPECT_FALSE(MarkPageRead("trial", 0x7FFFFFFF)) << "a huge page would take 256 MB";
        EXPECT_NE(log.text().find("MarkPageRead: error. page(2147483647)"), std::string::npos);
        AddChoiceToHistory("trial", 0x7FFFFFFF, 1);
        EXPECT_NE(log.text().find("AddChoiceToHistory: error. choice(2147483647)"),
                  std::string::npos);
        // The refused choice leaves no empty record behind either.
        EXPECT_TRUE(choice_history_records().empty());
    }
    // Neither the repeated page nor the refused ones changed the size of the record.
    EXPECT_EQ(OnlyRecord().bits.size(), 3u);
    EXPECT_TRUE(MarkPageRead("second", 9));
    ASSERT_EQ(read_flags_records().size(), 2u);
    // Page 9 is bit 1 of byte 1; the new script starts its own bytes and takes nothing over from
    // "trial".
    EXPECT_EQ(read_flags_records()[1].bits, (std::vector<std::uint8_t>{0x00, 0x02}));
}

// Skipping stops at a page that was not read, unless unread text may be
// skipped; a held Ctrl counts again only once released.
TEST_F(ReadFlagsTest, ANewPageEndsSkippingUnlessUnreadTextMaySkip) {
    struct Case {
        bool skip_unseen;
        bool page_read_before;
        bool skip_after;
    };
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        reset_read_flags_for_testing();
        if (c.page_read_before) MarkPageRead("trial", 4);
        // Cleared after the preparing mark, so that only the second mark can have set it when it
        // is checked.
        _SetSystemFlag(kDisableCtrlSkipFlag, false);
        settings_values().MsgSkipUnseen = c.skip_unseen ? 1 : 0;
        scenario_frame_state().skip_mode = true;
        MarkPageRead("trial", 4);
        EXPECT_EQ(scenario_frame_state().skip_mode, c.skip_after) << &c - cases;
        // The flag that disables the Ctrl skip is set just when skipping was ended, so a key still
        // held down cannot start it again at once.
        EXPECT_EQ(_GetSystemFlag(kDisableCtrlSkipFlag), !c.skip_after) << &c - cases;
    }
}

TEST_F(ReadFlagsTest, TheFlagsSurviveARunThroughTheirFile) {
    MarkPageRead("trial", 2);
    MarkPageRead("title", 9);
    const std::wstring path = ReadFlagsPath();
    EXPECT_NE(path.find(L"save900.dat"), std::wstring::npos);
    SaveNewReadFlags();
    EXPECT_FALSE(read_flags_state().dirty);
    // The file holds the record count in four bytes, lowest first, then for each record the name
    // with its zero, a four-byte length and the bits. Page 2 of "trial" is 0x04; page 9 of "title"
    // needs two bytes, 0 and 0x02.
    EXPECT_EQ(FileBytes(path), (std::vector<std::uint8_t>{2, 0, 0, 0, 't',  'r', 'i', 'a', 'l', 0,
                                                          1, 0, 0, 0, 0x04, 't', 'i', 't', 'l', 'e',
                                                          0, 2, 0, 0, 0,    0,   0x02}));
    // The write went through a temporary file that is gone again.
    for (const auto& entry : fs::directory_iterator(HostPath(path).parent_path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // A new run loads the file on its first page.
    reset_read_flags_for_testing();
    // The reset emptied the memory but not the file, so a false here shows that the flags were
    // loaded, and that a loaded name is matched without case.
    EXPECT_FALSE(MarkPageRead("Trial", 2));
    // Page 8 shares byte 1 with page 9, which was read; the answer goes by the single bit.
    EXPECT_TRUE(MarkPageRead("title", 8));
    EXPECT_EQ(read_flags_records().size(), 2u);

    // A saved page that was read before writes nothing.
    fs::remove(HostPath(path));
    MarkPageRead("trial", 2);
    // The save looks at the page marked last, and page 2 was read in the earlier run.
    SaveNewReadFlags();
    EXPECT_FALSE(fs::exists(HostPath(path)));
}

TEST_F(ReadFlagsTest, ASaveThatFailsKeepsTheFlagsDirtyForTheNextPage) {
    // A folder where the file should be: no write can replace it.
    fs::create_directories(HostPath(ReadFlagsPath()));
    MarkPageRead("trial", 0);
    SaveNewReadFlags();
    EXPECT_TRUE(read_flags_state().dirty);
    // The folder is empty, so remove can take it away and clear the place for the file.
    fs::remove(HostPath(ReadFlagsPath()));
    // A page that is new again, as a save after a page already read writes nothing.
    MarkPageRead("trial", 1);
    SaveNewReadFlags();
    EXPECT_FALSE(read_flags_state().dirty);
    // 0x03 is the bits of pages 0 and 1, so the page whose save failed is written along with the
    // next one.
    EXPECT_EQ(FileBytes(ReadFlagsPath()).back(), 0x03);
}

// A script name is code page 932 text: a double-byte character whose trail
// byte is 0x5C ("ソ" is 0x83 0x5C, "表" 0x95 0x5C) does not split it, and
// two names that end alike after such a byte keep two records in both files.
TEST_F(ReadFlagsTest, NamesWithA5CTrailByteKeepTheirOwnRecords) {
    // If 0x5C were taken as a backslash, both names would shrink to the same four bytes 83 74 83
    // 67 and share one record.
    const std::string soft = "\x83\x5C\x83\x74\x83\x67";  // ソフト
    const std::string loft = "\x95\x5C\x83\x74\x83\x67";  // 表フト
    MarkPageRead(("script\\" + soft + ".scb").c_str(), 0);
    MarkPageRead(("script\\" + loft + ".scb").c_str(), 1);
    ASSERT_EQ(read_flags_records().size(), 2u);
    EXPECT_EQ(read_flags_records()[0].name, soft);
    EXPECT_EQ(read_flags_records()[1].name, loft);
    // The choice history goes through the same name rule, here with a forward slash and another
    // extension.
    AddChoiceToHistory(("a/" + soft + ".lua").c_str(), 0, 1);
    AddChoiceToHistory(("a/" + loft + ".lua").c_str(), 0, 2);
    ASSERT_EQ(choice_history_records().size(), 2u);
    EXPECT_EQ(choice_history_records()[0].name, soft);
    EXPECT_EQ(choice_history_records()[1].name, loft);
}

// Damaged files keep the whole records before the damage and nothing of
// the rest; counts never reach past the bytes there are.
TEST_F(ReadFlagsTest, DamagedReadFlagFilesKeepTheWholeRecordsBeforeTheDamage) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<read_flags_record_t> records;
    };
    // Counts are only an upper limit, and reading ends where the bytes do. In "huge byte count"
    // record "b" claims 0xFFFFFFFF bytes with one left, so it is dropped whole and "a" stays. In
    // the last case "a" has no flag bytes at all but is still a whole record.
    const Case cases[] = {
        {"empty", {}, {}},
        {"short count", {1, 0}, {}},
        {"huge record count", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 1, 0, 0, 0, 5}, {{"a", {5}}}},
        {"huge byte count",
         {2, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 5, 'b', 0, 0xFF, 0xFF, 0xFF, 0xFF, 7},
         {{"a", {5}}}},
        {"cut in the byte count", {2, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 1, 'b', 0, 1}, {{"a", {1}}}},
        {"unterminated name", {2, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 't', 'r'}, {{"a", {}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseReadFlags(c.bytes), c.records) << c.what;

    // A file cut at any offset keeps the records that end at or before it.
    const std::vector<read_flags_record_t> whole{{"trial", {1, 2}}, {"ab", {}}, {"c", {3}}};
    const std::vector<std::uint8_t> image = ReadFlagsImage(whole);
    // Offsets just past each record: 4 for the count, then name with zero, length and bits.
    // "trial" ends at 4 + 6 + 4 + 2 = 16, "ab" at 16 + 3 + 4 = 23, and "c" at the end of the
    // image.
    const std::size_t ends[] = {4 + 6 + 4 + 2, 4 + 6 + 4 + 2 + 3 + 4, image.size()};
    for (std::size_t cut = 0; cut <= image.size(); ++cut) {
        // Counts the records that fit: a cut at 22 keeps one, a cut at 23 keeps two. Cuts below 4
        // fall inside the record count and keep none.
        const std::size_t kept = static_cast<std::size_t>(std::count_if(
            std::begin(ends), std::end(ends), [&](std::size_t end) { return end <= cut; }));
        EXPECT_EQ(ParseReadFlags(std::span(image).first(cut)),
                  std::vector<read_flags_record_t>(whole.begin(), whole.begin() + kept))
            << "cut at " << cut;
    }

    // Loaded from the file, the marking goes on and the next save mends it.
    WriteBytes(ReadFlagsPath(), {3, 0, 0, 0, 'a', 0, 1, 0, 0, 0, 1, 'b', 0, 9, 9});
    EXPECT_FALSE(MarkPageRead("a", 0));
    EXPECT_TRUE(MarkPageRead("b", 0));
    SaveNewReadFlags();
    // The new file is built from the records in memory: the count is 2, and nothing of the damaged
    // tail is left.
    EXPECT_EQ(FileBytes(ReadFlagsPath()), (std::vector<std::uint8_t>{2, 0, 0, 0, 'a', 0, 1, 0, 0, 0,
                                                                     1, 'b', 0, 1, 0, 0, 0, 1}));
}

TEST_F(ReadFlagsTest, ChoicesAreStoredOncePerValueAndSavedAtOnce) {
    AddChoiceToHistory("script\\trial.scb", 2, 20);
    const std::wstring path = ChoiceHistoryPath();
    EXPECT_NE(path.find(L"save901.dat"), std::wstring::npos);
    const std::vector<std::uint8_t> once = FileBytes(path);
    // After the count and the name come the number of points, 3, and for each point a value count
    // and its values in four bytes each. Choice 2 is the third point, so the empty points 0 and 1
    // are written before it.
    EXPECT_EQ(once,
              (std::vector<std::uint8_t>{1, 0, 0, 0, 't', 'r', 'i', 'a', 'l', 0, 3, 0,  0, 0, 0,
                                         0, 0, 0, 0, 0,   0,   0,   1,   0,   0, 0, 20, 0, 0, 0}));
    // Removing the file makes any further save visible.
    fs::remove(HostPath(path));
    AddChoiceToHistory("TRIAL", 2, 20);
    EXPECT_FALSE(fs::exists(HostPath(path))) << "a value taken before is not saved again";
    // -1 is an ordinary value to record; as the number of the choice, two calls below, it is
    // ignored.
    AddChoiceToHistory("trial.lua", 2, -1);
    AddChoiceToHistory("trial", 4, 10);
    AddChoiceToHistory("trial", -1, 10);
    ASSERT_EQ(choice_history_records().size(), 1u);
    const auto& points = choice_history_records()[0].points;
    // Choice 4 grows the list to five points, with point 3 left empty between.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[2], (std::vector<std::int32_t>{20, -1}));
    EXPECT_EQ(points[4], (std::vector<std::int32_t>{10}));

    // A new run reads the history back before recording.
    reset_read_flags_for_testing();
    // Recording adds to the loaded history: without the load, the save made by this call would
    // replace the file and lose the values of choice 2.
    AddChoiceToHistory("trial", 0, 1);
    ASSERT_EQ(choice_history_records().size(), 1u);
    EXPECT_EQ(choice_history_records()[0].points[2], (std::vector<std::int32_t>{20, -1}));
    EXPECT_EQ(choice_history_records()[0].points[0], (std::vector<std::int32_t>{1}));
}

TEST_F(ReadFlagsTest, DamagedChoiceFilesKeepTheWholeRecordsBeforeTheDamage) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<choice_history_record_t> records;
    };
    // Record "a" with one point {7}, then the damaged record.
    const std::vector<std::uint8_t> a{'a', 0, 1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
    // The count is fixed at 2, so the bytes handed in are always read as the second record, behind
    // a whole first one.
    const auto with_a = [&](std::vector<std::uint8_t> rest) {
        std::vector<std::uint8_t> bytes{2, 0, 0, 0};
        bytes.insert(bytes.end(), a.begin(), a.end());
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    const choice_history_record_t kept{"a", {{7}}};
    // The value count 0x7FFFFFFF stands before only five bytes, so "b" is dropped, including the
    // one value that could still be read. In the last case even "a" breaks off inside its point
    // count, and no record is kept.
    const Case cases[] = {
        {"huge record count",
         {0xFF, 0xFF, 0xFF, 0xFE, 'a', 0, 1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0},
         {kept}},
        {"huge point count",
         with_a({'b', 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 7, 0, 0, 0}),
         {kept}},
        {"huge value count",
         with_a({'b', 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 7, 0, 0, 0, 8}),
         {kept}},
        {"unterminated name", with_a({'t', 'r'}), {kept}},
        {"cut before the points", {9, 0, 0, 0, 'a', 0, 1}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseChoiceHistory(c.bytes), c.records) << c.what;

    const std::vector<choice_history_record_t> whole{{"x", {{}, {1, 2}}}, {"y", {}}};
    const std::vector<std::uint8_t> image = ChoiceHistoryImage(whole);
    // Count 4, "x" with its zero 2, point count 4, the empty point's value count 4, the second
    // point's 4 and its two values 8: record "x" ends at 26.
    const std::size_t first_end = 4 + 2 + 4 + 4 + 4 + 8;
    for (std::size_t cut = 4; cut <= image.size(); ++cut) {
        // Record "y" ends with the image, so it takes the full length to keep both; from 26 up to
        // there "x" alone is kept, and below 26 none.
        const std::size_t count = cut == image.size() ? 2 : cut >= first_end ? 1 : 0;
        EXPECT_EQ(ParseChoiceHistory(std::span(image).first(cut)),
                  std::vector<choice_history_record_t>(whole.begin(), whole.begin() + count))
            << "cut at " << cut;
    }
}

}  // namespace
