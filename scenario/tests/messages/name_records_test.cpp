// The name records of "mainName.dat": reading whole records, the lookup by
// key with record 0 as the default, and the display text's one name.
#include "scenario/messages/name_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/program_folder.h"

namespace {

// A 72-byte record; texts are copied as given, up to 32 bytes.
std::vector<std::uint8_t> Record(std::string_view key, std::string_view display, std::int32_t shift,
                                 std::uint32_t colour) {
    // The zero fill ends a text shorter than its 32-byte field; a text of 32 bytes or more fills
    // the field and leaves no zero behind it.
    std::vector<std::uint8_t> bytes(kNameRecordSize, 0);
    std::memcpy(bytes.data(), key.data(), std::min<std::size_t>(key.size(), 32));
    std::memcpy(bytes.data() + 32, display.data(), std::min<std::size_t>(display.size(), 32));
    // Both numbers are stored lowest byte first. The cast makes a negative shift its two's
    // complement bits: -3 becomes 0xFFFFFFFD, so bytes 64 to 67 hold FD FF FF FF.
    for (int i = 0; i < 4; ++i) {
        bytes[64 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(shift) >> (8 * i));
        bytes[68 + i] = static_cast<std::uint8_t>(colour >> (8 * i));
    }
    return bytes;
}

// The order of the parts is the order of the records, so the first part becomes record 0, the
// default of the lookup.
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

class NameRecordsTest : public ::testing::Test {
protected:
    // Reset both before and after, so that records read in one test cannot answer a lookup in
    // another.
    void SetUp() override { reset_name_records_for_testing(); }
    void TearDown() override { reset_name_records_for_testing(); }

    void WriteNameFile(const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories(folder_.path() / "data");
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before a lookup can open it.
        std::ofstream(folder_.path() / "data" / "mainName.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    solvenk::testing::ScopedProgramFolder folder_;
};

TEST_F(NameRecordsTest, OnlyWholeRecordsAreReadAndTooShortGivesTheDefault) {
    const std::vector<std::uint8_t> two =
        Join({Record("*", "%s", 0, 0xFFFFFFFFu), Record("Fa", "[%s]", -3, 0xFF102030u)});
    const struct {
        std::size_t bytes;
        std::size_t records;
    } cases[] = {{0, 1}, {71, 1}, {72, 1}, {143, 1}, {144, 2}};
    // The count is the length divided by 72, rounded down, but at least 1: 143 bytes give one
    // record, and 0 or 71 give the built-in default alone.
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.bytes);
        std::copy_n(two.begin(), std::min(c.bytes, two.size()), bytes.begin());
        EXPECT_EQ(ParseNameRecords(bytes).size(), c.records) << c.bytes;
    }
    const std::vector<name_record_t> records = ParseNameRecords(two);
    EXPECT_EQ(records[1].key, "Fa");
    EXPECT_EQ(records[1].display, "[%s]");
    EXPECT_EQ(records[1].shift, -3);
    EXPECT_EQ(records[1].colour, 0xFF102030u);
    // Even empty input yields one record, so index 0 can be read without a check.
    const name_record_t fallback = ParseNameRecords({})[0];
    EXPECT_EQ(fallback.key, "*");
    EXPECT_EQ(fallback.display, "%s");
    EXPECT_EQ(fallback.shift, 0);
    EXPECT_EQ(fallback.colour, 0xFFFFFFFFu);
}

TEST_F(NameRecordsTest, TextsWithoutTheirZeroStayWithinTheirBytes) {
    const std::string full(32, 'k');
    // The display field follows the key directly. A read that ran on to the next zero would give a
    // key of 64 characters, the 32 'k' and then the 32 'd'.
    const name_record_t record = ParseNameRecords(Record(full, std::string(32, 'd'), 0, 0))[0];
    EXPECT_EQ(record.key, full);
    EXPECT_EQ(record.display, std::string(32, 'd'));
}

TEST_F(NameRecordsTest, LookupMatchesKeysFromRecordOneOnByteForByte) {
    // The colours 1 to 4 number the records 0 to 3, so the colour alone tells which record a
    // lookup returned.
    WriteNameFile(Join({Record("Narr", "<%s>", 0, 1), Record("*", "(%s)", 0, 2),
                        Record("Fa", "%s", 2, 3), Record("Fa", "%s", 4, 4)}));
    const struct {
        const char* name;
        std::uint32_t colour;
    } cases[] = {
        {nullptr, 1}, {"Narr", 1},  // record 0's own key is never matched
        {"*", 2},     {"Fa", 3},    // the first of equal keys
        {"fa", 1},    {"Fa ", 1},
    };
    // "*" is an ordinary key from record 1 on and gives colour 2. "fa" and "Fa " differ from "Fa"
    // by case or a trailing space, so they fall back to record 0, colour 1.
    for (const auto& c : cases)
        EXPECT_EQ(FindNameRecord(c.name).colour, c.colour) << (c.name ? c.name : "null");
}

TEST_F(NameRecordsTest, AMissingFileGivesTheDefaultForEveryName) {
    // No file was written in this test's folder, so the answer is the parser's built-in default
    // record.
    EXPECT_EQ(FindNameRecord("Fa").display, "%s");
    EXPECT_EQ(FindNameRecord(nullptr).key, "*");
}

// The display text is no printf format: only its first "%s" takes the name,
// and the name's own '%' signs are shown as they are.
TEST_F(NameRecordsTest, OnlyTheFirstPercentSTakesTheName) {
    const struct {
        const char* display;
        const char* name;
        const char* shown;
    } cases[] = {
        {"%s", "Fa", "Fa"},
        {"%s and %s", "Fa", "Fa and %s"},
        {"100% %d %s", "%n%s", "100% %d %n%s"},
        {"Narrator", "Fa", "Narrator"},
        {"", "Fa", ""},
    };
    // In the third case "%d" is passed over and "%n%s" goes in at the first "%s"; the "%s" that
    // came with the name is not replaced in turn. A display without "%s" drops the name.
    for (const auto& c : cases) {
        const name_record_t record{"k", c.display, 0, 0};
        EXPECT_EQ(FormatSpeakerName(record, c.name), c.shown) << c.display;
    }
}

}  // namespace
