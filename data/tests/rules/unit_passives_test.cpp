// Unit passive tables, their queries and the derived stats.
#include "data/rules/unit_passives.h"

#include <gtest/gtest.h>

#include "data/records/valet_records.h"
#include "data/rules/passive_queries.h"
#include "data/rules/passive_visitors.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_io.h"
#include "data/tests/item_test_support.h"

namespace {

using namespace vessik::data;
using data_test::Record;
using item_test::Unit;

constexpr std::int32_t kHero = 5;
constexpr std::int32_t kHelper = 6;
constexpr std::int32_t kPlain = 7;  // opts out of the default passive
constexpr std::int32_t kBand = 0x21000004;
constexpr std::int32_t kLeaderPassive = 0x2C000009;

// The level is fixed at 0, and the kind comes before the condition, the other way round from
// PassiveOf, because most records here need no condition.
std::string PassiveRecord(std::int32_t id, std::int32_t kind, std::int32_t condition = 0,
                          std::uint8_t flags = 0, std::int32_t target = 0, float additive = 0.0f,
                          float multiplier = 0.0f) {
    return item_test::PassiveOf(id, 0, condition, kind, flags, target, additive, multiplier);
}

class UnitPassivesTest : public item_test::ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        WriteTable("btUnit", 76,
                   Unit(kHero, 1).bytes() + Unit(kHelper, 1).bytes() +
                       Unit(kPlain, 1).U8(72, 0x04).bytes() +
                       Unit(kBand, 9, 0, 0, /*flags69=*/0x04).bytes());
        // Each source of passives has kinds of its own, so a list of kinds tells where the entries
        // came from: 10 to 12 from the hero, 61 and 62 from the band, 13 from the default, 20 from
        // the common passive and 21 from the leader's. The helper has no record and shows only
        // what others add.
        WriteTable("btPassive", 48,
                   PassiveRecord(kHero, 10) + PassiveRecord(kHero, 11, 0x24000007) +
                       PassiveRecord(kHero, 12, 0x24000008, /*flags=*/0x04) +
                       PassiveRecord(kPlain, 10) + PassiveRecord(kBand, 61) +
                       PassiveRecord(kBand, 62) + PassiveRecord(kDefaultUnitPassive, 13) +
                       PassiveRecord(kCommonUnitPassive, 20) + PassiveRecord(kLeaderPassive, 21));
    }
    static std::vector<info::passive> Kinds(std::int32_t unit, std::vector<std::int32_t> conditions,
                                            bool with_default) {
        // passives_of fills the slot once and then returns what is in it, so each call needs a
        // fresh slot. With a shared one, every case would see the table of the first.
        std::shared_ptr<unordered_multimap_ex> slot;
        return sorted_keys(*passives_of(slot, info::find_unitinf(unit), conditions, with_default));
    }
};

TEST_F(UnitPassivesTest, UnitTablesHoldTheRecordsWhoseConditionHolds) {
    struct Case {
        const char* name;
        std::int32_t unit;
        std::vector<std::int32_t> conditions;
        bool with_default;
        std::vector<info::passive> kinds;
    };
    // Kind 10 has no condition and is in every list. Kind 11 needs 0x24000007 to be present, while
    // kind 12, with flag 0x04, needs 0x24000008 to be absent. Kind 13 comes from the default
    // passive and needs both the argument and a unit that does not opt out.
    const Case cases[] = {
        {"no conditions: the inverted one holds", kHero, {}, true, {10, 12, 13}},
        {"its condition present", kHero, {0x24000007}, true, {10, 11, 12, 13}},
        {"inverted condition present", kHero, {0x24000008}, false, {10}},
        {"record opts out of the default", kPlain, {}, true, {10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kinds(c.unit, c.conditions, c.with_default), c.kinds) << c.name;

    std::shared_ptr<unordered_multimap_ex> slot;
    const auto first = passives_of(slot, info::find_unitinf(kHero), {}, true);
    // The second call names another unit and no default, yet gets the same table. A filled slot
    // wins over all the other arguments, so the owner of the slot must empty it when they change.
    EXPECT_EQ(passives_of(slot, info::find_unitinf(kPlain), {}, false), first) << "cached";
}

TEST_F(UnitPassivesTest, BuildAddsCommonLeaderAndSharedWornPassives) {
    // Entry 15 holds the leader's passive and entry 16 the unit that receives it, so kind 21 shows
    // up for the hero and not for the helper.
    set_ivalue(15, kLeaderPassive);
    set_ivalue(16, kHero);
    item_t band = Make(kBand);
    // For a worn item this field holds the wearer's id, which makes the helper the owner of the
    // band.
    band.count_or_owner = kHelper;
    sections().items.change().items.push_back(band);
    struct Case {
        std::int32_t unit;
        std::vector<info::passive> kinds;
    };
    // Kinds 11 and 12 are both in the hero's list although no conditions are given, so this
    // builder adds conditional records untested. The default passive, kind 13, is not added here
    // either.
    const Case cases[] = {
        {kHero, {10, 11, 12, 20, 21, 61}},  // the band's kind 62 stays with its wearer
        {kHelper, {20, 61, 62}},
    };
    for (const Case& c : cases) {
        unordered_multimap_ex table;
        build_unit_passives(table, c.unit);
        EXPECT_EQ(sorted_keys(table), c.kinds) << c.unit;
    }
}

TEST_F(UnitPassivesTest, QueriesCountEachEntryByItsCount) {
    unordered_multimap_ex table;
    table.add_passive_records(kHero, 2);
    unordered_multimap_ex extra;
    extra.add_passive_records(kHero, 5);
    EXPECT_TRUE(sum_passives(99, table).empty());
    // The two queries weigh the extra table differently. The sum counts its entry once, giving 2 +
    // 1 = 3, while test_passive calls back for its full count, 2 + 5 = 7. Both tables hold the
    // same record, so the sum has a single key.
    const auto sums = sum_passives_filtered(10, table, &extra);
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums.begin()->second, 3u) << "2 in the table, 1 per entry of the extra table";
    int calls = 0;
    EXPECT_FALSE(test_passive(
        10, table,
        [&](const info::passiveinf_t&) {
            ++calls;
            return false;
        },
        &extra));
    EXPECT_EQ(calls, 7);
    calls = 0;
    // A true result from the callback ends the scan at once, so only two calls are made.
    EXPECT_TRUE(test_passive(10, table, [&](const info::passiveinf_t&) { return ++calls == 2; }));
    EXPECT_EQ(calls, 2);
    // The visitors see every count of every entry and let the scan go on.
    std::map<const std::uint8_t*, std::uint32_t> counts;
    EXPECT_FALSE(test_passive(10, table, info::passive_counter(counts), &extra));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts.begin()->second, 7u);
    // Kind 11 is found in the table, 99 in the given list, and the last query finds it in neither.
    EXPECT_TRUE(has_passive_in_either(11, {}, table));
    EXPECT_TRUE(has_passive_in_either(99, {99}, table));
    EXPECT_FALSE(has_passive_in_either(99, {98}, table));
}

TEST_F(UnitPassivesTest, CachedTablesFollowTheActivePlayerAndTheItems) {
    // Entry 0 names the active player. For that unit, valet_passives returns the registry itself
    // and not an equal copy, which the comparison of addresses below checks.
    set_ivalue(0, kHero);
    const unordered_multimap_ex& party = passive_registry();
    EXPECT_EQ(&valet_passives(kHero), &party);
    EXPECT_EQ(sorted_keys(party), (std::vector<info::passive>{10, 11, 12, 20}));
    const unordered_multimap_ex& helper = valet_passives(kHelper);
    EXPECT_EQ(sorted_keys(helper), (std::vector<info::passive>{20}));

    item_t band = Make(kBand);
    band.count_or_owner = kHelper;
    // Changing the section this way doesn't move the item change counter, so the cached tables
    // stay as they were. Code that alters worn items must call invalidate_items() before the
    // passives follow.
    sections().items.change().items.push_back(band);
    EXPECT_EQ(sorted_keys(valet_passives(kHelper)), (std::vector<info::passive>{20}))
        << "cached while the items did not change";
    invalidate_items();
    EXPECT_EQ(sorted_keys(valet_passives(kHelper)), (std::vector<info::passive>{20, 61, 62}));
    // The active player's table is rebuilt as well and gains the shared kind 61 from the helper's
    // band, without 62.
    EXPECT_EQ(sorted_keys(passive_registry()), (std::vector<info::passive>{10, 11, 12, 20, 61}));
}

TEST_F(UnitPassivesTest, YoukonLevelsAddTheirPassives) {
    WriteTable("btPassive", 48,
               PassiveRecord(0x2C010101, 31) + PassiveRecord(0x2C010102, 32) +
                   PassiveRecord(0x2C010103, 33) + PassiveRecord(0x2C010201, 34) +
                   PassiveRecord(0x2C010301, 35));
    // A level brings the records of all levels up to it: the 2 in second place adds kinds 31 and
    // 32, the 0 in third place leaves out 34, and the 1 in last place adds 35. The 9 in first
    // place adds nothing here.
    valet_entry(kHelper, 1).first->youkon = {9, 2, 0, 1};
    unordered_multimap_ex table;
    with_youkon_passives(table, kHelper);
    EXPECT_EQ(sorted_keys(table), (std::vector<info::passive>{31, 32, 35}));
    unordered_multimap_ex none;
    with_youkon_passives(none, 0x22000077);
    EXPECT_TRUE(none.empty()) << "an unknown valet has no youkon";
    // The ids rise by one per level, so without a stop level 0x101 of this line would reach
    // 0x2C010201, which is kind 34 of the next line. The stop also spares a loop of two billion
    // steps.
    valet_entry(kHelper, 1).first->youkon = {0, 0x7FFFFFFF, 0, 0};
    unordered_multimap_ex broken;
    with_youkon_passives(broken, kHelper);
    EXPECT_EQ(sorted_keys(broken), (std::vector<info::passive>{31, 32, 33}))
        << "a broken save's huge level stops at the last level with an id";
}

TEST(SignedTripleTest, PositiveMustEqualNegativeMustDifferZeroMatchesAll) {
    struct Case {
        std::array<std::int32_t, 3> pattern, ids;
        bool matches;
    };
    // With the pattern 5, -3, 0 the first id must be 5, the second anything but 3, and the third
    // is free. The last case uses -2147483647 because its negation still fits in 32 bits, which
    // that of the lowest value would not.
    const Case cases[] = {
        {{5, -3, 0}, {5, 2, 9}, true},
        {{5, -3, 0}, {5, 3, 9}, false},
        {{5, -3, 0}, {4, 2, 9}, false},
        {{0, 0, 0}, {1, 2, 3}, true},
        {{0, 0, -2147483647}, {0, 0, 2147483647}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_signed_triple(c.pattern, c.ids), c.matches)
            << c.pattern[0] << "," << c.pattern[1] << "," << c.pattern[2];
}

TEST_F(UnitPassivesTest, StatsGrowByLevelAndTheConfiguration) {
    // At level 1 nothing is added, whatever the factors are.
    EXPECT_EQ(grown_stats({10, 1, 2, 3}, 1, {1, 1, 1, 1}, {1, 1, 1, 1}), (stats4_t{10, 1, 2, 3}));
    // Level 3: s1 + 2 x (s1 x m) + a x (2 + 3).
    EXPECT_EQ(grown_stats({10, 1, 2, 3}, 3, {0.5, 0, 0, 1}, {1, 0, 2, 0}),
              (stats4_t{25, 1, 12, 9}));
    EXPECT_EQ(grown_stats({1, 0, 0, 0}, 2147483647, {1, 0, 0, 0}, {0, 0, 0, 0}),
              grown_stats({1, 0, 0, 0}, 32767, {1, 0, 0, 0}, {0, 0, 0, 0}))
        << "a broken level stops at the highest cap";

    std::vector<std::string> config = data_test::ConfigElements();
    // These two values return in the cases below: 2 as the shift in level and 0.5 as the weight of
    // the hit point bonus.
    config[118] = data_test::Int(2);
    config[120] = data_test::Double(0.5);
    WriteConfig(config);
    WriteTable("btGrow", 72,
               Record(72).I32(0, 1).Put(8, 0x3FF0000000000000u, 8).bytes());  // factor 1.0 on hp
    const info::growinf_t growth = info::growinf_by_id(1);
    const stats4_t base{10, 0, 0, 0};
    struct Case {
        const char* name;
        bool f1, f2, f3;
        double hp;
    };
    // The plain case gives 10 + 3 x 10 = 40. With f1 the level rises to 6, so 10 + 5 x 10 = 60,
    // times 1.02 makes 61.2. With f2 and f3 growth stays at level 4, and the bonus uses level 4 -
    // 2 = 2, so 40 x 1.01 = 40.4.
    const Case cases[] = {
        {"plain growth to level 4", false, false, false, 40},
        {"f1: grown to 6, hit points by level 4", true, false, false, 60 * (1 + 0.5 * 0.04)},
        {"f2 and f3: grown to 4, hit points by level 2", false, true, true, 40 * (1 + 0.5 * 0.02)},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(compute_stats(4, c.f1, c.f2, c.f3, base, &growth)[0], c.hp) << c.name;
    EXPECT_EQ(compute_stats(4, false, false, false, base, nullptr), base) << "no growth record";

    // Offset 40 links the unit to growth record 1 and offset 44 holds its base hit points, so
    // level 3 gives 10 + 2 x 10 = 30.
    WriteTable("btUnit", 76, Unit(kHelper, 1).I32(40, 1).F32(44, 10.0f).bytes());
    valet_entry(kHelper, 1).first->level = 3;
    EXPECT_EQ(valet_growth_values(kHelper), (stats4_t{30, 0, 0, 0})) << "level 3, factor 1.0";
}

TEST_F(UnitPassivesTest, StatModifiersAndHelpers) {
    WriteTable("btPassive", 48,
               PassiveRecord(1, 1, 0, 0, /*target=*/2, /*additive=*/1.0f, /*multiplier=*/0.5f) +
                   PassiveRecord(1, 1, 0, 0, /*target=*/9, 100.0f));
    unordered_multimap_ex table;
    table.add_passive_records(1, 2);
    // Target 2 is the zero-based index of the stat. Each count adds 4 x 0.5 + 1 = 3 to the
    // original value 4, so two counts give 10 and do not compound. Target 9 is not one of the four
    // stats and changes nothing.
    EXPECT_EQ(apply_stat_passives({1, 1, 4, 1}, table), (stats4_t{1, 1, 4 + (2 + 1) * 2, 1}));
    double sum_a = 0.0, sum_b = 0.0;
    EXPECT_FALSE(test_passive(1, table, info::passive_sum_a(sum_a)));
    EXPECT_FALSE(test_passive(1, table, info::passive_sum_b(sum_b)));
    // The sums ignore the target, so the second record counts too: 2 x (1 + 100) = 202 and 2 x 0.5
    // = 1.
    EXPECT_EQ(sum_a, 202.0);
    EXPECT_EQ(sum_b, 1.0);
    EXPECT_EQ(add_double4({1, 2, 3, 4}, {4, 3, 2, 1}), (stats4_t{5, 5, 5, 5}));
    struct Case {
        double x, x0, x1, y0, y1, y;
    };
    // Values of x outside the range take the nearer end, also when y falls from 100 to 0. In the
    // last case x0 equals x1, where a plain formula would divide by zero, and the result is y1.
    const Case cases[] = {{5, 0, 10, 0, 100, 50},
                          {20, 0, 10, 0, 100, 100},
                          {-1, 0, 10, 100, 0, 100},
                          {3, 3, 3, 1, 2, 2}};
    for (const Case& c : cases) EXPECT_EQ(clamped_lerp(c.x, c.x0, c.x1, c.y0, c.y1), c.y) << c.x;
}

TEST(IoForwarderTest, AsksTheCapturedInterfaceOrAnswersFalseWithoutOne) {
    data_testing::fake_io_t io;
    struct source_t final : vessik::data::open_io_i {
        vessik::data::io_t* io = nullptr;
        vessik::data::io_t* open_io() override { return io; }
    } source;
    source.io = &io;
    EXPECT_FALSE(info::io_forwarder()()) << "no interface: no passive";
    vessik::data::set_data_io(&source);
    const info::io_forwarder registered;
    // The forwarder keeps the interface it found when made, so it still answers after this call.
    // The source is a local object, so it also must not stay registered past the end of the test.
    vessik::data::set_data_io(nullptr);
    for (const bool has : {false, true}) {
        // The flag changes after the forwarders' interface is set up, so the answer is asked for
        // at each call and not stored.
        io.passive_107 = has;
        EXPECT_EQ(registered(), has) << "the interface open when made";
        EXPECT_EQ(info::io_forwarder(&io)(), has);
    }
    // The fake still says true after the loop, so this false comes from having no interface.
    EXPECT_FALSE(info::io_forwarder()());
}

}  // namespace
