// Game style, difficulty records and the drop tables they select.
#include "data/rules/game_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tests/data_test_support.h"
#include "script/script_variables.h"

namespace {

using data_test::Record;
using vessik::data::game_style;
using vessik::data::set_game_style;

std::string Drop(std::uint32_t id, std::uint8_t style_bits, std::int16_t lo = 1,
                 std::int16_t hi = 99, std::int32_t step = 1) {
    Record r(36);
    r.Put(0, id, 4)
        .Put(4, static_cast<std::uint16_t>(lo), 2)
        .Put(6, static_cast<std::uint16_t>(hi), 2);
    r.I32(8, step).U8(32, style_bits);
    // One weight row: 100% over every level.
    r.Put(16, 0, 2).Put(18, 99, 2).Put(20, 100, 2).Put(22, 100, 2);
    return r.bytes();
}

// Only the id and one float are set, since the tests look difficulty records up by id alone.
std::string Difficulty(std::int32_t id) {
    return Record(196).I32(0, id).F32(12, 2.0f).bytes();
}

// Fills `bytes` with a record that has a single weight row and returns a record reading from that
// buffer. The vector must outlive the result and must not be resized, because the record holds no
// bytes of its own.
info::droppedinf_t WeightRow(std::vector<std::uint8_t>& bytes, std::int16_t lo, std::int16_t hi,
                             std::int16_t from, std::int16_t to) {
    bytes.assign(36, 0);
    const std::int16_t row[] = {lo, hi, from, to};
    for (int k = 0; k < 4; ++k) {
        bytes[16 + 2 * k] = static_cast<std::uint8_t>(row[k]);
        // The values go in low byte first. The cast to unsigned before the shift keeps negative
        // percents well defined: -30 is 0xFFE2, stored as E2 then FF.
        bytes[17 + 2 * k] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(row[k]) >> 8);
    }
    return info::droppedinf_t(bytes.data());
}

// Game style, script variables and the current difficulty are global state that outlives a test,
// so the fixture puts all three back after each one.
class GameModeTest : public data_test::DataTest {
protected:
    void TearDown() override {
        vessik::data::reset_game_style();
        reset_script_variables_for_testing();
        info::reset_current_difficulty();
        DataTest::TearDown();
    }
};

// The cases pin the limits of the rank. Style 2 raises rank 0 to 1, rank 7 comes down to 3 and
// rank -4 comes up to 0. The flag affects only the adjusted rank, where a stored 3 becomes 1;
// without it both ranks are equal.
TEST_F(GameModeTest, SetGameStyleRaisesAndAdjustsTheRank) {
    struct case_t {
        std::int32_t style, rank;
        bool flag;
        std::int32_t want_rank, want_adjusted;
    };
    const case_t cases[] = {
        {2, 0, false, 1, 1}, {0, 0, true, 0, 0},   {1, 7, true, 3, 1},
        {3, 2, false, 2, 2}, {0, -4, false, 0, 0},
    };
    for (const case_t& c : cases) {
        // The third argument must come back unchanged as `maze_param`, whatever happens to the
        // rank.
        set_game_style(c.style, c.rank, 55, c.flag);
        EXPECT_EQ(game_style().maze_rank, c.want_rank) << c.style << "/" << c.rank;
        EXPECT_EQ(game_style().maze_rank_adjusted, c.want_adjusted) << c.style << "/" << c.rank;
        EXPECT_EQ(game_style().maze_param, 55);
        EXPECT_EQ(game_style().style_valid, 1);
    }
    EXPECT_EQ(vessik::data::style_name(2), "_rouge");
    // A style without a name answers its number as text.
    EXPECT_EQ(vessik::data::style_name(7), "7");
}

// Candidates come from two tables: the one of the difficulty first, then the one of the style,
// leaving out ids the difficulty table already holds. The first argument of the list functions is
// the difficulty, the second the level.
TEST_F(GameModeTest, DifficultyRecordsOverrideTheStyleTableWhenAvailable) {
    WriteTable("btDropped", 36, Drop(0x01000002, 0) + Drop(0x01000004, 0));
    WriteTable("btDroppedkodoku1", 36, Drop(0x01000001, 0) + Drop(0x01000003, 0));
    // 0x01000001 is available in the third style only, 0x01000005 only
    // outside the first and third styles.
    WriteTable("btDroppedeasy", 36,
               Drop(0x01000001, 0x80, 5, 5) + Drop(0x01000005, 0x01) + Drop(0x29000001, 0x81));
    // Style 3 reads "btDroppedkodoku1", while style 2 further down reads "btDropped".
    set_game_style(3, 2, 0, false);
    // 0x01000001 stands in both tables but is listed once. 0x01000005 is missing because its style
    // bits bar it from style 3.
    EXPECT_EQ(info::drop_candidates(1, 5), (std::vector<std::uint32_t>{0x01000001, 0x01000003}));
    // The difficulty record's window (5..5) replaces the style record's.
    EXPECT_EQ(info::drop_candidates(-1, 6), (std::vector<std::uint32_t>{0x01000003}));
    set_game_style(2, 0, 0, false);
    // The order matters here: 0x01000005 from the difficulty table precedes the two style records,
    // which keep their table order.
    EXPECT_EQ(info::drop_candidates(1, 5),
              (std::vector<std::uint32_t>{0x01000005, 0x01000002, 0x01000004}));
    // The tables also hold trap ids, but this list takes only top byte 0x29, so one record with
    // weight 1.0 remains.
    const info::drop_weights_t weights = info::drop_records_for_difficulty(1, 5);
    ASSERT_EQ(weights.entries.size(), 1u);
    EXPECT_EQ(weights.entries[0].value, 0x29000001u);
    EXPECT_DOUBLE_EQ(weights.sum, 1.0);
    // This lookup takes no difficulty and finds the id in the table of the current style.
    EXPECT_EQ(info::dropped_for_mode_find(0x01000004).id(), 0x01000004u);
}

// The top byte of a drop id sorts it into one list: 0x00 extras, 0x01 traps,
// 0x26 stops, 0x29 stoppers' lottery; every other non-negative id is an item;
// 0x2a and negative ids are in none.
TEST_F(GameModeTest, TheIdsTopByteSortsTheDropRecordsIntoTheLists) {
    // The ids sit at the edges of the classes: 0x00FFFFFF is the last extra, 0x2B000008 comes
    // right after the excluded 0x2A, 0x7F000001 has the highest non-negative top byte, and
    // 0x81000007 is negative as a signed id.
    const std::uint32_t ids[] = {0x00000003, 0x00FFFFFF, 0x01000002, 0x06000001,
                                 0x25000009, 0x26000004, 0x29000005, 0x2A000006,
                                 0x2B000008, 0x7F000001, 0x81000007};
    std::string records;
    for (const std::uint32_t id : ids) records += Drop(id, 0);
    // No table is written for difficulty 0, so the records of "btDropped" alone fill the lists.
    WriteTable("btDropped", 36, records);

    using ids_t = std::vector<std::uint32_t>;
    const ids_t extras = {0x00000003, 0x00FFFFFF};
    const ids_t traps = {0x01000002};
    const ids_t items = {0x06000001, 0x25000009, 0x2B000008, 0x7F000001};
    // The expected ids keep the order of the table, so a list that sorted or regrouped its records
    // would fail as well.
    const struct {
        const char* name;
        ids_t (*list)(std::int32_t, std::int32_t);
        ids_t expected;
    } id_lists[] = {
        {"extra", info::drop_plain_candidates, extras},
        {"trap", info::drop_candidates, traps},
        {"item", info::drop_other_candidates, items},
        {"stop", info::drop_stop_candidates, {0x26000004}},
    };
    for (const auto& c : id_lists) EXPECT_EQ(c.list(0, 5), c.expected) << c.name;

    const struct {
        const char* name;
        info::drop_weights_t (*list)(std::int32_t, std::int32_t);
        ids_t expected;
    } weighted_lists[] = {
        {"extra", info::drop_plain_list, extras},
        {"trap", info::drop_list, traps},
        {"item", info::drop_list_for, items},
        {"stopper", info::drop_records_for_difficulty, {0x29000005}},
    };
    for (const auto& c : weighted_lists) {
        const info::drop_weights_t list = c.list(0, 5);
        ids_t values;
        for (const auto& entry : list.entries) values.push_back(entry.value);
        EXPECT_EQ(values, c.expected) << c.name;
        // Each record made by Drop weighs 1.0, so the four items must sum to 4.0.
        EXPECT_DOUBLE_EQ(list.sum, static_cast<double>(c.expected.size())) << c.name;
    }
}

// Each table holds one record with an id of its own, so the id found tells which table answered.
// Values of -2 and below share the very easy table, -1 and 1 share the easy one, 0 is normal, and
// 2 and 99 both give nightmare.
TEST_F(GameModeTest, DifficultyValueSelectsItsDropTable) {
    WriteTable("btDroppedveryeasy", 36, Drop(0x01000010, 1));
    WriteTable("btDroppedeasy", 36, Drop(0x01000011, 1));
    WriteTable("btDroppednormal", 36, Drop(0x01000012, 1));
    WriteTable("btDroppedhard", 36, Drop(0x01000013, 1));
    WriteTable("btDroppednightmare", 36, Drop(0x01000014, 1));
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {-7, 0x01000010}, {-2, 0x01000010}, {-1, 0x01000011}, {1, 0x01000011},
        {0, 0x01000012},  {2, 0x01000014},  {99, 0x01000014},
    };
    for (const auto& [difficulty, id] : cases) {
        const auto records = info::dropped_for_difficulty(difficulty);
        ASSERT_EQ(records.size(), 1u) << difficulty;
        EXPECT_EQ(records[0].id(), id) << difficulty;
        // The find function takes the id first and the difficulty second.
        EXPECT_TRUE(info::dropped_for_difficulty_find(id, difficulty)) << difficulty;
    }
}

// Covers the level window, the weight interpolation and the group ids on records made by hand,
// without a table file.
TEST_F(GameModeTest, LevelWindowAndWeights) {
    std::vector<std::uint8_t> bytes(36, 0);
    bytes[4] = 3;  // level_lo
    bytes[6] = 9;  // level_hi
    bytes[8] = 3;  // level_step
    const info::droppedinf_t window(bytes.data());
    std::vector<std::int32_t> passing;
    for (std::int32_t level = 0; level <= 12; ++level)
        if (info::drop_level_window(window, level)) passing.push_back(level);
    // Level 12 also falls on the step but lies above the upper bound of 9, and 0 lies below the
    // lower bound of 3.
    EXPECT_EQ(passing, (std::vector<std::int32_t>{3, 6, 9}));
    // The change reaches `window` because it reads from this buffer. Level 3 passed a moment ago,
    // so only the step can refuse it now.
    bytes[8] = 0;  // a step of 0 never passes
    EXPECT_FALSE(info::drop_level_window(window, 3));

    std::vector<std::uint8_t> row;
    const info::droppedinf_t rising = WeightRow(row, 10, 20, 50, 150);
    EXPECT_DOUBLE_EQ(info::interpolate_percent(rising, 10), 0.5);
    // Level 15 is halfway from 10 to 20, so the percent is 50 + 100 * 5 / 10 = 100, a weight of
    // 1.0. Level 21 is outside the row and weighs 0.
    EXPECT_DOUBLE_EQ(info::interpolate_percent(rising, 15), 1.0);
    EXPECT_DOUBLE_EQ(info::interpolate_percent(rising, 20), 1.5);
    EXPECT_DOUBLE_EQ(info::interpolate_percent(rising, 21), 0.0);
    std::vector<std::uint8_t> flat_bytes;
    // A row of one level has a span of 0, which must not be divided by, and its negative percent
    // is raised to 0.
    const info::droppedinf_t negative = WeightRow(flat_bytes, 1, 1, -30, -30);
    EXPECT_DOUBLE_EQ(info::interpolate_percent(negative, 1), 0.0);

    // Without the flag 20 is added, so 3 gives 23 and 19 gives 39; with it 3 stays 3. Group 10
    // answers 0 instead of 30.
    EXPECT_EQ(info::drop_group_id(3, false), 23u);
    EXPECT_EQ(info::drop_group_id(3, true), 3u);
    EXPECT_EQ(info::drop_group_id(19, false), 39u);
    EXPECT_EQ(info::drop_group_id(10, false), 0u);
}

// A value without a record of its own takes the nearest lower one, so 2 finds 1 and 100 finds 3.
// Below the lowest id the lowest record answers, so -5 finds -2. The value -1 counts as 1 and does
// not fall to -2.
TEST_F(GameModeTest, DifficultyRecordForAValue) {
    EXPECT_EQ(info::difficultyinf_for(5).multiplier(0), 1.0f);  // empty table
    EXPECT_EQ(info::difficultyinf_for(5).reward_rate(), 1.0f);
    WriteTable("btDifficulty", 196, Difficulty(-2) + Difficulty(1) + Difficulty(3));
    // The reads above already loaded the empty table, so it must be unloaded before the written
    // one can be found.
    info::unload_master_tables();
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {-5, -2}, {-2, -2}, {-1, 1}, {1, 1}, {2, 1}, {3, 3}, {100, 3},
    };
    for (const auto& [value, id] : cases)
        EXPECT_EQ(info::difficultyinf_for(value).id(), id) << value;
    // No record of id 0: the default record.
    EXPECT_EQ(info::difficultyinf_for(0).multiplier(0), 1.0f);
    WriteTable("btDifficulty", 196, Difficulty(4));
    info::unload_master_tables();
    // With 4 as the only id, both values lie below it and take it as the lowest record.
    EXPECT_EQ(info::difficultyinf_for(-9).id(), 4);
    EXPECT_EQ(info::difficultyinf_for(2).id(), 4);
}

// The current record follows the scenario's script variable "Difficulty".
TEST_F(GameModeTest, CurrentDifficultyFollowsTheScriptVariable) {
    WriteTable("btDifficulty", 196, Difficulty(-2) + Difficulty(4));
    info::unload_master_tables();
    EXPECT_EQ(info::current_difficultyinf().id(), 0) << "unset reads 0: the default record";
    // Nothing is reset or unloaded between the changes of the variable; the next read has to
    // notice the new value by itself.
    SetScriptVar("Difficulty", 7);
    EXPECT_EQ(info::current_difficultyinf().id(), 4);
    SetScriptVar("Difficulty", -9);
    EXPECT_EQ(info::current_difficultyinf().id(), -2);
}

// Unloading the tables forgets the cached record with them: the next read
// finds the record in the table loaded anew, never in the released one.
TEST_F(GameModeTest, CurrentDifficultyIsReadAnewAfterTheTablesUnload) {
    WriteTable("btDifficulty", 196, Difficulty(4));
    info::unload_master_tables();
    SetScriptVar("Difficulty", 7);
    // This read fills the cache. The variable stays 7 from here on, so a cache checked only
    // against the variable would go on answering record 4.
    ASSERT_EQ(info::current_difficultyinf().id(), 4);
    WriteTable("btDifficulty", 196, Difficulty(6));
    info::unload_master_tables();
    EXPECT_EQ(info::current_difficultyinf().id(), 6);
}

}  // namespace
