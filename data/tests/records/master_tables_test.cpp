// Master tables: lazy loading, one load until unload, the reset that keeps
// "btRaceNo", stable order by key, file order, the floor weight fix-up and
// refused files.
#include "data/records/master_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/tests/data_test_support.h"

namespace {

using data_test::Record;

// Writes table files to disk and checks what the master tables make of them. A table is read on
// its first lookup and then kept, found or not, until unload_master_tables(), so tests that change
// a file must unload before they see the change. On loading, floor weights are corrected with
// values from the battle configuration, and keyed tables are sorted so that lookups by key work. A
// file that cannot be used leaves an empty table, not an error for the caller.
class MasterTablesTest : public data_test::DataTest {};

std::string Passive(std::int32_t id, std::int32_t kind) {
    return Record(info::passiveinf_t::kRecordSize).I32(0, id).I32(12, kind).bytes();
}

std::string Unit(std::int32_t id, std::int32_t kind) {
    return Record(info::unitinf_t::kRecordSize).I32(0, id).I32(12, kind).bytes();
}

TEST_F(MasterTablesTest, TablesLoadOnFirstUseOnceUntilUnload) {
    // Unit 2 stands before unit 1 in the file, so finding 1 does not rest on the file being sorted
    // already.
    WriteTable("btUnit", 76, Unit(2, 1) + Unit(1, 6));
    EXPECT_TRUE(info::unit_table().not_loaded());
    EXPECT_EQ(info::find_unitinf(1).kind(), 6);
    // The file changes on disk; the loaded table does not read it again.
    WriteTable("btUnit", 76, Unit(1, 7));
    EXPECT_EQ(info::find_unitinf(1).kind(), 6);
    EXPECT_TRUE(info::find_unitinf(2));
    info::unload_master_tables();
    EXPECT_EQ(info::find_unitinf(1).kind(), 7);
    EXPECT_FALSE(info::find_unitinf(2));
    EXPECT_EQ(Log(), L"");
}

TEST_F(MasterTablesTest, MissingFileIsNotTriedAgainUntilUnload) {
    EXPECT_FALSE(info::conditioninf_by_id(1));
    EXPECT_EQ(info::condition_table().size(), 0u);
    EXPECT_TRUE(info::condition_table().equal_range(1).empty());
    WriteTable("btCondition", 54, Record(54).I32(0, 1).bytes());
    // The file exists by now, but the failed load counts as done, so the table stays empty. Three
    // earlier lookups and this one leave a single line in the log.
    EXPECT_FALSE(info::conditioninf_by_id(1));
    const std::wstring log = Log();
    const std::size_t first = log.find(L"File not found.");
    ASSERT_NE(first, std::wstring::npos);
    EXPECT_EQ(log.find(L"File not found.", first + 1), std::wstring::npos);
    info::unload_master_tables();
    EXPECT_TRUE(info::conditioninf_by_id(1));
}

TEST_F(MasterTablesTest, RaceNumbersSurviveTheResetAndSortByTheirWideKey) {
    const auto raceno = [](std::uint32_t lo, std::uint32_t hi, std::uint32_t value) {
        return Record(12).Put(0, lo, 4).Put(4, hi, 4).Put(8, value, 4).bytes();
    };
    // The high word orders first; the low word's top bit is no sign.
    WriteTable("btRaceNo", 12, raceno(1, 2, 10) + raceno(0x80000000u, 1, 11) + raceno(2, 1, 12));
    EXPECT_EQ(info::raceno_table().find(std::uint64_t{2} << 32 | 1).value(), 10u);
    std::vector<std::uint32_t> order;
    for (const info::racenoinf_t record : info::raceno_table().records())
        order.push_back(record.value());
    EXPECT_EQ(order, (std::vector<std::uint32_t>{12, 11, 10}));
    WriteTable("btRaceNo", 12, raceno(1, 2, 99));
    // This unload leaves the race numbers alone: the table still counts as loaded, and the value
    // stays 10 although the file now says 99.
    info::unload_master_tables();
    EXPECT_FALSE(info::raceno_table().not_loaded());
    EXPECT_EQ(info::raceno_table().find(std::uint64_t{2} << 32 | 1).value(), 10u);
}

TEST_F(MasterTablesTest, EqualKeysKeepFileOrderAndFileOrderTablesStayUnsorted) {
    WriteTable("btPassive", 48,
               Passive(5, 1) + Passive(3, 2) + Passive(5, 3) + Passive(-1, 4) + Passive(5, 5));
    std::vector<std::int32_t> kinds;
    for (const info::passiveinf_t record : info::passive_table().equal_range(5))
        kinds.push_back(record.kind());
    // The three records with id 5 were written with kinds 1, 3 and 5, and an unstable sort could
    // mix them.
    EXPECT_EQ(kinds, (std::vector<std::int32_t>{1, 3, 5}));
    // Ids compare as signed numbers, so -1 comes first and not last.
    EXPECT_EQ(info::passive_table().records()[0].id(), -1);
    EXPECT_EQ(info::passive_table().find(3).kind(), 2);
    // 4 falls between the stored ids 3 and 5; a lookup must not settle for its neighbour.
    EXPECT_FALSE(info::passive_table().find(4));
    EXPECT_TRUE(info::passive_table().equal_range(4).empty());

    WriteTable("btLevel", 12,
               Record(12).I32(8, 300).bytes() + Record(12).I32(8, 0).bytes() +
                   Record(12).I32(8, 100).bytes());
    std::vector<std::int32_t> exps;
    for (const info::levelinf_t record : info::level_table().records())
        exps.push_back(record.exp());
    // Level records keep their place in the file even where exp is out of order: 300, 0, 100.
    EXPECT_EQ(exps, (std::vector<std::int32_t>{300, 0, 100}));
}

TEST_F(MasterTablesTest, RefusedFilesGiveEmptyTables) {
    struct Case {
        const char* name;
        std::string file;
        const wchar_t* logged;
    };
    // The first file holds two records of 75 bytes where 76 are asked for. The one with no records
    // has no expected log text, and an empty text is found in any log, so its result rests on the
    // empty table.
    const Case cases[] = {
        {"wrong record size", data_test::Fld1(75, std::string(150, '\1')),
         L"element size. request size:76 recorded size:75 btUnit"},
        {"no records", data_test::Fld1(76, ""), L""},
        {"not a container", std::string(76, '\1'), L"file size. read size:76"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info::unload_master_tables();
        WriteLoose("data/btUnit.dat", c.file);
        EXPECT_EQ(info::unit_table().size(), 0u);
        // The refused files are filled with bytes of 1, so this is the id their records would have
        // had if they had been taken.
        EXPECT_FALSE(info::find_unitinf(0x01010101));
        EXPECT_NE(Log().find(c.logged), std::wstring::npos);
    }
}

// A floor record with weight mode `mode` and the given first weights.
std::string Floor(std::int32_t id, std::uint8_t mode, const std::vector<float>& weights) {
    Record record(info::floorinf_t::kRecordSize);
    record.I32(0, id).U8(156, mode);
    // Sixteen weights of four bytes run from offset 92 to 156, where the mode byte follows; slot 2
    // lies at 100.
    for (std::size_t k = 0; k < weights.size(); ++k)
        record.F32(92 + 4 * static_cast<std::uint32_t>(k), weights[k]);
    return record.bytes();
}

TEST_F(MasterTablesTest, FloorWeightFixUpMovesTheExcessOfOneSlotToTheOthers) {
    struct Case {
        const char* name;
        std::int32_t slot_entry;  // configuration value 97; -1: absent
        std::uint8_t mode;
        std::vector<float> weights;
        std::vector<float> expected;
    };
    // The configured slot counts from 1, so entry 3 means weight index 2. In the low cap case 2.5
    // exceeds 1.0 by 1.5, and the three other weights gain 0.5 each. In the high cap case the
    // excess is 0.5; the zero weight gets nothing and the two others gain 0.25. A lone weight has
    // nowhere to send its excess and keeps 2.5.
    const Case cases[] = {
        {"low cap", 3, 1, {0.5f, 0.5f, 2.5f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"high cap", 3, 2, {0.5f, 0.0f, 2.5f, 0.5f}, {0.75f, 0.0f, 2.0f, 0.75f}},
        {"mode 0", 3, 0, {0.5f, 0.5f, 2.5f, 0.5f}, {0.5f, 0.5f, 2.5f, 0.5f}},
        {"lone weight", 3, 1, {0.0f, 0.0f, 2.5f, 0.0f}, {0.0f, 0.0f, 2.5f, 0.0f}},
        {"under the cap", 3, 1, {0.5f, 0.5f, 0.75f, 0.5f}, {0.5f, 0.5f, 0.75f, 0.5f}},
        {"no slot configured", -1, 1, {0.5f, 0.5f, 2.5f, 0.5f}, {0.5f, 0.5f, 2.5f, 0.5f}},
        {"slot beyond 16", 17, 1, {0.5f, 0.5f, 2.5f, 0.5f}, {0.5f, 0.5f, 2.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> config = data_test::ConfigElements();
        if (c.slot_entry >= 0) config[97] = data_test::Int(c.slot_entry);
        config[98] = data_test::Single(1.0f);
        config[99] = data_test::Single(2.0f);
        WriteConfig(config);
        // Both the configuration and the tables must be dropped before the lookup: the weights are
        // corrected while btFloor loads, so a configuration kept from the previous case would
        // supply the wrong slot.
        battle_config().unload();
        info::unload_master_tables();
        WriteTable("btFloor", 160, Floor(7, c.mode, c.weights));
        const info::floorinf_t floor = info::floorinf_by_id(7);
        ASSERT_TRUE(floor);
        // Checks all 16 slots, so excess landing in a slot beyond the listed weights would show as
        // well.
        for (std::uint32_t k = 0; k < 16; ++k) {
            const float expected = k < c.expected.size() ? c.expected[k] : 0.0f;
            EXPECT_FLOAT_EQ(floor.weight(k), expected) << "slot " << k;
        }
    }
}

TEST_F(MasterTablesTest, FixUpRunsInFileOrderBeforeTheSort) {
    std::vector<std::string> config = data_test::ConfigElements();
    config[97] = data_test::Int(1);
    config[98] = data_test::Single(1.0f);
    WriteConfig(config);
    WriteTable(
        "btFloor", 160,
        Floor(9, 1, {3.0f, 1.0f}) + Floor(0x80000000, 0, {2.0f, 3.0f}) + Floor(8, 1, {1.0f, 1.0f}));
    const auto records = info::floor_table().records();
    ASSERT_EQ(records.size(), 3u);
    // The id with the top bit set is negative as a signed number, which moves the second record of
    // the file to the front. Its mode is 0, so its weight of 2.0 stays.
    EXPECT_EQ(records[0].id(), static_cast<std::int32_t>(0x80000000));
    EXPECT_FLOAT_EQ(records[0].weight(0), 2.0f);
    EXPECT_EQ(records[1].id(), 8);
    // Floor 9 was first in the file and is last after sorting. Its weights 3 and 1 become 1 and 3:
    // the excess of 2 went to the other slot of the same record, and the sort carried the result
    // along.
    EXPECT_FLOAT_EQ(records[2].weight(0), 1.0f);
    EXPECT_FLOAT_EQ(records[2].weight(1), 3.0f);
}

}  // namespace
