// The battle parameters read from "btParam" and their queries.
#include "data/rules/param_store.h"

#include <gtest/gtest.h>

#include "data/records/master_tables.h"
#include "data/tests/item_test_support.h"
#include "tools/doc_json_reader.h"

namespace {

using data_test::Record;

class ParamStoreTest : public data_test::DataTest {
protected:
    // Converts the JSON text to the binary document form and writes it as the loose parameter
    // file. Call it before the first query or unload the tables afterwards, because the store
    // keeps what it read. A failed ASSERT leaves only this helper, not the test that called it.
    void WriteParams(const std::string& json) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        json_to_doc_options_t options;
        ASSERT_TRUE(json_to_doc(json, options, bytes, error)) << error;
        WriteLoose("data/btParam.dat", std::string(bytes.begin(), bytes.end()));
    }
};

// An index into an array moves on from text to the next number: "rate" at 0 skips "x" and gives 5,
// "distance" at 1 skips "y" and gives 2.5. An index past the end takes the last element. Where no
// number is found, the given default answers.
TEST_F(ParamStoreTest, NumbersByKeyAndIndex) {
    WriteParams(R"({"7": {"life": 3, "rate": ["x", 5, 6], "distance": [1, "y", 2.5],
                         "none": "text", "empty": []},
                   "-2": {"life": 4}, "abc": {"life": 9}, "8": 5})");
    const doc_node_t& table = info::param_by_id(7);
    struct Case {
        const char* key;
        std::uint32_t index;
        double expected;
    };
    const Case cases[] = {
        {"life", 0, 3},       {"rate", 0, 5},  {"rate", 2, 6},     {"distance", 1, 2.5},
        {"distance", 9, 2.5}, {"none", 0, -1}, {"missing", 0, -1}, {"empty", 0, -1},
    };
    for (const Case& c : cases) {
        // The index is passed as a callable, which the lookup calls to learn the element wanted.
        EXPECT_EQ(info::param_number_at(
                      table, c.key, [&] { return c.index; }, -1),
                  c.expected)
            << c.key << " at " << c.index;
    }
    EXPECT_EQ(info::param_number(table, "rate", -1), 5) << "[text, 5] gives 5";
    EXPECT_EQ(info::param_number(info::param_by_id(-2), "life", -1), 4);
    // A lenient conversion would read "abc" as 0 and file its table under that id.
    EXPECT_TRUE(info::param_by_id(0).empty()) << "a key that is no number maps nothing";
    EXPECT_TRUE(info::param_by_id(8).empty()) << "a value that is no table maps nothing";
    // "rate" is an array, so the index is asked for, and calling the empty function throws.
    EXPECT_THROW(info::param_number_at(table, "rate", {}, -1), std::bad_function_call);
}

// A key is the weight of the ids below it. Sharing divides it by their number: 30 over three ids
// is 10 each, and 10 * 3 + 2.5 = 32.5. Without sharing each id gets the full 30, which makes 92.5.
// The keys "-1" and "" are no positive numbers and are left out.
TEST_F(ParamStoreTest, DeliverableWeightsShareAmongTheirIds) {
    // Units 11 and 12 get a master record and 13 does not, which matters only to the last query.
    WriteLoose("data/btUnit.dat", data_test::Fld1(76, item_test::Unit(11, 1).bytes() +
                                                          item_test::Unit(12, 1).bytes()));
    // Indexes 0 and 2 point at elements that are no tables, so the search moves on to the next
    // table.
    WriteParams(R"({"1": {"deliverable": [5, {"30": [11, 12, 13], "-1": 11, "": 12, "2.5": 11},
                                          "x", {"4": 99}]}})");
    const doc_node_t& table = info::param_by_id(1);
    struct Case {
        std::uint32_t index;
        bool share;
        std::vector<std::pair<double, std::int32_t>> entries;
        double sum;
    };
    const Case cases[] = {
        {0, true, {{10, 11}, {10, 12}, {10, 13}, {2.5, 11}}, 32.5},
        {1, false, {{30, 11}, {30, 12}, {30, 13}, {2.5, 11}}, 92.5},
        {2, false, {{4, 99}}, 4},
        {9, false, {{4, 99}}, 4},  // past the end: the last element, a table
    };
    for (const Case& c : cases) {
        const auto list = info::deliverable_ids(table, c.index, c.share);
        std::vector<std::pair<double, std::int32_t>> entries;
        for (const auto& e : list.entries) entries.emplace_back(e.weight, e.value);
        EXPECT_EQ(entries, c.entries) << c.index;
        EXPECT_EQ(list.sum, c.sum) << c.index;
    }
    // Ids without a unit record are dropped together with their weight: 30 + 30 + 2.5 = 62.5. The
    // deliverable list above makes no such check and keeps 13 and 99.
    const auto units = info::weighted_ids(table, 0);
    EXPECT_EQ(units.entries.size(), 3u) << "13 has no unit record";
    EXPECT_EQ(units.sum, 62.5);
}

// The first query finds no file, and that empty answer is kept too, so a file written later stays
// unseen until the unload.
TEST_F(ParamStoreTest, NoFileGivesDefaultsAndTheUnloadReadsAgain) {
    EXPECT_TRUE(info::param_by_id(1).empty());
    EXPECT_EQ(info::param_number(info::param_by_id(1), "life", 7), 7);
    EXPECT_TRUE(info::deliverable_ids(info::param_by_id(1), 0, true).entries.empty());
    WriteParams(R"({"1": {"life": 2}})");
    EXPECT_TRUE(info::param_by_id(1).empty()) << "kept until the tables unload";
    info::unload_master_tables();
    EXPECT_EQ(info::param_number(info::param_by_id(1), "life", 7), 2);
}

}  // namespace
