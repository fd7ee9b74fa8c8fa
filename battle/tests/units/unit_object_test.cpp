// Floor objects and units: ids, seeds, the reseed and names.
#include "battle/units/unit_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/actions/knockback_record.h"
#include "battle/acts/act_unit.h"
#include "battle/tests/battle_test_support.h"
#include "battle/tests/unit_double.h"
#include "data/items/item.h"
#include "data/records/master_tables.h"
#include "data/records/passive_table.h"
#include "platform/win/clock.h"

namespace {

namespace unit = vessik::battle::unit;

// Checks how floor objects get their ids, seeds and names, and that records taken from the game
// tables outlive the tables. The clock here returns a settable tick value, so the reseed's step
// count can be worked out by hand. The record tests follow one order: write tables, build a value
// that refers to them, unload the tables, then read through the value. Building must come before
// the unload, since the point is that the value itself keeps its records readable.
class fixed_clock_t final : public win::ClockSource {
public:
    // At 1000 counts a second one count is a millisecond, so the counter and Ticks() agree on the
    // time.
    bool QueryFrequency(std::int64_t* frequency) override {
        *frequency = 1000;
        return true;
    }
    bool QueryCounter(std::int64_t* count) override {
        *count = ticks;
        return true;
    }
    win::Dword Ticks() override { return ticks; }
    win::Dword ticks = 0;
};

using test_unit_t = battle_test::unit_double_t<unit::unit_t>;

using UnitObjectTest = battle_test::BattleTest;

TEST_F(UnitObjectTest, IdsTakeTheLowSerialBitsAndTheFirstIs0x20000001) {
    std::int32_t counter = 1;
    // The id is made from the counter's value before the step, so a counter of 1 gives the first
    // id and is left at 2.
    EXPECT_EQ(unit::next_object_id(counter), 0x20000001u);
    EXPECT_EQ(unit::next_object_id(counter), 0x20000002u);
    EXPECT_EQ(counter, 3);
    // Only the low 24 bits, here 7, are joined to 0x20000000. A counter of 7 would therefore give
    // the same id.
    counter = 0x05000007;
    EXPECT_EQ(unit::next_object_id(counter), 0x20000007u) << "bits above 24 never reach the id";
}

TEST_F(UnitObjectTest, ANewUnitsSeedComesFromTheFloorSeedByItsId) {
    std::int32_t counter = 1;
    const vessik::battle::seed_t zero{};
    const unit::unit_args_t args =
        unit::unit_t::args_new(nullptr, counter, {}, {3, 4}, 2, zero, 0x0001);
    // An all-zero floor seed still yields a nonzero engine state: these two words stand in for it.
    EXPECT_EQ(args.seeds.high, 0x0139408Du);
    EXPECT_EQ(args.seeds.low, 0xCBBF7A44u);

    // Making the arguments advanced the counter. The id decides which seed word is picked and how
    // far it is moved, so the worked numbers below need the counter back at 1.
    counter = 1;
    // id 0x20000001: (id / 7) % 4 = 0 and (id / 7) % 32 = 4 for the high
    // word, id % 4 = 1 and id % 31 = 17 for the low word.
    const vessik::battle::seed_t seed{0x00000001u, 0x00000100u, 0, 0};
    const unit::unit_args_t seeded =
        unit::unit_t::args_new(nullptr, counter, {}, {3, 4}, 2, seed, 0x0001);
    // Word 0 of the floor seed is 1, and moving it up 4 places gives 0x10. For the low word, word
    // 1 is 0x100, and 17 places up gives 0x02000000.
    EXPECT_EQ(seeded.seeds.high, 0x00000010u);
    EXPECT_EQ(seeded.seeds.low, 0x02000000u);

    const test_unit_t made(seeded);
    EXPECT_EQ(made.id(), 0x20000001u);
    // The far edges are exclusive, so the cell (3, 4) is written as 3, 4, 4, 5.
    EXPECT_EQ(made.area(), (unit::area_t{3, 4, 4, 5})) << "a unit without record is one cell";
}

TEST_F(UnitObjectTest, TheReseedStepsByTheCounterAndTheClock) {
    fixed_clock_t clock;
    // The clock source is global and this clock is a local, so it must be taken out again before
    // the test returns.
    win::SetClockSourceForTesting(&clock);
    const struct {
        std::uint32_t counter;
        win::Dword ticks;
        std::uint64_t steps;
    } cases[] = {{0, 0, 0}, {5, 0, 5}, {0, 55 * 3, 3}, {12, 55, 0}, {20, 55 * 2, 9}};
    for (const auto& c : cases) {
        clock.ticks = c.ticks;
        // Set anew for each case, because the reseed itself advances the counter.
        unit::set_reseed_counter_for_testing(c.counter);
        vessik::battle::engine64_t state{0xCBBF7A44u, 0x0139408Du};
        unit::reseed_state(state);
        vessik::battle::engine64_t expected{0xCBBF7A44u, 0x0139408Du};
        EXPECT_EQ(state, expected.discard(c.steps)) << c.counter << " " << c.ticks;
    }
    win::SetClockSourceForTesting(nullptr);
    unit::set_reseed_counter_for_testing(0);
}

TEST_F(UnitObjectTest, ATrapShowsItsLimitedTurnsAndAnUnnamedObjectItsRecordId) {
    // The record has no name, so the log falls back to the record id, while the display name shows
    // nothing but a turn limit.
    WriteRecords("table btUnit\nrecord\nid 150\nkind 3\n");
    unit::object_args_t args;
    args.record = info::find_unitinf(150);
    const unit::ltrap_t unlimited(args, 0, false, unit::kUnlimitedTurns);
    EXPECT_EQ(unlimited.display_name(), "");
    EXPECT_EQ(unlimited.log_name(), "R(150)");
    const unit::ltrap_t limited(args, 0, false, 3);
    EXPECT_EQ(limited.display_name(), "(3)");
}

using UnitRecordTest = battle_test::UnitTablesTest;

TEST_F(UnitRecordTest, AUnitKeptPastItsTablesUnloadStillReadsItsRecords) {
    // The two records differ in size, base stat and flags, so a read that lands in the wrong one
    // is noticed.
    WriteRecords(
        "table btUnit\n"
        "record\nid 200\nkind 1\nsize 2\nbase_stat[0] 40\n"
        "record\nid 201\nkind 1\nsize 1\nbase_stat[0] 70\nflags70 2\n");
    std::int32_t counter = 1;
    auto kept = std::make_shared<test_unit_t>(unit::unit_t::args_new(
        nullptr, counter, info::find_unitinf(200), {3, 4}, 2, vessik::battle::seed_t{}, 0x0001));
    // Changing form replaces the current record and leaves the base record at 200, so the unit now
    // has two records to keep.
    ASSERT_TRUE(kept->set_form(info::find_unitinf(201), false, false, 0));

    // A new game or a load unloads every table while something may still
    // hold a unit of the old battle.
    UnloadUnitTables();
    EXPECT_EQ(kept->base_record().id(), 200);
    EXPECT_EQ(kept->base_record().size(), 2);
    EXPECT_EQ(kept->current_record().id(), 201);
    EXPECT_FLOAT_EQ(kept->current_record().base_stat(0), 70.0f);
    EXPECT_EQ(kept->current_record().flags70(), 2);

    // The next user reads the table again, apart from the kept records.
    EXPECT_EQ(info::find_unitinf(200).id(), 200);
    // Equal ids but different records: the lookup loaded a fresh copy and did not return the one
    // the unit holds.
    EXPECT_NE(info::find_unitinf(200), kept->base_record());
}

// What a battle keeps of its units past a game-data reset (a new game or a
// load unloads every table): each kept value still reads its own records
// after the unload. Without the hold the read lands in freed records, which
// the address sanitizer reports.
class KeptRecordTest : public UnitRecordTest {
protected:
    // A unit whose conditions are a plain table the test reads.
    struct conditioned_unit_t final : test_unit_t {
        using test_unit_t::test_unit_t;
        // Both accessors return the member table, so what the unit adds to its conditions can be
        // read directly by the test.
        const vessik::data::timed_passives_t* conditions() const override { return &table; }
        vessik::data::timed_passives_t* conditions_mutable() override { return &table; }
        vessik::data::timed_passives_t table;
    };

    void SetUp() override {
        UnitRecordTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 200\nkind 1\nsize 2\nbase_stat[0] 40\n"
            "record\nid 0x21000001\nkind 6\n");
        // The learn entry leads from unit 200 to skill 7001, which the unit then picks as its
        // basic attack.
        WriteRecords(
            "table btMaster\nrecord\nid 200\nlearn_skill[0] 7001\nlearn_from[0] 0\n"
            "learn_to[0] 99\n");
        WriteRecords("table btSkill\nrecord\nid 7001\narea_range_id 0x22000033\n");
        WriteRecords("table btCondition\nrecord\nid 0x24000015\nduration_min[0] 4\n");
        WriteRecords("table btPassive\nrecord\nid 0x24000015\nkind 40\nparam[0] 9\n");
        std::int32_t counter = 1;
        // Made while the tables are loaded; each test unloads them afterwards.
        kept = std::make_unique<conditioned_unit_t>(
            unit::unit_t::args_new(nullptr, counter, info::find_unitinf(200), {3, 4}, 2,
                                   vessik::battle::seed_t{}, 0x0001));
    }

    std::unique_ptr<conditioned_unit_t> kept;
};

TEST_F(KeptRecordTest, AUnitsCachedBasicAttackReadsItsSkill) {
    // This first call looks the skill up and fills the cache. It has to run before the unload, or
    // the later reads would not test a kept record.
    ASSERT_EQ(kept->basic_attack().skill_id, 7001u);
    UnloadUnitTables();
    EXPECT_EQ(kept->basic_attack().skill.id(), 7001);
    EXPECT_EQ(kept->basic_attack().skill.area_range_id(), 0x22000033u);
}

TEST_F(KeptRecordTest, AUnitsConditionReadsItsPassiveAndConditionRecords) {
    ASSERT_TRUE(kept->add_passive(info::conditioninf_by_id(0x24000015), 3).exists);
    UnloadUnitTables();
    ASSERT_EQ(kept->table.size(), 1u);
    // One condition entry refers to two tables, the passive and the condition, and both must stay
    // readable.
    EXPECT_EQ(kept->table.begin()->second.record.param(0), 9);
    EXPECT_EQ(kept->table.begin()->second.condition.duration_min(0, 0), 4);
}

TEST_F(KeptRecordTest, APassiveTablesEntryReadsItsRecord) {
    vessik::data::unordered_multimap_ex passives;
    // Here the table stands alone with no unit around it, so its entry has to keep the record by
    // itself.
    passives.add_passive_records(0x24000015, 2);
    UnloadUnitTables();
    ASSERT_EQ(passives.size(), 1u);
    EXPECT_EQ(passives.begin()->second.first.record.kind(), 40);
    EXPECT_EQ(passives.begin()->second.second, 2u);
}

// The unit records that acts carry to the screen: the unit's own view and
// the collision record of a knock-back.
TEST_F(KeptRecordTest, AnActsCopyOfAUnitReadsItsRecord) {
    const vessik::battle::act::pre_unit_t viewed(*kept);
    // The knock-back record is built from the same unit but carries its own unit info, so it is
    // checked separately.
    const std::unique_ptr<vessik::battle::act::crash_record_t> crash =
        vessik::battle::logic::make_knockback_record(*kept, {});
    UnloadUnitTables();
    EXPECT_EQ(viewed.info.size(), 2);
    EXPECT_EQ(crash->info.size(), 2);
    EXPECT_FLOAT_EQ(crash->info.base_stat(0), 40.0f);
}

TEST_F(KeptRecordTest, AnItemReadsItsMasterRecord) {
    const vessik::data::item_t item =
        vessik::data::item_t::make(info::find_unitinf(0x21000001).bytes(), 0);
    // The item starts from the record's raw bytes, so the copy must keep those bytes readable as
    // well.
    const vessik::data::item_t copy = item;
    UnloadUnitTables();
    // Stops here on null, since the next line reads through the pointer.
    ASSERT_NE(copy.master, nullptr);
    EXPECT_EQ(info::unitinf_t(copy.master).kind(), 6);
}

}  // namespace
