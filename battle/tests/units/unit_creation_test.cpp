// Unit creation: the mutant's substitute kind, level and flags, seeds by
// cell, the object-unit cache, the hidden actor and the bosses' death time.
#include "battle/units/unit_creation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/system/system.h"
#include "battle/tests/floor_contents_support.h"
#include "battle/units/blocking_cells.h"
#include "battle/units/enemy_unit.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;
using battle_test::kWideRoom;
using vessik::Interface::command_kind_t;

// Records 500 to 503 may turn into another kind, 504 may not, and 505 carries the flag of an
// object-like unit. The tables are written once here, and the tests differ in the floor level and
// the request they pass to Make.
class UnitCreationTest : public battle_test::FloorContentsTest {
protected:
    void SetUp() override {
        FloorContentsTest::SetUp();
        WriteRecords(
            "table btUnit\n"
            "record\nid 500\nkind 1\nsize 1\nbase_stat[0] 10\nflags73 2\n"
            "record\nid 501\nkind 1\nsize 1\nbase_stat[0] 10\nflags73 2\n"
            "record\nid 502\nkind 1\nsize 1\nbase_stat[0] 10\nflags73 2\n"
            "record\nid 503\nkind 1\nsize 1\nbase_stat[0] 10\nflags73 2\n"
            "record\nid 504\nkind 1\nsize 1\nbase_stat[0] 10\n"
            "record\nid 505\nkind 1\nsize 1\nbase_stat[0] 10\nflags70 2\n");
        // 500 -> 501 -> 502 for a mutant; 503 names a missing kind first;
        // 504 lacks the flag that lets it turn.
        WriteRecords(
            "table btPassive\n"
            "record\nid 500\nkind 49\nparam[0] 501\n"
            "record\nid 501\nkind 12\nparam[0] 504\n"
            "record\nid 501\nkind 49\nparam[0] 502\n"
            "record\nid 503\nkind 49\nparam[0] 9999\n"
            "record\nid 503\nkind 49\nparam[0] 502\n"
            "record\nid 504\nkind 49\nparam[0] 502\n");
        // Ordinary offsets: +1 to level 5, +2 to 10, then the table ends
        // (the +9 after the zero is never read); bosses +4 to level 3.
        WriteRecords(
            "table btDifficulty\nrecord\nid 0\n"
            "level_threshold[0] 5\nlevel_offset[0] 1\nlevel_threshold[1] 10\nlevel_offset[1] 2\n"
            "level_threshold[3] 20\nlevel_offset[3] 9\n"
            "boss_level_threshold[0] 3\nboss_level_offset[0] 4\n");
        // The value 3 under key 118 is what a mutant's level gains on top of any offset from the
        // difficulty table.
        Config({{118, data_test::Int(3)}});
    }

    // Goes through create_unit, so the level, the flags, the seeds and the registration are those
    // of the real path. The cell defaults to (2, 2); tests that compare cells or make several
    // units pass their own.
    static battle::creation_result_t Make(battle::system_t& system, std::int32_t record,
                                          battle::unit_request_t request = {}, int x = 2,
                                          int y = 2) {
        return battle::create_unit(system, info::find_unitinf(record), {x, y}, 4, request);
    }
};

// A kind-49 passive names the next kind, and the search repeats on the kind it finds. From 500 it
// reaches 501, skips that record's kind-12 passive although it names 504, follows the kind-49 one
// to 502 and stops there, as 502 has none.
TEST_F(UnitCreationTest, AMutantTakesTheKindItsPassivesNameAgainAndAgain) {
    const struct {
        std::int32_t record;
        bool mutant;
        std::int32_t made;
    } cases[] = {
        {500, true, 502},   // chained through 501
        {500, false, 500},  // only mutants turn
        {503, true, 502},   // a missing kind is passed over
        {504, true, 504},   // no permission to turn
    };
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    for (const auto& c : cases) {
        battle::unit_request_t request;
        request.mutant = c.mutant;
        const auto made = Make(system, c.record, request);
        // An ASSERT, because the next line reads through the unit.
        ASSERT_TRUE(made.unit) << c.record;
        EXPECT_EQ(made.unit->base_record().id(), c.made) << c.record;
    }
}

TEST_F(UnitCreationTest, LevelAndFlagsComeFromTheFloorTheDifficultyAndTheRequest) {
    const struct {
        const char* name;
        // With kNoLevel the floor's level is the base, otherwise the given level is. In mode 1 the
        // band is still picked by the floor: level 30 on floor level 7 gets the +2 of the second
        // band and becomes 32.
        std::int32_t floor_level, level_mode, level;
        bool boss, mutant;
        std::int32_t expected_level;
        // An ordinary unit has 0x0100 and a boss 0x0200. A mutant swaps 0x0100 for 0x0C00, while a
        // mutant boss keeps its 0x0200 and adds them up to 0x0E00.
        std::uint32_t flags;
    } cases[] = {
        {"first band", 4, 1, battle::kNoLevel, false, false, 5, 0x0100},
        {"second band", 7, 1, battle::kNoLevel, false, false, 9, 0x0100},
        {"a zero threshold ends the table", 12, 1, battle::kNoLevel, false, false, 12, 0x0100},
        {"a boss above every threshold", 12, 1, battle::kNoLevel, true, false, 12, 0x0200},
        {"a boss in its band", 2, 1, battle::kNoLevel, true, false, 6, 0x0200},
        {"mode 0 keeps the given level", 7, 0, 30, false, false, 30, 0x0100},
        {"the offset is the floor's", 7, 1, 30, false, false, 32, 0x0100},
        {"a mutant is raised by 118", 4, 1, battle::kNoLevel, false, true, 8, 0x0C00},
        {"a mutant boss", 4, 1, battle::kNoLevel, true, true, 7, 0x0E00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The band depends on the floor's level, so each row needs a floor of its own. For the
        // plain mutant, level 4 falls in the first band: 4 + 1 + 3 = 8. The mutant boss is above
        // the boss threshold of 3 and gets 4 + 3 = 7.
        battle::system_t& system = FloorAt(kWideRoom, 1001, c.floor_level);
        battle::unit_request_t request;
        request.level_mode = c.level_mode;
        request.level = c.level;
        request.boss = c.boss;
        request.mutant = c.mutant;
        const auto made = Make(system, 504, request);
        ASSERT_TRUE(made.unit);
        EXPECT_EQ(made.unit->level(), c.expected_level);
        EXPECT_EQ(made.unit->flags(), c.flags);
        EXPECT_EQ(system.units.at(made.unit->id()), made.unit) << "registered";
        pushed_.clear();
        // The battle is ended within the row, so the next FloorAt starts without one.
        battle::_BTL_Release();
    }
}

TEST_F(UnitCreationTest, EqualCellsSerialsAndBattleSeedsGiveEqualSeeds) {
    const auto seeds_at = [this](int x, int y) {
        // The reseed counter outlives a battle. Without setting it back, two runs at the same cell
        // could differ for a reason other than the cell.
        vessik::battle::unit::set_reseed_counter_for_testing(0);
        battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
        const auto made = Make(system, 504, {}, x, y);
        // Copied out, since the battle that holds the unit is released before the lambda returns.
        const auto seeds = made.unit->seeds;
        pushed_.clear();
        battle::_BTL_Release();
        return seeds;
    };
    const auto first = seeds_at(2, 3);
    EXPECT_EQ(seeds_at(2, 3), first);
    EXPECT_NE(seeds_at(3, 2), first) << "x and y rotate different words";

    // Starting from 1 in each word, the place of the single bit shows how far that word was
    // turned. For x = 3 and y = 5, word 1 turns by 3 and word 2 by 5, which is why swapping x and
    // y changes the seeds.
    const battle::seed_t words = battle::unit_seed_words({1, 1, 1, 1}, 3, 5);
    EXPECT_EQ(words, (battle::seed_t{1u << 6, 1u << 3, 1u << 5, 1u << 8}));
    // Shifting a 32-bit word by 40 is undefined in C++, so the count is reduced first: 40 mod 32
    // is 8.
    EXPECT_EQ(battle::unit_seed_words({1, 1, 1, 1}, 40, 0)[1], 1u << 8) << "taken mod 32";
}

TEST_F(UnitCreationTest, OnlyAnObjectLikeUnitDropsTheObjectUnitCache) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    // Called for its side effect of filling the cache; without it the last check would pass on a
    // cache that had been empty all along.
    battle::object_unit_cells(system);
    Make(system, 504);
    EXPECT_TRUE(system.object_cells_cache.has_value()) << "an ordinary unit leaves it";
    Make(system, 505, {}, 4, 4);
    EXPECT_FALSE(system.object_cells_cache.has_value());
}

TEST_F(UnitCreationTest, AVisibilitySourceHidesTheActorWhileItLives) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    // The number inside has no meaning here. What counts is whether the shared object is still
    // alive, which the hide command watches through a weak link.
    auto source = std::make_shared<int>(0);
    battle::unit_request_t request;
    request.visibility_source = source;
    request.hide_option = 7;
    const auto made = Make(system, 504, request);
    std::vector<command_kind_t> kinds;
    for (const auto& record : pushed_)
        if (record.actor == made.unit->id()) kinds.push_back(record.kind);
    // Guards the index below: with fewer than two records, the unsigned size() - 2 would wrap
    // round.
    ASSERT_GE(pushed_.size(), 2u);
    const auto& hide = pushed_[pushed_.size() - 2];
    const auto& show = pushed_.back();
    EXPECT_EQ(hide.kind, command_kind_t::hide_actors);
    // The 7 is the request's hide_option, handed on in the command.
    EXPECT_EQ(hide.ints, (std::vector<std::int32_t>{1, 0, 7, 0, -1}));
    EXPECT_EQ(hide.watch.lock(), source);
    EXPECT_EQ(show.kind, command_kind_t::show_actors);
    // The after field is an index into pushed_, and the hide is the record just before the show.
    EXPECT_EQ(show.after, static_cast<int>(pushed_.size()) - 2) << "the show waits for the hide";
    EXPECT_EQ(show.ints, (std::vector<std::int32_t>{1, 0, 1, 0, -2}))
        << "at once, the fader's pace at once too, ahead of the hide";
    EXPECT_EQ(kinds.front(), command_kind_t::add_actor);

    // The request still carries its visibility source, so this also shows that no_actor wins over
    // it.
    request.no_actor = true;
    const std::size_t before = pushed_.size();
    const auto bare = Make(system, 504, request, 5, 5);
    EXPECT_TRUE(bare.unit);
    EXPECT_FALSE(bare.chain);
    EXPECT_EQ(pushed_.size(), before) << "no actor, no commands";
}

TEST_F(UnitCreationTest, TheDeadTimeIsTheLongestDeathMotionOfTheBosses) {
    EXPECT_EQ(battle::BTL_GetDeadTime(), 0.0) << "no battle";
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    EXPECT_EQ(battle::BTL_GetDeadTime(), 0.0) << "no boss yet";
    const auto boss_with = [&](double dead, bool boss, int x) {
        // The time is stored under the id the next unit will get, so the serial counter has to be
        // read before Make uses it up.
        dead_times_[unit::object_id(system.serial_counter)] = dead;
        battle::unit_request_t request;
        request.boss = boss;
        Make(system, 504, request, x, 1);
    };
    boss_with(2.5, true, 1);
    boss_with(9.0, false, 2);  // not a boss
    // NaN compares false with every number, so a careless maximum could get stuck on it. This boss
    // still counts in the list, yet the answer stays 2.5.
    boss_with(std::nan(""), true, 3);
    boss_with(1.5, true, 4);
    EXPECT_EQ(battle::BTL_GetDeadTime(), 2.5);
    EXPECT_EQ(system.bosses.size(), 3u);
}

}  // namespace

// A kind the tables lack makes no unit: a log line, an unchanged unit map;
// an enemy made fresh without a record holds no item and does not fail.
TEST_F(UnitCreationTest, AMissingKindMakesNoEnemyAndSaysSo) {
    battle::system_t& system = FloorAt(kWideRoom, 1001, 4);
    const std::size_t units = system.units.size();
    EXPECT_EQ(Make(system, 0x7777, {}, 3, 2).unit, nullptr);
    EXPECT_EQ(system.units.size(), units);
    // Calling back() on an empty list is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(LogLines().empty());
    EXPECT_EQ(LogLines().back(), "battle/btSystem(-1): error: unit record missing. 3,2");

    // The enemy is built straight from its constructor with an empty record, because create_unit
    // makes no unit for a missing kind.
    const unit::unit_args_t args = unit::unit_t::args_new(
        &system, system.serial_counter, info::unitinf_t{}, {3, 2}, 4, system.seed, 0x100);
    const unit::enemy_unit_t enemy(args, unit::enemy_creation_t{true, 1, {}}, system.ritem);
    EXPECT_TRUE(enemy.status().carried.empty());
}
