// The steal candidates: which drop records the game style admits, how the
// difficulty table hides the style table's records of the same id, and
// which records can never be taken.
#include "battle/actions/steal_candidates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/tests/battle_test_support.h"
#include "data/rules/game_style.h"

namespace {

namespace data = vessik::data;
namespace logic = vessik::battle::logic;

// A drop record of `id` with a flat weight of `percent` at every level.
std::string Drop(const std::string& id, int percent, int style_bits = 0) {
    return "record\nid " + id + "\nweight_lo[0] 1\nweight_hi[0] 99\nweight_from[0] " +
           std::to_string(percent) + "\nweight_to[0] " + std::to_string(percent) + "\nstyle_bits " +
           std::to_string(style_bits) + "\n";
}
std::string Thing(const std::string& id, int kind, int group) {
    return "record\nid " + id + "\nkind " + std::to_string(kind) + "\nmodel_id " +
           std::to_string(group) + "\n";
}

constexpr std::int32_t kGroup = 5;

class StealCandidatesTest : public battle_test::UnitTablesTest {
protected:
    void SetUp() override {
        UnitTablesTest::SetUp();
        // Kinds 6 and 11 are the ends of the range that may be taken.
        WriteRecords("table btUnit\n" + Thing("0x00000100", 7, kGroup) +
                     Thing("0x01000001", 7, kGroup) + Thing("0x21000001", 7, kGroup) +
                     Thing("0x21000002", 6, kGroup) + Thing("0x21000003", 11, kGroup) +
                     Thing("0x21000004", 12, kGroup) + Thing("0x21000005", 5, kGroup) +
                     Thing("0x21000006", 7, kGroup + 1) + Thing("0x26000001", 7, kGroup) +
                     Thing("0x29000001", 7, kGroup) + Thing("0x2A000001", 7, kGroup));
        // Difficulty 0's table: 0x21000001 for the plain style; 0x21000003
        // admitted but weightless; 0x21000002 for style 1 at rank 1 only.
        WriteRecords("table btDroppednormal\n" + Drop("0x01000001", 100, 0x01) +
                     Drop("0x21000001", 50, 0x01) + Drop("0x21000002", 100, 0x10) +
                     Drop("0x21000003", 0, 0x01));
        // The style tables of the plain style and of style 3 hold the same.
        const std::string style_table =
            Drop("0x00000100", 100) + Drop("0x01000001", 100) + Drop("0x21000001", 100) +
            Drop("0x21000002", 100) + Drop("0x21000003", 30) + Drop("0x21000004", 100) +
            Drop("0x21000005", 100) + Drop("0x21000006", 100) + Drop("0x26000001", 100) +
            Drop("0x29000001", 100) + Drop("0x2A000001", 100);
        WriteRecords("table btDropped\n" + style_table);
        WriteRecords("table btDroppedkodoku1\n" + style_table);
    }

    static std::vector<std::pair<std::int32_t, double>> Taken(const logic::steal_request_t& r) {
        std::vector<std::pair<std::int32_t, double>> taken;
        for (const auto& entry : r.candidates.entries)
            taken.emplace_back(entry.value ? entry.value.id() : 0, entry.weight);
        return taken;
    }
};

TEST_F(StealCandidatesTest, TheStyleAdmitsDifficultyRecordsThatHideTheStyleTablesOwn) {
    struct row_t {
        const char* name;
        std::int32_t style;
        std::int32_t rank;
        std::vector<std::pair<std::int32_t, double>> taken;
    };
    const row_t rows[] = {
        // Bit 0x01: 0x21000001 comes from the difficulty table, and the
        // weightless 0x21000003 there still hides the style table's.
        {"plain style", 0, 0, {{0x21000001, 0.5}, {0x21000002, 1.0}}},
        // No record of the difficulty table has style 3's bit 0x80: none
        // counts or hides, so every valid style-table record is tested.
        {"style 3 at rank 2", 3, 2, {{0x21000001, 1.0}, {0x21000002, 1.0}, {0x21000003, 0.3}}},
    };
    for (const row_t& row : rows) {
        data::set_game_style(row.style, row.rank, 0, false);
        logic::steal_request_t request;
        request.level = 10;
        request.group = kGroup;
        logic::steal_candidates(0, request);
        EXPECT_EQ(Taken(request), row.taken) << row.name;
        double sum = 0.0;
        for (const auto& [id, weight] : row.taken) sum += weight;
        EXPECT_DOUBLE_EQ(request.candidates.sum, sum) << row.name;
    }
}

TEST_F(StealCandidatesTest, CandidatesAreAppendedToWhatTheListHolds) {
    logic::steal_request_t request;
    request.level = 10;
    request.group = kGroup;
    request.candidates.entries.push_back({0.25, info::unitinf_t()});
    request.candidates.sum = 0.25;
    logic::steal_candidates(0, request);
    EXPECT_EQ(Taken(request), (std::vector<std::pair<std::int32_t, double>>{
                                  {0, 0.25}, {0x21000001, 0.5}, {0x21000002, 1.0}}));
    EXPECT_DOUBLE_EQ(request.candidates.sum, 1.75);

    // Another group or a level without weight takes nothing.
    logic::steal_request_t other;
    other.level = 10;
    other.group = kGroup + 2;
    logic::steal_candidates(0, other);
    EXPECT_TRUE(other.candidates.entries.empty());
    logic::steal_request_t low;
    low.level = 0;
    low.group = kGroup;
    logic::steal_candidates(0, low);
    EXPECT_TRUE(low.candidates.entries.empty());
    EXPECT_EQ(low.candidates.sum, 0.0);
}

}  // namespace
