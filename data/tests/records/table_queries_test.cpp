// Table queries: levels and experience, finds by key, record
// classifications and the number and text helpers.
#include "data/records/table_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/records/text_table.h"
#include "data/tests/item_test_support.h"
#include "data/tests/text_document.h"

namespace {

using data_test::Record;
using vessik::data::level_t;

// Builds small tables byte by byte with Record and WriteTable, and checks the functions that
// search and classify their records. The fixture writes btLevel before each of its tests, because
// the level tests depend on its thresholds; a test adds the other tables it needs before its first
// query. The plain tests at the end cover helpers that work on values passed in and need no table.
class TableQueriesTest : public data_test::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        WriteTable("btLevel", 12, item_test::Levels());
    }
};

TEST_F(TableQueriesTest, LevelExperienceIsIndexedByLevel) {
    EXPECT_EQ(info::levelinf_exp(0), 0);
    EXPECT_EQ(info::levelinf_exp(-3), 0);
    EXPECT_EQ(info::levelinf_exp(3), 300);
    EXPECT_EQ(info::levelinf_exp(5), 1000);
    // The table ends at level 5. The largest integer stands in for the threshold of the level
    // after it, so no experience total lies above it.
    EXPECT_EQ(info::levelinf_exp(6), std::numeric_limits<std::int32_t>::max());
}

TEST_F(TableQueriesTest, SetLevelClampsExperienceAndReportsTheChange) {
    const struct {
        const char* name;
        // In order: the level, the best level so far and the experience.
        level_t before;
        std::int32_t new_level;
        std::int32_t cap;
        std::int32_t reset;
        level_t after;
        // The first number is -1 for a lower level, 1 for a higher one and 2 for a new best; the
        // best level before and after follow. If the level stays the same, the change is empty,
        // even when the experience is reset.
        level_t::change_t change;
    } cases[] = {
        {"below 1", {5, 5, 1200}, 0, 100, 0, {1, 5, 0}, {-1, 5, 5}},
        {"a new best", {1, 1, 0}, 3, 100, 0, {3, 3, 300}, {2, 1, 3}},
        {"back down", {3, 3, 300}, 2, 100, 0, {2, 3, 299}, {-1, 3, 3}},
        {"up to an old best", {2, 4, 150}, 3, 100, 0, {3, 4, 300}, {1, 4, 4}},
        {"capped", {1, 1, 0}, 9, 4, 0, {4, 4, 600}, {2, 1, 4}},
        {"same level keeps exp", {4, 4, 700}, 4, 100, 0, {4, 4, 700}, {}},
        {"same level with reset", {4, 4, 700}, 4, 100, 1, {4, 4, 600}, {}},
        {"the last band is open", {1, 1, 5000}, 5, 100, 0, {5, 5, 5000}, {2, 1, 5}},
    };
    for (const auto& c : cases) {
        // Worked on a copy, as set_level changes the record in place. Experience is moved into the
        // band of the new level: going down to 2 cuts 300 to 299, one below level 3, and going up
        // to 3 raises 150 to 300. At level 4 the 700 already fits and stays, unless a reset puts
        // it back to 600. A wish for level 9 with a cap of 4 ends at 4.
        level_t record = c.before;
        EXPECT_EQ(record.set_level(c.new_level, c.cap, c.reset), c.change) << c.name;
        EXPECT_EQ(record, c.after) << c.name;
    }
}

TEST_F(TableQueriesTest, LevelCapsComeFromTheConfiguration) {
    std::vector<std::string> config = data_test::ConfigElements();
    config[6] = data_test::Int(60);
    WriteConfig(config);
    EXPECT_EQ(vessik::data::level_cap(0), 60);
    EXPECT_EQ(vessik::data::level_cap(2), 32767);
    // The 99 is not given back, because the entry exists: a configured 0 counts as a value, not as
    // absent.
    EXPECT_EQ(vessik::data::level_cap(1, 99), 0);  // entry 8 is there: 0
}

TEST_F(TableQueriesTest, FloorBySerialFindsTheFirstOfASharedSerial) {
    const auto floor = [](std::int32_t id, std::uint32_t serial) {
        return Record(160).I32(0, id).Put(8, serial, 4).bytes();
    };
    WriteTable("btFloor", 160, floor(0x30, 0x25000007) + floor(0x10, 0x25000007) + floor(0x20, 3));
    // First means the lowest id here: 0x30 stands first in the file, but 0x10 is the answer.
    EXPECT_EQ(info::floorinf_by_id_or_serial(0x25000007).id(), 0x10);
    EXPECT_EQ(info::floorinf_by_id_or_serial(0x20).id(), 0x20);
    EXPECT_FALSE(info::floorinf_by_id_or_serial(0x25000008));
}

TEST_F(TableQueriesTest, RaceNumbersAndLearntSkills) {
    WriteTable("btRaceNo", 12,
               Record(12).Put(0, 0x10020, 4).I32(4, 7).I32(8, 42).bytes() +
                   Record(12).Put(0, 0x10021, 4).I32(4, 8).I32(8, 43).bytes());
    EXPECT_EQ(info::raceno_value(7), 42u);
    // The high half 8 is in the table, but its low half is 0x10021. The lookup finds only keys
    // whose low half is 0x10020, as with 7, and gives 0 otherwise.
    EXPECT_EQ(info::raceno_value(8), 0u);

    // Learn entries {skill, from, to} at 8 + 12k.
    Record master(128);
    master.I32(0, 9);
    // The second entry has no skill and is never counted, however wide its range. 103 carries the
    // mark 32767 and depends on the third argument of the query, not on the level.
    const std::int32_t learn[][3] = {{101, 1, 5}, {0, 1, 99}, {102, 5, 10}, {103, 32767, 3}};
    for (std::uint32_t k = 0; k < 4; ++k)
        master.I32(8 + 12 * k, learn[k][0])
            .Put(12 + 12 * k, learn[k][1], 2)
            .Put(14 + 12 * k, learn[k][2], 2);
    WriteTable("btMaster", 128, master.bytes());
    WriteTable("btSkill", 88, Record(88).I32(0, 101).bytes() + Record(88).I32(0, 103).bytes());
    // Only 101 fits: 102 begins at level 5, and 103 needs a reach of 3.
    EXPECT_EQ(info::entries_for_level(9, 4, 0).size(), 1u);
    // The upper level is exclusive: 101 runs from 1 to 5 and drops out at 5, just as 102 comes in.
    // 102 counts although btSkill has no record for it.
    EXPECT_EQ(info::entries_for_level(9, 5, 3).size(), 2u);  // 102 by level, 103 by reach
    // A reach of 32767 takes all entries that have a skill, even at level 0.
    EXPECT_EQ(info::entries_for_level(9, 0, 32767).size(), 3u);
    EXPECT_TRUE(info::entries_for_level(0, 4, 0).empty());
    // Pointers are compared: the entry refers to the record inside the loaded table and holds no
    // copy.
    EXPECT_EQ(info::entries_for_level(9, 4, 0)[0].record, info::skillinf_by_id(101).bytes());
}

TEST_F(TableQueriesTest, SkillClassificationsAndItemCategories) {
    const auto skill = [](std::int32_t id, std::int32_t type, std::uint32_t class_id,
                          std::uint32_t item_flags = 0, std::int32_t effect = 0,
                          std::int32_t param1 = 0) {
        return Record(88)
            .I32(0, id)
            .Put(8, class_id, 4)
            .I32(12, type)
            .Put(24, item_flags, 4)
            .I32(28, effect)
            .I32(32, param1)
            .bytes();
    };
    // Skills 1 and 2 differ only in the item flags 0x0C, which alone move the category from 10 to
    // 3.
    WriteTable("btSkill", 88,
               skill(1, 7, 0x21000061, 0x0C) + skill(2, 7, 0x21000061) + skill(3, 10, 0x21000060) +
                   skill(4, 6, 0) + skill(5, 12, 0x21000099, 0, 4, 77) + skill(6, 3, 0, 0, 8, -1) +
                   skill(7, 3, 0, 0, 18) + skill(8, 3, 0, 0, 4, 78));
    // Skills 5 and 8 both have effect 4 and name a condition at offset 32. Byte 51 is set in
    // condition 77 but not in 78, so only skill 5 counts as always active.
    WriteTable("btCondition", 54,
               Record(54).I32(0, 77).U8(51, 1).bytes() + Record(54).I32(0, 78).bytes());
    const struct {
        std::int32_t id;
        std::int32_t category;
        bool kind_6_10_11;
        bool item_60;
        bool item_61;
        bool always;
    } cases[] = {
        {1, 3, false, false, true, false},  {2, 10, false, false, true, false},
        {3, 9, true, true, false, false},   {4, 6, true, false, false, false},
        {5, 13, false, false, false, true}, {6, 13, false, false, false, true},
        {7, 13, false, false, false, true}, {8, 13, false, false, false, false},
    };
    for (const auto& c : cases) {
        const info::skillinf_t record = info::skillinf_by_id(c.id);
        EXPECT_EQ(info::item_category(record), c.category) << c.id;
        EXPECT_EQ(record.is_kind_6_10_11(), c.kind_6_10_11) << c.id;
        EXPECT_EQ(record.is_item_21000060(), c.item_60) << c.id;
        EXPECT_EQ(record.is_item_21000061(), c.item_61) << c.id;
        EXPECT_EQ(record.is_always_kind(), c.always) << c.id;
    }
    const std::int32_t entry = 3;
    // The argument points to an entry that begins with a skill id; its first four bytes are read
    // and looked up.
    EXPECT_EQ(info::skillinf_of(reinterpret_cast<const std::uint8_t*>(&entry)).id(), 3);
}

TEST_F(TableQueriesTest, NamesOfIdsAndSlotsComeFromTheTextTable) {
    WriteLoose("data/btText.dat",
               data_test::TextDocument(R"({"0": {"257": ["a", "b", "c", "d", "e", "sword"],
                                      "258": ["a", "b", "c", "d", "e", "ring", "f", "g", "h", "i", "glove"],
                                      "263": "single", "269": "bag"},
                               "1": {"5": "slime", "1193046": "herb", "7": ""}})"));
    // The text table stays loaded between tests. Unloading it here makes the lookups read the file
    // just written, and unloading it at the end keeps these texts out of later tests.
    vessik::data::text_table().unload();
    struct Case {
        const char* name;
        std::int32_t id;
        const char* expected;
    };
    const Case names[] = {
        {"plain id", 5, "slime"},
        {"top byte 0x29 uses the low 24 bits", 0x29123456, "herb"},
        {"top byte 0x26", 0x26123456, "herb"},
        {"top byte 0x2A", 0x2A123456, "herb"},
        {"other top bytes keep the whole id", 0x24123456, "0x24123456"},
        {"missing text", 6, "0x00000006"},
        {"empty text", 7, "0x00000007"},
    };
    // 0x29123456 loses its top byte and becomes 0x123456, which is 1193046, the key of herb. A
    // missing and an empty text both fall back to the id as eight hex digits.
    for (const Case& c : names) EXPECT_STREQ(id_text(c.id), c.expected) << c.name;
    const Case slots[] = {
        {"none", 0, "none"},
        {"seal", -1, "seal"},
        {"weapon not used", 2, "weapon_not_use"},
        {"protection not used", 22, "protect_not_use"},
        {"slot 1: 257, alternative 5", 1, "sword"},
        {"slot 19: 258, alternative 5", 19, "ring"},
        {"slot 39: 258, alternative 10", 39, "glove"},
        {"slot 41: a single text", 41, "bag"},
        {"slot 7 has no alternative 5", 7, "0x00000007"},
        {"slot 10 has no text", 10, "0x0000000a"},
        {"slot 21 missing", 21, "0x00000015"},
    };
    // Alternatives count from 0, so number 5 of text 257 is the sixth entry, sword. Text 263 is a
    // single string without alternatives, so slot 7 falls back to hex, while slot 41 asks for no
    // alternative and gets its single text.
    for (const Case& c : slots) EXPECT_STREQ(equip_slot_name(c.id), c.expected) << c.name;
    vessik::data::text_table().unload();
}

TEST(ConditionMaskTest, SelectedTestsMatchOrExclude) {
    const struct {
        std::uint8_t mask, s0, s1;
        bool matches;
    } cases[] = {
        {0x00, 0, 0, true},    {0x01, 0, 0, true},  {0x03, 1, 0, true},
        {0x02, 1, 0, false},   {0x03, 0, 0, false}, {0x02, 0, 0, true},
        {0x21, 0x04, 0, true}, {0x11, 0, 2, true},  {0x09, 0, 2, false},
    };
    // Bit 0x02 switches the first test on and 0x01 says what it expects: 0x03 wants the lowest bit
    // of s0 set, 0x02 wants it clear, and 0x01 alone tests nothing. In the same way 0x08 without
    // 0x04 rejects an s1 of 2.
    for (const auto& c : cases)
        EXPECT_EQ(info::condition_mask_t::matches(c.mask, c.s0, c.s1), c.matches)
            << int{c.mask} << " " << int{c.s0} << " " << int{c.s1};
}

TEST(DataHelpersTest, FlagLevelAndThresholds) {
    const std::uint8_t records[][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    const std::int32_t levels[] = {0, 1, 2, 2};
    // The level comes from the second byte; with both bits set, as in 3, the higher level 2 wins.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(info::flag_level(records[k]), levels[k]);

    // A cell holds its threshold in the low 16 bits and its result in the high 16. For 11 the 10
    // is too small, so the cell with 20 gives 2. A zero cell ends the list, so the 99 behind it is
    // not reached for 50.
    const std::array<std::uint32_t, 6> cells = {10 | (1u << 16), 20 | (2u << 16), 0,
                                                99 | (9u << 16)};
    const std::uint16_t fallback = 7;
    EXPECT_EQ(*info::first_at_least(5, cells, &fallback), 1);
    EXPECT_EQ(*info::first_at_least(11, cells, &fallback), 2);
    EXPECT_EQ(info::first_at_least(50, cells, &fallback), &fallback);  // stops at the zero
}

TEST(DataHelpersTest, HexTextsRotateThroughEightBuffers) {
    const char* first = hex_id_text(0x2A);
    EXPECT_STREQ(first, "0x0000002a");
    for (int k = 0; k < 7; ++k) EXPECT_NE(hex_id_text(k), first);
    // This is the eighth call after the first and reuses its buffer, so the old text is
    // overwritten. A returned pointer is good for seven further calls; copy the text to keep it
    // longer.
    EXPECT_EQ(hex_id_text(-1), first);
    EXPECT_STREQ(first, "0xffffffff");
    EXPECT_EQ(string_from_nullable(nullptr), "");
    EXPECT_EQ(string_from_nullable("ab"), "ab");
    EXPECT_EQ(wide_from_narrow("ab", -1), L"ab");
}

TEST(DataHelpersTest, FloatNextBelow) {
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Both zeros step to the smallest negative double. Negative infinity and NaN have nothing
    // below them and come back as they are.
    EXPECT_EQ(float_next_below(0.0), -tiny);
    EXPECT_EQ(float_next_below(-0.0), -tiny);
    EXPECT_EQ(float_next_below(inf), std::numeric_limits<double>::max());
    EXPECT_EQ(float_next_below(-inf), -inf);
    EXPECT_TRUE(std::isnan(float_next_below(std::nan(""))));
    EXPECT_EQ(float_next_below(1.0), std::nextafter(1.0, 0.0));
    EXPECT_EQ(float_next_below(-1.0), std::nextafter(-1.0, -2.0));
    // The angle comes first, then the length: angle 0 points along the first axis, which gives (2,
    // 0).
    const std::array<float, 2> v = polar_vector(0.0f, 2.0f);
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v[1], 0.0f);
}

}  // namespace
