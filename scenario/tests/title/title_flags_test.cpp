// Title flags: marking names, the scrambled flag file, pages and the
// balloon texts.
#include "scenario/title/title_flags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/random_engine.h"
#include "platform/win/file.h"
#include "scenario/tests/log_capture.h"
#include "tests/support/temp_home.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

namespace {

namespace fs = std::filesystem;

// Marks names in the title's flag table and follows the marks through memory, the flag file and
// back. An item is a list of names joined by "+", and bit i of its byte is set once its i-th name
// is marked. SetMeFlag also appends a newly marked name to `seen_names` and, when asked, writes
// these to `file_path`; LoadTitleFlagData rebuilds the bytes from the file. This state is global,
// so the fixture points it at a temporary folder first and resets it afterwards.
class TitleFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = solvenk::testing::TempHome();
        title_flags().file_path = (folder_ / "flags.dat").wstring();
    }
    void TearDown() override { reset_title_flags_for_testing(); }

    // Sets the items directly, without a title file. `bytes` runs parallel to `items`, so each
    // item gets a clear byte of its own.
    static void Items(std::vector<std::string> items) {
        title_flags().items = std::move(items);
        title_flags().bytes.assign(title_flags().items.size(), 0);
    }
    bool FileExists() const { return fs::exists(folder_ / "flags.dat"); }

    fs::path folder_;
};

TEST_F(TitleFlagsTest, MarkingTwiceAppendsAndWritesOnce) {
    Items({"a+b"});
    title_flags().scramble_code = 0x1234;
    EXPECT_TRUE(SetMeFlag("B", true));
    // "b" is the second name of the item, so its mark is bit 1, value 2. The lookup ignores case.
    EXPECT_EQ(title_flags().bytes[0], 2);
    EXPECT_TRUE(FileExists());
    // With the file removed, a second write would show.
    fs::remove(folder_ / "flags.dat");
    EXPECT_TRUE(SetMeFlag("b", true));
    EXPECT_FALSE(FileExists()) << "an already marked name writes nothing";
    // The name is kept as the caller spelled it, with its NUL; marking "b" after "B" adds nothing.
    EXPECT_EQ(title_flags().seen_names, (std::vector<std::uint8_t>{'B', 0}));
    EXPECT_TRUE(CheckFlag("b"));
    EXPECT_FALSE(CheckFlag("a"));
}

TEST_F(TitleFlagsTest, ANameInTwoItemsMarksTheFirstOnly) {
    Items({"x+shared", "shared+y", "*hidden"});
    EXPECT_TRUE(SetMeFlag("shared", false));
    // "shared" is the second name of item 0, which gives 2; item 1 stays clear although it holds
    // the name too.
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{2, 0, 0}));
    // A name that starts with "*" is a placeholder and cannot be marked, even when an item lists
    // it exactly so.
    EXPECT_FALSE(SetMeFlag("*hidden", false));
    EXPECT_FALSE(SetMeFlag("", false));
    EXPECT_FALSE(SetMeFlag("nobody", false));
}

TEST_F(TitleFlagsTest, ItemsOfNinePiecesAreLoggedAndPassedOver) {
    LogCapture log;
    // An item's byte has eight bits, so a ninth name would have none. The search logs the item and
    // goes on to find "n" in the next one.
    Items({"1+2+3+4+5+6+7+8+9", "n"});
    EXPECT_TRUE(SetMeFlag("n", false));
    EXPECT_NE(log.text().find("Title: SetMeFlag error: item(\"1+2+3+4+5+6+7+8+9\") fname(\"n\")"),
              std::string::npos);
    // Marking everything fails as a whole on such an item, where marking one name only passes over
    // it.
    EXPECT_FALSE(SetFullCompFlag(false));
    // Empty pieces are dropped, so doubled and trailing plus signs add no names.
    EXPECT_EQ(SplitTitleFlagItem("a++b+"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TitleFlagsTest, FullCompletionMarksEveryNameButPlaceholders) {
    Items({"a+*b", "c"});
    EXPECT_FALSE(CheckFullCompFlag());
    EXPECT_TRUE(SetFullCompFlag(false));
    // The placeholder in "a+*b" gets no bit, so 1 is the complete value of that item, and the
    // check below accepts it.
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_TRUE(CheckFullCompFlag());
}

TEST_F(TitleFlagsTest, ScramblingTwiceRestoresWholeWordsAndLeavesTheTail) {
    for (const std::uint32_t mode : {1u, 2u}) {
        for (const std::size_t tail : {1u, 2u, 3u}) {
            // 300 whole words and one to three bytes over; only whole words are scrambled.
            std::vector<std::uint8_t> data(4 * 300 + tail);
            for (std::size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<std::uint8_t>(i * 7);
            const std::vector<std::uint8_t> original = data;
            title_flag_header_t header{mode, 0xDEADBEEF};
            ASSERT_TRUE(ScrambleTitleFlags(header, data, 99));
            EXPECT_EQ(header.mode, 0u);
            EXPECT_NE(data, original);
            EXPECT_TRUE(std::equal(data.end() - static_cast<std::ptrdiff_t>(tail), data.end(),
                                   original.end() - static_cast<std::ptrdiff_t>(tail)));
            // Scrambling set the mode to 0, so undoing it needs a fresh header with the same mode
            // and seed, along with the same code.
            title_flag_header_t again{mode, 0xDEADBEEF};
            ASSERT_TRUE(ScrambleTitleFlags(again, data, 99));
            EXPECT_EQ(data, original) << "mode " << mode << " tail " << tail;
        }
    }
    title_flag_header_t unknown{3, 0};
    std::vector<std::uint8_t> data(8, 1);
    // An unknown mode is refused before any byte changes.
    EXPECT_FALSE(ScrambleTitleFlags(unknown, data, 1));
    EXPECT_EQ(data, std::vector<std::uint8_t>(8, 1));
}

TEST_F(TitleFlagsTest, TheFlagFileRestoresTheMarksOfTheLastRun) {
    CPathTable::Init(L"");
    const std::wstring path = CPathTable::GetW(user_path_category::kSave, 99);
    Items({"a+b", "c"});
    title_flags().scramble_code = 0x5A5A;
    // This load is needed for its path: it moves `file_path` from the fixture's folder to save
    // file 99, where the marks below are written.
    ASSERT_TRUE(LoadTitleFlagData(99));
    EXPECT_EQ(title_flags().file_path, path);
    SetMeFlag("c", true);
    SetMeFlag("a", true);
    // Memory is cleared so that the marks can come back only from the file. They return as bit 0
    // of both items, although "c" was marked first.
    title_flags().bytes = {0, 0};
    title_flags().seen_names.clear();
    ASSERT_TRUE(LoadTitleFlagData(99));
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{1, 1}));

    // A file of nine bytes holds no name: everything stays clear.
    const std::uint8_t nine[9] = {2, 0, 0, 0, 0, 0, 0, 0, 'x'};
    // Eight of the bytes are the header, mode 2 and seed 0, which leaves a single "x" without a
    // NUL.
    ASSERT_TRUE(SaveFile(path.c_str(), StandardWriter(nine, 9), /*flush=*/false));
    ASSERT_TRUE(LoadTitleFlagData(99));
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{0, 0}));
}

// The file: mode 2, the seed drawn from the global engine, then the seen
// names in marking order, each with its NUL, scrambled word by word.
TEST_F(TitleFlagsTest, TheFlagFileHoldsModeSeedAndTheScrambledNames) {
    Items({"ab+c"});
    constexpr std::uint32_t kCode = 0x01020304u;
    title_flags().scramble_code = kCode;
    // A copy of the engine's state foretells the seed that the write will draw.
    const vessik::core::xorshift128_t saved = vessik::core::global_random_state();
    vessik::core::xorshift128_t probe = saved;
    const std::uint32_t seed = probe.next();
    // Marked without writing, so the next call makes the only write, and it carries both names.
    ASSERT_TRUE(SetMeFlag("AB", false));
    ASSERT_TRUE(SetMeFlag("c", true));
    // Put back so that this test does not shift the random sequence of later ones.
    vessik::core::global_random_state() = saved;

    // "AB\0c" is the one whole word; the last NUL is a tail left as it is.
    const std::uint32_t key = ~seed + kCode;
    // The bytes 41 42 00 63, "AB", NUL and "c", read as a little-endian word. The key is unsigned,
    // so its sum wraps at 32 bits.
    const std::uint32_t word = 0x63004241u ^ key;
    const std::vector<std::uint8_t> expected = {2,
                                                0,
                                                0,
                                                0,
                                                static_cast<std::uint8_t>(seed),
                                                static_cast<std::uint8_t>(seed >> 8),
                                                static_cast<std::uint8_t>(seed >> 16),
                                                static_cast<std::uint8_t>(seed >> 24),
                                                static_cast<std::uint8_t>(word),
                                                static_cast<std::uint8_t>(word >> 8),
                                                static_cast<std::uint8_t>(word >> 16),
                                                static_cast<std::uint8_t>(word >> 24),
                                                0};
    std::ifstream file(folder_ / "flags.dat", std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);
}

// A flag file that is there but cannot be read is never replaced: the marks
// of this run stay in memory and the earlier runs' marks on disk.
TEST_F(TitleFlagsTest, AFlagFileThatCannotBeReadIsNotOverwritten) {
    CPathTable::Init(L"");
    const std::wstring path = CPathTable::GetW(user_path_category::kSave, 99);
    Items({"a+b", "c"});
    title_flags().scramble_code = 0x5A5A;
    ASSERT_TRUE(LoadTitleFlagData(99));
    ASSERT_TRUE(SetMeFlag("a", true));
    const std::optional<std::vector<std::uint8_t>> before = LoadWholeFile(path.c_str());
    ASSERT_TRUE(before);
    {
        // Held open without sharing, the file cannot be read by the load.
        const win::File held =
            win::File::Open(path, win::kGenericRead, /*share_mode=*/0, win::kOpenExisting, 0);
        ASSERT_TRUE(held.is_open());
        // The load reports success although the file could not be read, and leaves every mark
        // clear.
        EXPECT_TRUE(LoadTitleFlagData(99));
    }
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_TRUE(SetMeFlag("c", true));
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{0, 1}));
    // The file was closed at the end of the block above, so the failed load, not a lock, is what
    // keeps the mark from being written.
    EXPECT_EQ(LoadWholeFile(path.c_str()), before);

    // Read again, the file gives back the earlier mark.
    ASSERT_TRUE(LoadTitleFlagData(99));
    // "a" returns from disk, while "c" was held only in memory and is gone.
    EXPECT_EQ(title_flags().bytes, (std::vector<std::uint8_t>{1, 0}));
}

TEST_F(TitleFlagsTest, WithoutAScrambleCodeTheFlagFileIsRefused) {
    LogCapture log;
    Items({"a"});
    EXPECT_FALSE(LoadTitleFlagData(1));
    // The refused load empties `bytes` and does not just clear it, so it no longer matches `items`
    // in size.
    EXPECT_TRUE(title_flags().bytes.empty());
    EXPECT_NE(log.text().find("Title: LoadFlag error."), std::string::npos);
}

TEST_F(TitleFlagsTest, PagesWrapAround) {
    // One entry for each mode: mode 0 has no pages, and mode 1 has pages 1 to 3.
    title_pages().page_max = {-1, 3};
    SetTitleMode(0);
    StepTitlePage(1);
    EXPECT_EQ(GetTitlePage(), -1) << "a mode without pages does not step";
    SetTitleMode(1);
    StepTitlePage(1);
    EXPECT_EQ(GetTitlePage(), 3) << "no page yet: -1 + 1 goes to the last";
    // 3 + 1 passes the last page and goes to 1; the step back, 1 - 1 = 0, goes to 3.
    StepTitlePage(1);
    EXPECT_EQ(GetTitlePage(), 1);
    StepTitlePage(-1);
    EXPECT_EQ(GetTitlePage(), 3);
    SetTitleMode(-1);
    EXPECT_EQ(GetTitlePage(), -1);
}

}  // namespace
