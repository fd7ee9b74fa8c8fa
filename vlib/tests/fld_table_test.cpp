// Master tables and documents loaded from the data folder.
#include "vlib/fld_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vlib/doc_load.h"
#include "vlib/doc_reader.h"
#include "vlib/tests/vlib_test_support.h"

namespace {

// Writes small files under the data folder and reads them back through fld_t, vdl_load_table and
// vdl_load, checking the records, the log and the exceptions. Fld1 builds the bytes of a table
// file, and CountingTable counts the load and release calls that ensure_loaded and fld_unload lead
// to. The hold tests keep one load's memory alive across an unload, so that old and fresh records
// can be told apart by address.
class DataLoadTest : public vlib_test::VlibTest {};

// After the four letters come three words, low byte first: total file size, record size and record
// count. Fld1(4, "aaaabbbbcccc") writes 28, 4 and 3. The record size is a divisor here, so it must
// not be zero.
std::string Fld1(std::uint32_t record_size, const std::string& records) {
    std::string out = "FLD1";
    for (std::uint32_t v : {static_cast<std::uint32_t>(16 + records.size()), record_size,
                            static_cast<std::uint32_t>(records.size() / record_size)}) {
        for (int k = 0; k < 4; ++k) out += static_cast<char>(v >> (8 * k));
    }
    return out + records;
}

class CountingTable : public fld_t {
public:
    CountingTable() : fld_t("item", true, 4) {}
    // A plain int, so it relies on loads not overlapping; the concurrent test reads it after
    // joining its threads.
    int loads = 0;
    int releases = 0;

protected:
    void load() override {
        ++loads;
        fld_t::load();
    }
    void release() override {
        ++releases;
        fld_t::release();
    }
};

TEST_F(DataLoadTest, TableLoadsOnceAndUnloadReleasesOnce) {
    WriteLoose("data/item.dat", Fld1(4, "aaaabbbbcccc"));
    CountingTable table;
    EXPECT_TRUE(table.not_loaded());
    // Unloading a table that was never loaded must not reach release().
    fld_unload(table);
    EXPECT_EQ(table.releases, 0);
    table.ensure_loaded();
    table.ensure_loaded();
    EXPECT_EQ(table.loads, 1);
    ASSERT_NE(table.records_begin(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table.records_begin()),
                          table.records_end() - table.records_begin()),
              "aaaabbbbcccc");
    fld_unload(table);
    fld_unload(table);
    EXPECT_EQ(table.releases, 1);
    EXPECT_TRUE(table.not_loaded());
    EXPECT_EQ(table.records_begin(), nullptr);
    // An unloaded table stays usable: the next use reads the file again, which makes the second
    // load.
    table.ensure_loaded();
    EXPECT_EQ(table.loads, 2);
    EXPECT_EQ(Log(), L"");
}

TEST_F(DataLoadTest, AHoldKeepsTheRecordsPastAnUnloadAndTheNextUseLoadsAfresh) {
    WriteLoose("data/item.dat", Fld1(4, "aaaabbbb"));
    CountingTable table;
    EXPECT_EQ(table.hold(), nullptr) << "nothing loaded, nothing held";
    table.ensure_loaded();
    const std::shared_ptr<const void> hold = table.hold();
    // A raw pointer owns nothing; it is the hold above that keeps these bytes readable after the
    // unload.
    const std::uint8_t* kept = table.records_begin();
    fld_unload(table);
    EXPECT_EQ(table.records_begin(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept), 8), "aaaabbbb");
    table.ensure_loaded();
    // The first copy is still held, so its memory cannot be reused and the new address must
    // differ.
    EXPECT_NE(table.records_begin(), kept);
    EXPECT_NE(table.hold(), hold);
}

TEST_F(DataLoadTest, AViewHoldsItsTableOnlyWhileItLiesAmongTheLoadedRecords) {
    WriteLoose("data/item.dat", Fld1(4, "aaaabbbb"));
    CountingTable table;
    const std::uint8_t other[4] = {};
    EXPECT_EQ(table.hold_of(other), nullptr) << "nothing loaded";
    table.ensure_loaded();
    const std::uint8_t* first = table.records_begin();
    EXPECT_EQ(table.hold_of(first), table.hold());
    EXPECT_EQ(table.hold_of(first + 4), table.hold()) << "the second record";
    // The end is exclusive: of eight bytes, offsets 0 to 7 belong to the table and offset 8 does
    // not.
    EXPECT_EQ(table.hold_of(table.records_end()), nullptr) << "past the last record";
    EXPECT_EQ(table.hold_of(other), nullptr) << "bytes of another source";
    EXPECT_EQ(table.hold_of(nullptr), nullptr);
    // Held, so that the fresh copy cannot lie where the old records lay.
    const std::shared_ptr<const void> kept = table.hold();
    fld_unload(table);
    table.ensure_loaded();
    // The old bytes are still alive through `kept`, but they lie outside the records the table has
    // now.
    EXPECT_EQ(table.hold_of(first), nullptr) << "a view taken before the unload";
}

TEST_F(DataLoadTest, ConcurrentFirstUsesLoadOnceAndAllSeeTheRecords) {
    WriteLoose("data/item.dat", Fld1(4, "aaaabbbb"));
    CountingTable table;
    std::atomic<int> seen = 0;
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        threads.emplace_back([&] {
            table.ensure_loaded();
            // Eight bytes are visible only if the records are in place when ensure_loaded returns;
            // a thread let through during another's load would not be counted.
            if (table.records_end() - table.records_begin() == 8) ++seen;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(table.loads, 1);
    EXPECT_EQ(seen, 8);
}

TEST_F(DataLoadTest, TablesWithoutContainerAndMissingTables) {
    WriteLoose("data/raw.dat", "0123456789");
    const vdl_table_t raw = vdl_load_table("raw", false, 4);
    // Ten bytes hold two whole records of four, so the range covers 8 bytes and leaves out the
    // last two.
    EXPECT_EQ(raw.end - raw.begin, 8);
    const vdl_table_t missing = vdl_load_table("none", true, 4);
    EXPECT_EQ(missing.begin, nullptr);
    EXPECT_EQ(missing.end, nullptr);
    EXPECT_NE(Log().find(L"File not found."), std::wstring::npos);
}

TEST_F(DataLoadTest, DocumentsLoadWithOptionalErrors) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the
    // letter A is one. The explicit length gives the exact byte count, 3 + 4.
    WriteLoose("data/battle.dat", std::string("\x09\x17\x01"
                                              "A\x14\x05\x80",
                                              7));
    const vdl_document_t doc = vdl_load("battle", /*lower_keys=*/true, /*raise=*/true);
    // The key is stored as "A" and found as "a" because the load was asked to lower the keys.
    EXPECT_EQ(doc_get_int(doc.root.member("a")), 5);

    WriteLoose("data/scalar.dat", "\x01");
    // Without raise, an unusable file and a missing one both come back as an empty root.
    EXPECT_TRUE(vdl_load("scalar", false, false).root.empty());
    EXPECT_TRUE(vdl_load("none", false, false).root.empty());
    const std::pair<const char*, const char*> failures[] = {
        {"none", "can't load. none"},
        {"scalar", "can't deserialize. scalar"},
    };
    for (const auto& [name, message] : failures) {
        try {
            vdl_load(name, false, true);
            // Reached when nothing was thrown. It records the failure without leaving the loop, so
            // the other name is still tried.
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

}  // namespace
