// What the battle changes directly in the saved game data: a summoned
// valet's level and the latest-result section.
#include "battle/resolver/record_touches.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/tests/battle_test_support.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"

namespace {

namespace data = vessik::data;
namespace logic = vessik::battle::logic;

// Works on the game's shared data sections, with unit records that differ only in the bit that
// allows a given level.
class RecordTouchesTest : public battle_test::UnitTablesTest {
protected:
    static constexpr std::int32_t kTakesLevel = 400;  // byte 73 bit 2
    // Its byte is 0xFB, every bit except bit 2 (value 4), so no other bit of the byte can be what
    // allows the level.
    static constexpr std::int32_t kKeepsOwn = 401;
    static constexpr std::int32_t kNoRecord = 402;

    void SetUp() override {
        UnitTablesTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 400\nkind 1\nsize 1\nflags73 4\n"
            "record\nid 401\nkind 1\nsize 1\nflags73 0xFB\n");
    }
};

TEST_F(RecordTouchesTest, TheGivenLevelIsStoredOnlyWhenTheValetsRecordAllowsIt) {
    const data::level_t given{7, 9, 1234};
    // The result tells three outcomes apart: 1 when the level is stored, -1 when the record exists
    // but keeps its own level, and 0 when there is no record at all.
    const struct {
        const char* name;
        std::int32_t id;
        std::int32_t result;
        bool has_record;
        bool stored;
    } cases[] = {
        {"allowed: the record is made and takes the level", kTakesLevel, 1, true, true},
        {"bit 2 of byte 73 clear: made, keeps its own level", kKeepsOwn, -1, true, false},
        {"no btUnit record: nothing to store in", kNoRecord, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(logic::summon_set_valet_level(c.id, given), c.result);
        const data::valet_record_t* record = data::find_valet(c.id);
        ASSERT_EQ(record != nullptr, c.has_record);
        if (record == nullptr) continue;
        // The three fields are folded into one truth value, so a row that stores nothing only
        // requires that they do not all match the given level.
        EXPECT_EQ(record->level == 7 && record->best_level == 9 && record->experience == 1234,
                  c.stored);
    }
}

TEST_F(RecordTouchesTest, StoringInAnOwnedRecordMarksItsSectionForTheNextSave) {
    data::sections().dvalet.change()[kTakesLevel] = {2, 3, 40, {}, 0};
    // Without this encoding the bytes would already be stale from the edit above, and the later
    // check could not show that the call marked them.
    data::sections().dvalet.bytes();  // encoded: the stored bytes are current
    ASSERT_TRUE(data::sections().dvalet.bytes_valid());
    EXPECT_EQ(logic::summon_set_valet_level(kTakesLevel, {5, 6, 70}), 1);
    EXPECT_FALSE(data::sections().dvalet.bytes_valid());
    const data::valet_record_t* record = data::find_valet(kTakesLevel);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->level, 5);
    EXPECT_EQ(record->best_level, 6);
    EXPECT_EQ(record->experience, 70);
}

TEST_F(RecordTouchesTest, TouchingTheLoadedResultDecodesItAndMarksItStale) {
    data::sections().result.change().result = 3;
    // A copy, because the section is cleared on the next line and then given these bytes back,
    // which leaves it loaded but not yet decoded.
    const std::vector<std::uint8_t> saved = data::sections().result.bytes();
    data::sections().result.clear();
    data::sections().result.set_stored_bytes(saved.data(), saved.data() + saved.size());
    ASSERT_FALSE(data::sections().result.decoded());

    logic::touch_result_section();
    EXPECT_TRUE(data::sections().result.decoded());
    EXPECT_FALSE(data::sections().result.bytes_valid());
    // The stored 3 survives: the touch has to decode the old contents before it marks the bytes
    // stale, or the next save would lose them.
    EXPECT_EQ(data::sections().result.get().result, 3);
}

}  // namespace
