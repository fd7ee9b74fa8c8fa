// Timed passive tables: turns, erasures, merging and the saved form.
#include "data/rules/timed_passives.h"

#include <gtest/gtest.h>

#include "data/records/master_tables.h"
#include "data/rules/passive_queries.h"
#include "data/save/data_store.h"
#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using data_test::Record;
using item_test::PassiveOf;

constexpr std::int32_t kPoison = 0x24000010;  // no flags
constexpr std::int32_t kSleep = 0x24000011;   // held with the hold flag; erasable, marked, skipped
constexpr std::int32_t kStone = 0x24000012;   // lasts
constexpr std::int32_t kUnhalved = 0x24000004;

// kPoison and kUnhalved both get zero in all three flag bytes, so the escape of kUnhalved from
// halving follows from its id and not from a flag in the record.
std::string Condition(std::int32_t id, std::uint8_t flags50, std::uint8_t flags,
                      std::uint8_t flags52) {
    return Record(54).I32(0, id).U8(50, flags50).U8(51, flags).U8(52, flags52).bytes();
}
class TimedPassivesTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btCondition", 54,
                   Condition(kUnhalved, 0, 0, 0) + Condition(kPoison, 0, 0, 0) +
                       Condition(kSleep, 0, 0x46, 0x04) + Condition(kStone, 0x20, 0, 0));
        // Passive 2 has two levels with different conditions, so one id covers both the flagged
        // poison entry (level 0, kind 6) and the sleep entry (level 1, kind 7). Passive 9 is never
        // a timed entry here: its record targets kPoison and only feeds the step weights. No
        // record has id 77, which the tests use for an entry without a record.
        WriteTable("btPassive", 48,
                   PassiveOf(1, 0, 0, 5) + PassiveOf(2, 0, kPoison, 6, /*flags=*/0x01) +
                       PassiveOf(2, 1, kSleep, 7) + PassiveOf(3, 0, kStone, 8) +
                       PassiveOf(4, 0, kUnhalved, 9) +
                       PassiveOf(9, 0, 0, 1, 0, /*target=*/kPoison, /*factor=*/0.5f));
    }
    // The entry of a passive record with a duration.
    static timed_passive_t Entry(std::int32_t id, std::int32_t level, double remaining) {
        timed_passive_t entry{id, level, {}, {}, remaining};
        // The range holds the records of every level of the id, so the level must pick among them.
        // When none fits, as for id 77, both record and condition stay empty.
        for (const info::passiveinf_t record : info::passive_table().equal_range(id))
            if (record.level() == level) entry.record = record;
        if (entry.record) entry.condition = info::conditioninf_by_id(entry.record.condition_id());
        return entry;
    }
    static timed_passives_t Table(const std::vector<timed_passive_t>& entries) {
        timed_passives_t table;
        // The kind is the key of the table. An entry without a record goes under 0, which is why
        // the expected kind lists below start with 0 whenever id 77 is in the table.
        for (const timed_passive_t& e : entries) table.emplace(e.record ? e.record.kind() : 0, e);
        return table;
    }
    // Sorting frees the comparison from the iteration order of the table. Level and kind are
    // dropped, so the two entries of passive 2 can be told apart only by their remaining turns.
    static std::vector<std::pair<std::int32_t, double>> Left(const timed_passives_t& table) {
        std::vector<std::pair<std::int32_t, double>> left;
        for (const auto& [kind, entry] : table) left.emplace_back(entry.id, entry.remaining);
        std::sort(left.begin(), left.end());
        return left;
    }
};

TEST_F(TimedPassivesTest, TickOfOneRecordEndsBelowMinusATenth) {
    struct Case {
        double remaining;
        bool kept;
    };
    // One tick takes off 1. 0.5 becomes -0.5 and is erased, while 1.0 becomes 0.0 and 0.95 becomes
    // -0.05, and both stay. An entry at zero is therefore still in the table until a later tick.
    for (const Case c : {Case{0.5, false}, Case{1.0, true}, Case{0.95, true}}) {
        timed_passives_t table = Table({Entry(1, 0, c.remaining), Entry(3, 0, 0.0)});
        const erase_result_t result = tick_passives_of_record(table, 1);
        EXPECT_EQ(result.erased, !c.kept) << c.remaining;
        // The kinds are gathered before the erasure, so both are listed even if an entry goes. The
        // entry of record 3 stands at 0.0 and would end if it were ticked, so the size check also
        // shows that other ids are left alone.
        EXPECT_EQ(result.kinds_before, (std::vector<info::passive>{5, 8}));
        EXPECT_EQ(table.size(), c.kept ? 2u : 1u) << c.remaining;
    }
    // The tick asks for id 1, yet the entry of id 77 goes too, with 5 turns left, because it has
    // no record.
    timed_passives_t without_record = Table({Entry(77, 0, 5.0)});
    EXPECT_TRUE(tick_passives_of_record(without_record, 1).erased);
}

TEST_F(TimedPassivesTest, TickByWeightHoldsHalvesAndReportsErasedIds) {
    unordered_multimap_ex modifiers;
    modifiers.add_passive_records(9, 2);  // poison steps 1 + 2 x 0.5
    struct Case {
        const char* name;
        bool hold, halve;
        double sleep;
        std::vector<std::pair<std::int32_t, double>> left;
        std::vector<std::int32_t> erased_ids;
    };
    // Poison steps by 2, so 3.0 becomes 1.0, and halving cuts the step to 1, which leaves 2.0.
    // Sleep goes from 1.0 to 0.0 in a plain turn, stays at 1.0 when held and ends at 0.5 when
    // halved. Entry 1 has no condition and keeps its full step even in the halved case. Starting
    // from 0.5, sleep reaches -0.5 and is erased.
    const Case cases[] = {
        {"plain turn", false, false, 1.0, {{1, 1.0}, {2, 0.0}, {2, 1.0}, {3, 2.0}, {4, 1.0}}, {}},
        {"held sleep", true, false, 1.0, {{1, 1.0}, {2, 1.0}, {2, 1.0}, {3, 2.0}, {4, 1.0}}, {}},
        {"halved", false, true, 1.0, {{1, 1.0}, {2, 0.5}, {2, 2.0}, {3, 2.0}, {4, 1.0}}, {}},
        {"sleep ends", false, false, 0.5, {{1, 1.0}, {2, 1.0}, {3, 2.0}, {4, 1.0}}, {kSleep}},
    };
    for (const Case& c : cases) {
        // 1: no condition; 2/0: poison, 3 turns; 2/1: sleep; 3: stone lasts;
        // 4: never halved; 77: no record, erased at once.
        timed_passives_t table = Table({Entry(1, 0, 2.0), Entry(2, 0, 3.0), Entry(2, 1, c.sleep),
                                        Entry(3, 0, 2.0), Entry(4, 0, 2.0), Entry(77, 0, 9.0)});
        std::vector<std::int32_t> erased;
        // The result is true in every case, even when no turns run out, because the entry of id 77
        // is erased each time.
        EXPECT_TRUE(
            tick_passives_by_weight(table, c.hold, modifiers.sum_by_record(1), c.halve, &erased)
                .erased)
            << c.name;
        EXPECT_EQ(Left(table), c.left) << c.name;
        // The list takes condition ids and not passive ids: the end of sleep reports kSleep, not
        // 2. The erased entry of id 77 has no condition and is not reported.
        EXPECT_EQ(erased, c.erased_ids) << c.name;
    }
}

TEST_F(TimedPassivesTest, ErasuresMergeAndSavedForm) {
    const auto table = [] {
        return Table({Entry(1, 0, 1.0), Entry(2, 0, 2.0), Entry(2, 1, 3.0), Entry(77, 0, 4.0)});
    };
    struct Case {
        const char* name;
        erase_result_t (*erase)(timed_passives_t&);
        std::vector<std::pair<std::int32_t, double>> left;
    };
    // The first two erasures also drop the entry of id 77, although neither its id nor a flag asks
    // for it. The erasure by condition keeps it and removes only the sleep entry, so a caller
    // can't count on every erasure to clear entries without a record.
    const Case cases[] = {
        {"of record 2",
         [](timed_passives_t& t) { return erase_passives_of_record(t, 2); },
         {{1, 1.0}}},
        {"flagged", erase_flagged_passives, {{1, 1.0}, {2, 3.0}}},
        {"by condition", erase_condition_passives, {{1, 1.0}, {2, 2.0}, {77, 4.0}}},
    };
    for (const Case& c : cases) {
        timed_passives_t t = table();
        const erase_result_t result = c.erase(t);
        EXPECT_TRUE(result.erased) << c.name;
        EXPECT_EQ(result.kinds_before, (std::vector<info::passive>{0, 5, 6, 7})) << c.name;
        EXPECT_EQ(Left(t), c.left) << c.name;
    }

    timed_passives_t target = Table({Entry(3, 0, 1.0)});
    // Only the sleep entry is marked, so it alone joins the target, with its 3.0 turns. The
    // returned kinds are those the target held before the merge, hence 8 without 7.
    const auto kinds = merge_marked_passives(target, table(), /*skip=*/false);
    EXPECT_EQ(kinds.first, (std::vector<info::passive>{8}));
    EXPECT_EQ(Left(target), (std::vector<std::pair<std::int32_t, double>>{{2, 3.0}, {3, 1.0}}));
    timed_passives_t skipped;
    merge_marked_passives(skipped, table(), /*skip=*/true);
    EXPECT_TRUE(skipped.empty()) << "the sleep condition has the skip bit";

    packer_t out;
    encode_timed_passives(table(), out);
    const std::vector<std::uint8_t> bytes = out.finish();
    const doc_node_t root = open_section_document(bytes);
    timed_passives_t read;
    // The entry of id 77 must survive the round trip as well, under kind 0, so decoding may not
    // drop an entry because its record is not found.
    decode_timed_passives(root.at(0), root.at(1), root.at(2), read);
    EXPECT_EQ(Left(read), Left(table()));
    EXPECT_EQ(sorted_keys(read), (std::vector<info::passive>{0, 5, 6, 7}));
    // Left() hides level and condition, so this loop checks that the sleep entry has its condition
    // again after decoding.
    for (const auto& [kind, entry] : read)
        if (entry.id == 2 && entry.level == 1) {
            EXPECT_EQ(entry.condition.id(), kSleep);
        }
}

TEST_F(TimedPassivesTest, StatusPassivesAreSavedAndJoinThePartyTotals) {
    const unordered_multimap_ex& party = passive_registry();
    EXPECT_FALSE(status_passives());
    EXPECT_TRUE(passive_totals(6, party).empty());
    EXPECT_EQ(sections().status, nullptr) << "a query creates no status record";

    const timed_passives_t written =
        Table({Entry(2, 0, 2.5), Entry(2, 0, 1.0), Entry(3, 0, 4.0), Entry(77, 0, 1.0)});
    set_status_passives(written);
    // The saved bytes read back into the same table.
    const std::vector<std::uint8_t> bytes = sections().status->bytes();
    sections().status->set_stored_bytes(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(status_passives());
    EXPECT_EQ(Left(*status_passives()), Left(written));

    const unordered_multimap_ex other;
    const timed_passives_t none;
    struct Case {
        const char* name;
        const unordered_multimap_ex* table;
        const timed_passives_t* extra;
        info::passive kind;
        std::uint32_t count;
    };
    // Neither table has an entry of kind 6 itself, so the count comes from the timed entries: the
    // two of passive 2 give 2. The party reference was fetched before the status was set, and an
    // empty extra brings the count to 0, so the status entries are looked up during the query and
    // not stored in the party table.
    for (const Case c : {Case{"party takes the status", &party, nullptr, 6, 2},
                         Case{"one entry of another kind", &party, nullptr, 8, 1},
                         Case{"another table does not", &other, nullptr, 6, 0},
                         Case{"a given extra replaces the status", &party, &none, 6, 0},
                         Case{"a given extra counts", &other, &written, 6, 2}}) {
        std::uint32_t count = 0;
        for (const auto& [record, n] : passive_totals(c.kind, *c.table, c.extra)) count += n;
        EXPECT_EQ(count, c.count) << c.name;
    }
    // The passive test asks the same status entries, once each.
    for (const auto& [table, extra, calls] :
         {std::tuple{&party, static_cast<const unordered_multimap_ex*>(nullptr), 2},
          std::tuple{&other, static_cast<const unordered_multimap_ex*>(nullptr), 0},
          std::tuple{&party, &other, 0}}) {
        int seen = 0;
        // The callback stays false for up to nine calls, so the scan isn't cut short and the
        // number of calls equals the number of entries visited.
        EXPECT_FALSE(test_passive(
            6, *table, [&](const info::passiveinf_t&) { return ++seen > 9; }, extra));
        EXPECT_EQ(seen, calls);
    }
}

}  // namespace
