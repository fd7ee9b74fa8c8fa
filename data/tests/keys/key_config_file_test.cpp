// The key file: its exact bytes for the defaults, the round trip, and every
// broken or partial file the reader may meet, in the user folder of a fresh
// program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/product.h"
#include "data/keys/key_config.h"
#include "data/keys/key_config_file.h"
#include "data/tests/data_test_support.h"
#include "platform/win/file.h"
#include "platform/win/folders.h"
#include "platform/win/last_error.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

using namespace vessik::data;
using bytes_t = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The defaults as the file holds them.
const bytes_t kDefaultFile = {
    0x08, 0x08, 0x14, 0xFF, 0x14, 0xFE, 0x14, 0x01, 0x14, 0x02, 0x14, 0x03, 0x14, 0x04, 0x14,
    0x05, 0x14, 0x06, 0x14, 0x06, 0x14, 0x07, 0x14, 0x08, 0x14, 0x09, 0x14, 0x0A, 0x14, 0x0B,
    0x14, 0x0C, 0x14, 0x0D, 0x14, 0x0E, 0x14, 0x64, 0x14, 0x65, 0x14, 0x66, 0x14, 0x67, 0x14,
    0x68, 0x14, 0x69, 0x14, 0x6A, 0x14, 0x6B, 0x14, 0x6C, 0x14, 0x6D, 0x88, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,
    0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x88, 0x34, 0x25, 0x26, 0x27, 0x28,
    0x04, 0x24, 0xA2, 0x02, 0x24, 0x0D, 0x01, 0x24, 0x20, 0x03, 0x04, 0x24, 0xA0, 0x05, 0x24,
    0x09, 0x04, 0x24, 0x09, 0x04, 0x24, 0x20, 0x03, 0x14, 0x24, 0x24, 0x23, 0x06, 0x24, 0x21,
    0x07, 0x14, 0x22, 0x14, 0x2D, 0x14, 0x2E, 0x04, 0x14, 0x31, 0x14, 0x32, 0x14, 0x33, 0x14,
    0x34, 0x14, 0x35, 0x14, 0x36, 0x14, 0x37, 0x14, 0x38, 0x14, 0x39, 0x14, 0x30, 0x80, 0x80};

// Each call builds a configuration of its own, so a test can change it without touching the shared
// instance.
KEYCFG Defaults() {
    KEYCFG config;
    config.set_defaults();
    return config;
}

bytes_t Bytes(const std::string& text) {
    return bytes_t(text.begin(), text.end());
}

// A file of entries {id, sub-index, value}, each written 32 bits wide.
struct entry_t {
    std::int32_t id;
    std::uint32_t sub_index;
    std::int32_t value;
};
// The root array holds three parallel arrays of ids, sub-indexes and values, and entry n is spread
// over the nth place of each. {{2, 0, 0x41}} becomes [[2], [0], [0x41]]. The arrays must be
// equally long for the reader to accept the file.
std::string EntryFile(const std::vector<entry_t>& entries) {
    std::vector<std::string> ids, subs, values;
    for (const entry_t& e : entries) {
        ids.push_back(data_test::Int(e.id));
        subs.push_back(data_test::Uint(e.sub_index));
        values.push_back(data_test::Int(e.value));
    }
    return data_test::Array(
        {data_test::Array(ids), data_test::Array(subs), data_test::Array(values)});
}

// The shared key configuration outlives a test, so it is reset on both sides of each one. The
// helpers reach the key file directly through the host path, past the code under test, so the
// tests can plant any bytes and see exactly what a save left behind.
class KeyConfigFileTest : public vlib_test::VlibTest {
protected:
    void SetUp() override {
        VlibTest::SetUp();
        reset_key_config_for_testing();
    }
    void TearDown() override {
        reset_key_config_for_testing();
        VlibTest::TearDown();
    }

    static fs::path HostPath() { return win::ToHostPath(KEYCFG::file_path().c_str()); }
    static void WriteKeyFile(const bytes_t& bytes) {
        // The program folder is fresh, so the save folder may not exist yet, and the stream would
        // not create it.
        fs::create_directories(HostPath().parent_path());
        // Binary mode matters because the bytes may include 0x0A, which text mode on Windows would
        // write as two bytes. The temporary stream closes at the end of the statement, so the file
        // is complete on return.
        std::ofstream(HostPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static bytes_t ReadKeyFile() {
        // A file that cannot be opened reads as an empty vector.
        std::ifstream in(HostPath(), std::ios::binary);
        return bytes_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(KeyConfigFileTest, TheFileIsSave910InTheUserFolder) {
    const std::wstring expected = GetBaseFolder(1) + L"save\\save910.dat";
    EXPECT_EQ(std::wstring(KEYCFG::file_path().c_str()), expected);
}

TEST_F(KeyConfigFileTest, TheDefaultsWriteTheirBytesAndReadBackWithTheirRecords) {
    EXPECT_EQ(key_file_bytes(Defaults()), kDefaultFile);
    ASSERT_TRUE(Defaults().save());
    EXPECT_EQ(ReadKeyFile(), kDefaultFile);

    // The first use of the instance comes after the save, and its words match the file just
    // written.
    KEYCFG& config = KEYCFG::instance();
    EXPECT_EQ(key_file_bytes(config), kDefaultFile);
    EXPECT_EQ(config.group_a[2].key_overlaps.size(), 1u);
    // The lists hold shared pointers, so equality means that ids 3 and 7 refer to the very same
    // record, not to two records with equal contents. That is what lets one binding see what the
    // other did.
    EXPECT_EQ(config.group_b[1].key_overlaps, config.group_a[2].key_overlaps);
    EXPECT_EQ(config.group_b[1].pad_overlaps, config.group_a[2].pad_overlaps);
    EXPECT_EQ(&KEYCFG::instance(), &config);
    EXPECT_TRUE(config.load());
    EXPECT_EQ(Log(), L"");
}

TEST_F(KeyConfigFileTest, BoundaryCodesSurviveTheRoundTrip) {
    KEYCFG config;
    config.group_a[0] = overlapable_t(0xFF, 127);
    config.group_a[1] = overlapable_t(0x01, -128);
    config.group_a[2] = overlapable_t(0x08, -1);
    config.group_b[8] = overlapable_t(0xFE, 1);
    config.numbers[9] = overlapable_t(0x5B, -1);
    // All bits set and the top bit alone are the patterns that would change if a value lost its
    // sign or its width on the way through the file.
    config.direction_words = {0xFFFFFFFFu, 0x80000000u};
    config.rebuild_overlaps();
    ASSERT_TRUE(config.save());

    KEYCFG read;
    EXPECT_TRUE(read.load());
    EXPECT_EQ(key_file_bytes(read), key_file_bytes(config));
    EXPECT_EQ(read.group_a[1].pad, -128);
    EXPECT_EQ(read.direction_words[0], 0xFFFFFFFFu);
    // Pad code -1 is shared by ids 3 and 109.
    ASSERT_EQ(read.group_a[2].pad_overlaps.size(), 1u);
    // Code -1 is never down on a pad, yet it takes part in sharing like any other code: the
    // records compare codes, not their validity.
    EXPECT_EQ(read.numbers[9].pad_overlaps, read.group_a[2].pad_overlaps);
}

TEST_F(KeyConfigFileTest, AMissingBrokenOrShortFileGivesTheDefaultsAndIsLeftAsItWas) {
    const std::vector<entry_t> arrows = {{-1, 0, 0x28272625}};
    std::string uneven = EntryFile(std::vector<entry_t>(27, {1, 0, 0x41}));
    // 27 ids, 27 sub-indexes and only 26 values.
    uneven.erase(uneven.size() - 7, 5);
    const struct {
        const char* what;
        // An empty optional means no file at all, which is a different case from a file of zero
        // bytes.
        std::optional<bytes_t> file;
    } cases[] = {
        {"no file", std::nullopt},
        {"an empty file", bytes_t{}},
        {"a root of two containers",
         Bytes(data_test::Array(
             {data_test::Array({data_test::Int(1)}), data_test::Array({data_test::Uint(0)})}))},
        {"27 ids with 26 values", Bytes(uneven)},
        {"a root that is no array", Bytes(data_test::Int(5))},
        {"a third element that is no array",
         Bytes(data_test::Array({data_test::Array({}), data_test::Array({}), data_test::Int(1)}))},
        {"cut inside the ids", bytes_t(kDefaultFile.begin(), kDefaultFile.begin() + 20)},
        {"cut inside the sub-indexes", bytes_t(kDefaultFile.begin(), kDefaultFile.begin() + 60)},
        {"cut inside the values", bytes_t(kDefaultFile.begin(), kDefaultFile.begin() + 100)},
        {"text", Bytes("not a key file")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        // The file of the previous case is removed first. The error code form keeps a file that is
        // not there from throwing.
        fs::remove(HostPath(), ignored);
        if (c.file) WriteKeyFile(*c.file);
        KEYCFG config;
        // The key is changed beforehand so that the check below proves that a failed load sets the
        // defaults, instead of just leaving the configuration as it was.
        config.group_a[0].key = 0x41;
        EXPECT_FALSE(config.load());
        EXPECT_EQ(key_file_bytes(config), kDefaultFile);
        EXPECT_EQ(config.group_a[2].key_overlaps.size(), 1u);
        // A failed load neither creates the file nor deletes or rewrites it, so whatever the user
        // had is still there afterwards.
        EXPECT_EQ(fs::exists(HostPath()), c.file.has_value());
        if (c.file) {
            EXPECT_EQ(ReadKeyFile(), *c.file);
        }
    }
    // A missing file or unreadable contents are not logged, unlike a file that exists and cannot
    // be opened.
    EXPECT_EQ(Log(), L"");
    // The uneven file without its surplus id reads.
    KEYCFG config;
    // The same entry repeated 26 times is accepted, so it was the unequal lengths that made the
    // file above fail, not the duplicates.
    const std::string even = EntryFile(std::vector<entry_t>(26, {1, 0, 0x41}));
    EXPECT_TRUE(read_key_file(reinterpret_cast<const std::uint8_t*>(even.data()),
                              reinterpret_cast<const std::uint8_t*>(even.data() + even.size()),
                              config));
}

TEST_F(KeyConfigFileTest, TheFilesEntriesAreAppliedToAnEmptyConfiguration) {
    const struct {
        const char* what;
        std::vector<entry_t> entries;
        void (*check)(const KEYCFG&);
    } cases[] = {
        {"only the arrow keys",
         {{-1, 0, 0x28272625}},
         [](const KEYCFG& c) {
             EXPECT_EQ(c.direction_words[0], 0x28272625u);
             EXPECT_EQ(c.direction_words[1], 0u);
             c.for_each_binding([](std::int32_t id, const overlapable_t& binding) {
                 // The defaults that were in place before the load are gone: a binding the file
                 // does not name ends as 0, not as its default.
                 EXPECT_EQ(binding.word(), 0u) << id;
                 EXPECT_TRUE(binding.key_overlaps.empty());
             });
         }},
        {"the first of two equal keys",
         {{8, 0, 0x41}, {8, 0, 0x42}},
         [](const KEYCFG& c) { EXPECT_EQ(c.group_b[2].key, 0x41); }},
        {"group B's id 6 takes group A's value",
         {{6, 0, 0x0409}, {6, 0, 0x0541}},
         [](const KEYCFG& c) {
             EXPECT_EQ(c.group_a[5].word(), 0x0409u);
             // Both values are looked up by id and the first match wins, so group B's id 6 also
             // gets 0x0409 and the second entry's 0x0541 is never used.
             EXPECT_EQ(c.group_b[0].word(), 0x0409u);
         }},
        {"sub-indexes other than 0 and id 0 are not applied",
         {{2, 1, 0x41}, {0, 0, 0x42}, {3, 0, 0x0320}, {7, 0, 0x0320}, {999, 0, 0x43}},
         [](const KEYCFG& c) {
             EXPECT_EQ(c.group_a[1].word(), 0u);
             // Ids 3 and 7 both get 0x0320, Space with pad code 3, so the load has to build one
             // key record and one pad record for them. The entries with id 0 and id 999 change
             // nothing, and the load still succeeds.
             EXPECT_EQ(c.group_a[2].key_overlaps.size(), 1u);
             EXPECT_EQ(c.group_a[2].pad_overlaps.size(), 1u);
             EXPECT_EQ(c.group_b[1].key_overlaps, c.group_a[2].key_overlaps);
         }},
        {"a right-hand modifier is stored as the left one",
         {{5, 0, 0x05A1}, {-2, 0, 0x5C5C5C5C}},
         [](const KEYCFG& c) {
             // The pad code 5 in the high byte is kept and only the key changes, from 0xA1 to
             // 0xA0.
             EXPECT_EQ(c.group_a[4].word(), 0x05A0u);
             // The direction keys are kept as they are.
             EXPECT_EQ(c.direction_words[1], 0x5C5C5C5Cu);
         }},
        {"bits above the pad code are dropped",
         {{1, 0, -1}},
         [](const KEYCFG& c) { EXPECT_EQ(c.group_a[0].word(), 0xFFFFu); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteKeyFile(Bytes(EntryFile(c.entries)));
        // The configuration starts from the defaults so that any leftover from before the load
        // would show in the checks.
        KEYCFG config = Defaults();
        EXPECT_TRUE(config.load());
        c.check(config);
    }
}

TEST_F(KeyConfigFileTest, AFailedSaveKeepsThePreviousFile) {
    ASSERT_TRUE(Defaults().save());
    KEYCFG changed = Defaults();
    changed.group_a[1].key = 0x41;
    // The fault hits the move, the step that puts the new file in the old one's place, so the old
    // file must still be whole after the failure.
    win::SetFileFaultForTesting(win::FileCall::kMove, win::kErrorDiskFull);
    EXPECT_FALSE(changed.save());
    win::SetFileFaultForTesting(win::FileCall::kMove, 0);
    EXPECT_EQ(ReadKeyFile(), kDefaultFile);
    // The failed save leaves the change in memory, so the same object can be saved again once the
    // fault is cleared.
    EXPECT_EQ(changed.group_a[1].key, 0x41);
    // rfind from position 0 matches only at the start of the log, so this is a prefix test. 112 is
    // the Windows code for a full disk.
    EXPECT_EQ(Log().rfind(L"SaveFile:MoveFileEx: error. 112\r\n + \"", 0), 0u) << Log();
    EXPECT_TRUE(changed.save());
    KEYCFG read;
    EXPECT_TRUE(read.load());
    EXPECT_EQ(read.group_a[1].key, 0x41);
}

TEST_F(KeyConfigFileTest, AFileThatCannotBeReadLogsItsReadAndGivesTheDefaults) {
    WriteKeyFile(Bytes(EntryFile({{1, 0, 0x41}})));
    // Share mode 0 makes every other open of the file fail while this handle lives, so it has to
    // stay in scope past the load.
    const win::File held = win::File::Open(KEYCFG::file_path().c_str(), win::kGenericRead,
                                           /*share_mode=*/0, win::kOpenExisting, 0);
    ASSERT_TRUE(held.is_open());
    KEYCFG config;
    EXPECT_FALSE(config.load());
    // The file on disk is valid and sets id 1 to 0x41, so getting the defaults shows that none of
    // it was used.
    EXPECT_EQ(key_file_bytes(config), kDefaultFile);
    EXPECT_NE(Log().find(L"save910.dat"), std::wstring::npos) << Log();
}

TEST_F(KeyConfigFileTest, TheFileIsFoundInAPack) {
    // A program folder that is the user folder finds the file packed.
    const fs::path user = win::ToHostPath(GetBaseFolder(1));
    fs::create_directories(user);
    const std::string file = EntryFile({{2, 0, 0x41}});
    std::string error;
    ASSERT_TRUE(tools::WritePack({vlib_test::Dir("save", {vlib_test::File("save910.dat", file)})},
                                 user / "keys.pak", {}, &error))
        << error;
    // The program folder now is the user folder, so the packs and path tables built for the old
    // folder are dropped and the tables set up again before the packs are mounted.
    win::OverrideProgramFolder(user);
    reset_packs_for_testing();
    reset_path_tables_for_testing();
    CPathTable::Init(product::kKeyPathW);
    program_ = user;
    ASSERT_TRUE(MountAll());
    // With no loose file on disk, the value read below can only have come from the pack.
    ASSERT_FALSE(fs::exists(HostPath()));
    KEYCFG config;
    EXPECT_TRUE(config.load());
    EXPECT_EQ(config.group_a[1].key, 0x41);
}

}  // namespace
